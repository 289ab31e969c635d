/*
 * Builds the page for a phone number or e-mail address that is already bound: a scrolled white
 * card with the masked value, and a change button below it. The kind has to be set before the view
 * loads, because viewDidLoad picks the title, button text and value by it, and change() reads it
 * again on a tap. The delegate is not called here; it is handed on to whichever page change()
 * opens.
 */
#include "accountscreens/QENBondedViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENAccountMask.h"
#include "accountscreens/QENBondCodeViewController.h"
#include "accountscreens/QENCheckMethodViewController.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENNavigationItem.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kBondedSide = 16;
constexpr double kBondedTop = 13;
constexpr double kBondedHeight = 44;
constexpr double kBondedGap = 27;

} // namespace

void QENBondedViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    const auto& info = QENUserInfo::sharedInstance();
    // The page owns the button, so the button's action gets a weak pointer; a strong one would
    // form a cycle and keep the page alive.
    std::weak_ptr<QENBondedViewController> weak
        = std::static_pointer_cast<QENBondedViewController>(shared_from_this());
    m_scrollView = QENFormLook::scrollView(nullptr);
    view()->addSubview(m_scrollView);
    m_canvasView = std::make_shared<ui::View>();
    m_scrollView->addSubview(m_canvasView);
    m_bgView = QENFormLook::whiteCard();
    m_line3 = QENFormLook::hairline();
    m_line4 = QENFormLook::hairline();
    m_bondedDescriptionLabel = std::make_shared<ui::Label>();
    m_bondedDescriptionLabel->setFont(ui::Font::systemFont(16));
    m_bondedDescriptionLabel->setTextColor(QENFormLook::textColor());
    for (const auto& view :
        std::initializer_list<std::shared_ptr<ui::View>> { m_bondedDescriptionLabel, m_line3, m_line4 })
        m_bgView->addSubview(view);
    m_changeButton = QENFormLook::mainButton("", weakCall(weak, &QENBondedViewController::change));
    // Nothing has to be typed here, so the button is usable from the start.
    m_changeButton->setEnabled(true);
    m_canvasView->addSubview(m_bgView);
    m_canvasView->addSubview(m_changeButton);
    // A kind other than 0 or 1 leaves the page without title, button text or value. A missing
    // phone or address reaches the mask as an empty string.
    if (m_bondKind == 0) {
        QENNavigationItem::customNavigationTitle(navigationItem(), "绑定手机", 17, config.navTitleColor);
        m_changeButton->setButtonTitle("更改手机", ui::ControlStateNormal);
        m_bondedDescriptionLabel->setText("已绑定手机：" + QENAccountMask::phone(info.phone.value_or("")));
    } else if (m_bondKind == 1) {
        QENNavigationItem::customNavigationTitle(navigationItem(), "绑定邮箱", 17, config.navTitleColor);
        m_changeButton->setButtonTitle("更改邮箱", ui::ControlStateNormal);
        m_bondedDescriptionLabel->setText("已绑定邮箱：" + QENAccountMask::email(info.email.value_or("")));
    }
}

void QENBondedViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double pixel = QENFormLook::pixel();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    m_bgView->setFrame({ 0, kBondedTop, width, kBondedHeight });
    m_line3->setFrame({ 0, 0, width, pixel });
    m_line4->setFrame({ 0, kBondedHeight - pixel, width, pixel });
    // The label is inset on the left and runs to the right edge: at width 320 it spans 16 to 320.
    // The clamp keeps the width from going negative on a very narrow view.
    m_bondedDescriptionLabel->setFrame({ kBondedSide, 0, std::max(0.0, width - kBondedSide), kBondedHeight });
    m_changeButton->setFrame({ 0, kBondedTop + kBondedHeight + kBondedGap, width, kBondedHeight });
}

// With kind 0, or kind 1 and no phone bound, the bound value proves itself: the code page gets the
// same kind for the check and for the step after it. With kind 1 and a phone bound, the user first
// picks the channel. The phone is read at the tap, so one bound since the page loaded counts.
// Another kind leaves next null and the tap does nothing.
void QENBondedViewController::change()
{
    std::shared_ptr<ui::ViewController> next;
    if (m_bondKind == 0 || (m_bondKind == 1 && QENUserInfo::sharedInstance().phone.value_or("").empty())) {
        auto code = std::make_shared<QENBondCodeViewController>();
        code->setDelegate(m_delegate);
        code->setBondKind(m_bondKind);
        code->setNextStepBondKind(m_bondKind);
        next = code;
    } else if (m_bondKind == 1) {
        auto method = std::make_shared<QENCheckMethodViewController>();
        method->setDelegate(m_delegate);
        method->setBondKind(2);
        next = method;
    }
    if (next)
        if (auto* navigation = navigationController())
            navigation->pushViewController(next, true);
}
