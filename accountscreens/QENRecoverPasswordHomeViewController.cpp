/*
 * Asks which account is to be recovered and picks the next page from the contact data in the
 * reply. Editing either field runs applyFillRule, a tap runs nextStep, and the reply comes back
 * through answered, which chooses a page and gives it to open. The button goes off with the
 * request and on again with either kind of reply. The account name is kept in one string shared by
 * all objects of the class.
 */
#include "accountscreens/QENRecoverPasswordHomeViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENChooseWayViewController.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENImageHelper.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENNoResultViewController.h"
#include "accountscreens/QENRecoverCheckCodeViewController.h"
#include "accountscreens/QENReply.h"
#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kHomeSide = 16;
constexpr double kHomeCardTop = 13;
constexpr double kHomeCardHeight = 88;
constexpr double kHomeCaptchaWidth = 110;
constexpr double kHomeButtonGap = 27;
constexpr double kHomeButtonHeight = 44;

} // namespace

namespace {

// A function-local static: it is created on first use, outlives the pages and is empty until a
// first successful reply. accountUnderRecovery returns a reference to it, so whoever keeps that
// reference sees the value change with a later recovery.
std::string& recoveredAccount()
{
    static std::string account;
    return account;
}

} // namespace

void QENRecoverPasswordHomeViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    // The controls outlast this call and belong to the page, so their handlers hold it weakly; a
    // strong pointer would keep the page alive through its own buttons.
    std::weak_ptr<QENRecoverPasswordHomeViewController> weak
        = std::static_pointer_cast<QENRecoverPasswordHomeViewController>(shared_from_this());

    auto hideKeyboard = weakCall(weak, &Self::hideKeyboard);
    QENFormLook::addScroll(*view(), m_scrollView, m_canvasView, hideKeyboard);
    // One handler serves both the scroll view's setup and the hider, so both ways of dismissing
    // the keyboard end in hideKeyboard.
    m_scrollHider = QENScrollHider::attach(*m_scrollView, hideKeyboard);
    QENNavigationItem::customNavigationTitle(navigationItem(), kTitle, 17, config.navTitleColor);

    m_inputAreaView = QENFormLook::whiteCard();
    m_middleLine = QENFormLook::hairline();
    m_accountNameTextField = QENFormLook::textField("手机号/邮箱/用户名");
    m_captchaTextField = QENFormLook::textField(kCaptchaMissing);
    m_captchaTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    // Both fields run the same rule, since the button depends on the two texts together.
    for (const auto& field : { m_accountNameTextField, m_captchaTextField })
        field->addTarget(weak, &Self::applyFillRule, ui::ControlEventEditingChanged);
    m_captchaButton = QENFormLook::captchaButton(weakCall(weak, &Self::reloadCaptcha));
    m_line1 = QENFormLook::hairline();
    m_line2 = QENFormLook::hairline();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_middleLine, m_accountNameTextField, m_captchaTextField, m_captchaButton, m_line1, m_line2 })
        m_inputAreaView->addSubview(view);
    m_nextStepButton = QENFormLook::mainButton("下一步", weakCall(weak, &Self::nextStep));
    m_canvasView->addSubview(m_inputAreaView);
    m_canvasView->addSubview(m_nextStepButton);
}

void QENRecoverPasswordHomeViewController::viewWillAppear(bool animated)
{
    QENBaseViewController::viewWillAppear(animated);
    // Loaded here and not in viewDidLoad, so coming back from a later page also fetches a fresh
    // captcha.
    reloadCaptcha();
}

void QENRecoverPasswordHomeViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double pixel = QENFormLook::pixel();
    // Each row is 88 / 2 = 44 high, with the account name above and the captcha below.
    const double half = kHomeCardHeight / 2;
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    m_inputAreaView->setFrame({ 0, kHomeCardTop, width, kHomeCardHeight });
    m_line1->setFrame({ 0, 0, width, pixel });
    m_line2->setFrame({ 0, kHomeCardHeight - pixel, width, pixel });
    m_middleLine->setFrame({ kHomeSide, half, std::max(0.0, width - kHomeSide), pixel });
    m_accountNameTextField->setFrame({ kHomeSide, 0, std::max(0.0, width - 2 * kHomeSide), half });
    // The button sits between the hairlines: it starts one pixel under the middle and ends at 88 -
    // pixel, where m_line2 begins.
    m_captchaButton->setFrame(
        { width - kHomeCaptchaWidth, half + pixel, kHomeCaptchaWidth, half - 2 * pixel });
    // At a width of 320 the field is 320 - 110 - 32 = 178 wide and ends at 194, which leaves a gap
    // of 16 before the button at 210.
    m_captchaTextField->setFrame(
        { kHomeSide, half + pixel, std::max(0.0, width - kHomeCaptchaWidth - 2 * kHomeSide), half - pixel });
    m_nextStepButton->setFrame(
        { 0, kHomeCardTop + kHomeCardHeight + kHomeButtonGap, width, kHomeButtonHeight });
}

void QENRecoverPasswordHomeViewController::hideKeyboard()
{
    m_accountNameTextField->resignFirstResponder();
    m_captchaTextField->resignFirstResponder();
}

void QENRecoverPasswordHomeViewController::applyFillRule()
{
    m_nextStepButton->setEnabled(
        !m_accountNameTextField->text().empty() && !m_captchaTextField->text().empty());
}

void QENRecoverPasswordHomeViewController::reloadCaptcha() { QENFormLook::loadCaptcha(m_captchaButton); }

void QENRecoverPasswordHomeViewController::nextStep()
{
    const std::string account = m_accountNameTextField->text();
    const std::string captcha = m_captchaTextField->text();
    // Both texts are tested again here, so the request does not depend on the button's state. The
    // account comes first: with both fields empty, its message is the one shown.
    if (account.empty()) {
        showHUDWithLabelText(kAccountMissing);
        return;
    }
    if (captcha.empty()) {
        showHUDWithLabelText(kCaptchaMissing);
        return;
    }
    // Both reply handlers have to turn the button on again; a path that left this out would keep
    // it off until a field is edited.
    m_nextStepButton->setEnabled(false);
    auto self = std::static_pointer_cast<QENRecoverPasswordHomeViewController>(shared_from_this());
    QENUserCenterNetwork::judgeAccountTypeWithAccountName(account, captcha,
        weakReply(self, [](const auto& self, const foundation::Value& reply) { self->answered(reply); }),
        weakReply(self, [](const auto& self, const QENUserCenterNetwork::Failure& failure) {
            foundation::Log::info("找回密码: 请求失败");
            self->showHUDWithLabelText(failure.message);
            self->m_nextStepButton->setEnabled(true);
        }));
}

const std::string& QENRecoverPasswordHomeViewController::accountUnderRecovery() { return recoveredAccount(); }

void QENRecoverPasswordHomeViewController::answered(const foundation::Value& reply)
{
    m_nextStepButton->setEnabled(true);
    // Read for the log lines alone; success is decided by QENReply. The key is looked up once the
    // reply is known to be an object, and anything else is logged as "none".
    const std::string code = reply.is_object() && reply.contains("code") ? reply["code"].dump() : "none";
    if (!QENReply::isSuccess(reply)) {
        foundation::Log::info("找回密码: code " + code);
        showHUDWithLabelText(QENReply::message(reply));
        return;
    }
    recoveredAccount() = m_accountNameTextField->text();
    // The full values stay in memory: they are handed on and shown masked.
    const std::string phone = QENReply::dataText(reply, "phone");
    const std::string email = QENReply::dataText(reply, "email");
    const char* branch = kNeither;
    std::shared_ptr<ui::ViewController> next;
    // Both contacts must be tested first, because the next condition is also true when both are
    // present. A phone and an e-mail address lead to the choice page, one of them straight to its
    // code page, and neither to the no-result page.
    if (!phone.empty() && !email.empty()) {
        branch = kBoth;
        auto choose = QENChooseWayViewController::initWithEmailAddr(email, phone);
        choose->setDelegate(m_delegate);
        next = choose;
    } else if (!phone.empty() || !email.empty()) {
        // One of the two is filled here, so an empty phone means the e-mail address is there. The
        // type and the text must go together: 1 with the address, 0 with the phone.
        branch = phone.empty() ? kEmailOnly : kPhoneOnly;
        auto check = phone.empty() ? QENRecoverCheckCodeViewController::initWithAccountType(1, email)
                                   : QENRecoverCheckCodeViewController::initWithAccountType(0, phone);
        check->setDelegate(m_delegate);
        next = check;
    } else {
        // This page is given no delegate, unlike the other two.
        next = std::make_shared<QENNoResultViewController>();
    }
    // The log gets the code and the name of the branch, not the phone number or the address.
    foundation::Log::info("找回密码: code " + code + ", " + branch);
    open(next);
}

void QENRecoverPasswordHomeViewController::open(const std::shared_ptr<ui::ViewController>& next)
{
    // With no navigation controller the chosen page is simply released when the caller's pointer
    // goes.
    if (auto* navigation = navigationController())
        navigation->pushViewController(next, true);
}
