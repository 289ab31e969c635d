/*
 * Shows one of the built-in texts in a label inside a scroll view. The type chooses title and text
 * through titleOf and textOf, whose switches must be kept in step. viewDidLoad builds the views
 * and reads the type once, so setType has to come before it; viewDidLayoutSubviews then sizes them
 * from the page's bounds on each layout pass.
 */
#include "sidemenu/RCProtocolViewController.h"

#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"

namespace {

// These strings live until the program ends, which lets textOf return references to them.
const std::string kServiceText = "服务协议\n\n"
                                 "一、欢迎使用本阅读服务。您在注册或使用本服务前，请仔细阅读本协议。\n\n"
                                 "二、您应妥善保管账号和密码，因保管不善造成的损失由您自行承担。\n\n"
                                 "三、书城中的作品版权归作者或权利人所有，未经许可不得复制或传播。\n\n"
                                 "四、阅读币一经充值不予退还，仅可用于购买本服务内的内容。\n\n"
                                 "五、我们可能根据需要修改本协议，修改后的协议在应用内公布后生效。";
const std::string kPrivacyText = "隐私声明\n\n"
                                 "一、我们只收集提供服务所必需的信息，例如账号、设备标识和阅读记录。\n\n"
                                 "二、这些信息用于同步书架、恢复购买和改进服务，不会出售给任何第三方。\n\n"
                                 "三、您可以随时在应用内清除阅读记录，或联系我们注销账号。\n\n"
                                 "四、我们采取合理的技术措施保护您的信息安全。";
const std::string kOtherServiceText = "用户协议\n\n"
                                      "一、本协议适用于您使用我们其他产品时的账号与内容服务。\n\n"
                                      "二、请遵守法律法规，不发布侵害他人权益的内容。\n\n"
                                      "三、违反本协议的账号，我们有权暂停或终止服务。";

} // namespace

// The numbers differ from RCProtocolController's: 2 is the service agreement there but
// OtherServiceAgreement here, so a type must not be carried over between the two.
std::string RCProtocolViewController::titleOf(int type)
{
    switch (type) {
    case PrivacyStatement:
        return "隐私声明";
    case OtherServiceAgreement:
        return "用户协议";
    default:
        return "服务协议";
    }
}

const std::string& RCProtocolViewController::textOf(int type)
{
    switch (type) {
    case PrivacyStatement:
        return kPrivacyText;
    case OtherServiceAgreement:
        return kOtherServiceText;
    // ServiceAgreement has no case of its own; it shares this branch with unknown types, so the
    // page is not left without a text.
    default:
        return kServiceText;
    }
}

void RCProtocolViewController::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    setTitle(titleOf(m_type));
    view()->setBackgroundColor(ui::Color::fromHex("#ebecf0").value_or(ui::Color::white(1)));
    NavigationLook::customNavigationBackButton(*this, "navigation_back_button_normal",
        "navigation_back_button_highlight", weakCall(weakPage(*this), &RCProtocolViewController::back), 0,
        "返回", 16, "#252525", "#252525");
    m_scrollView = std::make_shared<ui::ScrollView>(view()->bounds());
    m_scrollView->setBackgroundColor(ui::Color::rgb(250, 250, 250));
    m_scrollView->setAlwaysBounceVertical(true);
    m_label = std::make_shared<ui::Label>();
    m_label->setNumberOfLines(0);
    m_label->setFont(ui::Font { "HelveticaNeue", 15, false });
    m_label->setTextColor(ui::Color::gray());
    m_label->setText(textOf(m_type));
    m_scrollView->addSubview(m_label);
    view()->addSubview(m_scrollView);
}

void RCProtocolViewController::viewDidLayoutSubviews()
{
    DUVOBaseVCtrl::viewDidLayoutSubviews();
    // viewDidLoad makes the label together with the scroll view, so this one test covers both.
    if (!m_scrollView)
        return;
    const ui::Rect bounds = view()->bounds();
    m_scrollView->setFrame(bounds);
    // Leaves 5 on each side: a page 320 wide gives a label of 310. A text 900 high then gives a
    // content height of 1000, so its end can be scrolled clear of the bottom edge.
    const double width = bounds.width() - 10;
    // The cap limits both the measuring and the result, so the label never grows past 6000.
    const double height = std::min(m_label->sizeThatFits({ width, kMaxTextHeight }).height, kMaxTextHeight);
    m_label->setFrame({ 5, 5, width, height });
    m_scrollView->setContentSize({ bounds.width(), height + kExtraScrollHeight });
}

void RCProtocolViewController::back()
{
    // Outside a navigation stack there is nothing to pop, and the call does nothing.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

bool RCProtocolViewController::supportsOrientation(InterfaceOrientation orientation) const
{
    return orientation == InterfaceOrientation::Portrait
        || orientation == InterfaceOrientation::PortraitUpsideDown;
}
