/*
 * Shows a legal text in a read-only text view that fills the page. The type picks a name through
 * titleOf, and that name serves both as the title and as the key for
 * QENUserCenterConfig::agreementText. viewDidLoad reads the type once, so setType must come before
 * the view loads.
 */
#include "sidemenu/RCProtocolController.h"

#include "account/QENUserCenterConfig.h"
#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"

std::optional<std::string> RCProtocolController::titleOf(int type)
{
    switch (type) {
    case ServiceAgreement:
        return "kavo服务协议";
    case PrivacyStatement:
        return "kavo隐私声明";
    default:
        return std::nullopt;
    }
}

void RCProtocolController::viewDidLoad()
{
    RCBaseViewController::viewDidLoad();
    const auto name = titleOf(m_type);
    setTitle(name.value_or(""));
    // Reads title() back, so setTitle has to come first.
    NavigationLook::customNavigationTitle(*this, title(), 18, "#EBEBEB");
    view()->setBackgroundColor(ui::Color::white(1));
    m_textView = std::make_shared<ui::TextView>(view()->bounds());
    m_textView->setBackgroundColor(ui::Color::white(1));
    m_textView->setTextColor(ui::Color::fromHex("#505050").value_or(ui::Color::darkGray()));
    m_textView->setFont(ui::Font::systemFont(14));
    m_textView->setTextContainerInset({ 15, 15, 0, 15 });
    m_textView->setEditable(false);
    // An unknown type has no name, so the page keeps an empty title and no text is looked up.
    if (name)
        m_textView->setText(QENUserCenterConfig::agreementText(*name).value_or(""));
    view()->addSubview(m_textView);
}

void RCProtocolController::viewDidLayoutSubviews()
{
    RCBaseViewController::viewDidLayoutSubviews();
    // Covers a layout pass that comes before viewDidLoad has made the text view.
    if (m_textView)
        m_textView->setFrame(view()->bounds());
}

void RCProtocolController::back()
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
}
