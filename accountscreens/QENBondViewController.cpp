/*
 * Binds a phone number (kind 0) or an e-mail address (kind 1) with a code sent to it. The user
 * types the address, getVerifyCode asks for a code, and submit sends both; a successful reply
 * stores the value, posts a notification and tells the delegate. Whether a value is already bound,
 * as QENUserInfo has it, selects between the service's "first" and "new" requests. The bond kind,
 * the check type and the earlier code have to be set before the screen is shown, because loading
 * and the requests depend on them.
 */
#include "accountscreens/QENBondViewController.h"

#include "account/DUVOApplication.h"
#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "account/User.h"
#include "account/session/AccountScreenLinks.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENHotLine.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENReply.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kBondSide = 16;
constexpr double kBondCardTop = 13;
constexpr double kBondCardHeight = 88;
constexpr double kBondGetCodeWidth = 104;
constexpr double kBondButtonGap = 27;
constexpr double kBondButtonHeight = 44;
constexpr const char* kBondTips1 = "为什么要绑定手机?";
constexpr const char* kBondTips2 = "1.可以使用手机号码登录您的账号。\n2."
                                   "可以通过手机号码找回密码，保障账号安全。\n3.绑定后立即获得200阅读币。";

bool phoneBound() { return !QENUserInfo::sharedInstance().phone.value_or("").empty(); }

// An address alone is not enough: its status must be 0. An address with status 1 is offered again
// in the field by viewDidLoad and goes through the first-binding requests.
bool emailBound()
{
    const auto& info = QENUserInfo::sharedInstance();
    return !info.email.value_or("").empty() && info.emailStatus == 0;
}

std::shared_ptr<ui::Label> tipsLabel(const std::string& text)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(13));
    label->setTextColor(ui::Color::rgb(0x99, 0x99, 0x99));
    label->setNumberOfLines(0);
    return label;
}

} // namespace

// The value lives in two places, QENUserInfo for this module's requests and the application's user
// for the rest of the app, and both must change together. Only the user is persisted here, and
// without one the shared information is still updated.
void QENBondViewController::keepBoundValue(int kind, const std::string& value)
{
    auto& info = QENUserInfo::sharedInstance();
    auto& application = DUVOApplication::sharedApplication();
    auto user = application.user();
    if (kind == 0) {
        info.phone = value;
        if (user)
            user->phone = value;
    } else if (kind == 1) {
        info.email = value;
        // Makes emailBound() true from now on, so a later change uses the requests for a new
        // address.
        info.emailStatus = 0;
        if (user)
            user->email = value;
    }
    if (user)
        application.persistentUser();
}

// Both viewDidLoad and the layout ask this. The two tips labels exist only if it was true at
// loading, and the layout uses them unchecked, so the kind and the setting must not change in
// between.
bool QENBondViewController::showsTips() const
{
    return m_bondKind == 0 && QENUserCenterConfig::sharedInstance().showBondTipsLable;
}

void QENBondViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    std::weak_ptr<QENBondViewController> weak
        = std::static_pointer_cast<QENBondViewController>(shared_from_this());
    // One callback serves both the scroll area and the scroll hider; it holds the page weakly.
    auto hide = weakCall(weak, &QENBondViewController::hideKeyboard);
    QENFormLook::addScroll(*view(), m_scrollView, m_canvasView, hide);
    m_scrollHider = QENScrollHider::attach(*m_scrollView, hide);

    m_inputAreaView = QENFormLook::whiteCard();
    m_line1 = QENFormLook::hairline();
    m_line2 = QENFormLook::hairline();
    m_middleLine = QENFormLook::hairline();
    m_verificationModeTextField = QENFormLook::textField("");
    m_verificationModeTextField->addTarget(
        weak, &QENBondViewController::modeChanged, ui::ControlEventEditingChanged);
    m_verificationCodeTextField = QENFormLook::textField("请输入验证码");
    m_verificationCodeTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_verificationCodeTextField->addTarget(
        weak, &QENBondViewController::codeChanged, ui::ControlEventEditingChanged);
    // The button for a code runs getVerifyCode, which in turn starts and finishes this same
    // object.
    m_resend = std::make_unique<QENResendButton>(weakCall(weak, &QENBondViewController::getVerifyCode));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_line1, m_line2, m_middleLine,
             m_verificationModeTextField, m_verificationCodeTextField, m_resend->button() })
        m_inputAreaView->addSubview(view);
    m_submitButton = QENFormLook::mainButton("提交", weakCall(weak, &QENBondViewController::submit));
    m_descriptionLabel = std::make_shared<QENMarkupLabel>();
    m_descriptionLabel->setNumberOfLines(0);
    // Stays hidden unless one of the known kinds below fills it.
    m_descriptionLabel->setHidden(true);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_inputAreaView, m_submitButton, m_descriptionLabel })
        m_canvasView->addSubview(view);
    if (showsTips()) {
        m_bondTipsLable1 = tipsLabel(kBondTips1);
        m_bondTipsLable2 = tipsLabel(kBondTips2);
        m_canvasView->addSubview(m_bondTipsLable1);
        m_canvasView->addSubview(m_bondTipsLable2);
    }

    QENMarkupLabel::StyleBook styles;
    styles["body"] = { ui::Font::systemFont(14), ui::Color::rgb(0x99, 0x99, 0x99), nullptr };
    if (m_bondKind == 0) {
        QENNavigationItem::customNavigationTitle(navigationItem(), "绑定手机", 17, config.navTitleColor);
        m_verificationModeTextField->setPlaceholder("请输入手机号码");
        m_verificationModeTextField->setKeyboardType(ui::KeyboardType::NumberPad);
        styles["link"] = { std::nullopt, config.normalColor, nullptr };
        // The style name has to match the tag in the markup below; this pairing is what makes the
        // hot line number open the help sheet.
        styles["hotLine"]
            = { std::nullopt, std::nullopt, weakCall(weak, &QENBondViewController::unReceiveMessage) };
        m_descriptionLabel->setMarkup(
            "如果您的手机无法收到验证码，请致电客服：<hotLine>" + QENHotLine::display() + "</hotLine>\n ",
            std::move(styles));
        m_descriptionLabel->setHidden(false);
    } else if (m_bondKind == 1) {
        QENNavigationItem::customNavigationTitle(navigationItem(), "绑定邮箱", 17, config.navTitleColor);
        m_verificationModeTextField->setPlaceholder("请输入邮箱地址");
        m_verificationModeTextField->setKeyboardType(ui::KeyboardType::EmailAddress);
        // The sender's domain shown in the hint comes from the settings, with a built-in default,
        // so it can change without touching the text.
        const std::string domain
            = foundation::Settings::shared().string(kMailDomainSetting, kMailDomainDefault);
        m_descriptionLabel->setMarkup(
            "我没收到邮件：\n1、请检查邮箱地址是否正确\n2、请检查您的邮件垃圾箱\n3、请在邮箱设置中将\""
                + domain + "\"添加到白名单后再点击\n4、若仍未收到，请稍后重新点击发送",
            std::move(styles));
        m_descriptionLabel->setHidden(false);
        // An address with status 1 is filled in, which spares the user typing it again.
        if (QENUserInfo::sharedInstance().emailStatus == 1)
            m_verificationModeTextField->setText(QENUserInfo::sharedInstance().email.value_or(""));
    }
}

void QENBondViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double pixel = QENFormLook::pixel();
    // Each of the card's two rows is 44 high: the address above, the code and its button below.
    const double half = kBondCardHeight / 2;
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    m_inputAreaView->setFrame({ 0, kBondCardTop, width, kBondCardHeight });
    m_line1->setFrame({ 0, 0, width, pixel });
    m_line2->setFrame({ 0, kBondCardHeight - pixel, width, pixel });
    // Inset on the left only; the separator runs on to the right edge.
    m_middleLine->setFrame({ kBondSide, half, std::max(0.0, width - kBondSide), pixel });
    const double textWidth = std::max(0.0, width - 2 * kBondSide);
    m_verificationModeTextField->setFrame({ kBondSide, 0, textWidth, half });
    // Rounded down to whole points, then centred in the space under the separator. With a pixel of
    // 0.5 the height is floor(43.75) = 43 and the top is 44 + 0.5 + 0.25 = 44.75.
    const double buttonHeight = std::floor(half - pixel / 2);
    m_resend->button()->setFrame({ width - kBondGetCodeWidth,
        half + pixel + (half - pixel - buttonHeight) / 2, kBondGetCodeWidth, buttonHeight });
    // Leaves room for the button and a margin on both sides: a width of 320 gives 320 - 104 - 32 =
    // 184. The lower limit of 0 keeps a very narrow view from producing a negative width.
    m_verificationCodeTextField->setFrame(
        { kBondSide, half + pixel, std::max(0.0, width - kBondGetCodeWidth - 2 * kBondSide), half - pixel });
    const double buttonTop = kBondCardTop + kBondCardHeight + kBondButtonGap;
    m_submitButton->setFrame({ 0, buttonTop, width, kBondButtonHeight });
    const double fitted = m_descriptionLabel->sizeThatFits({ textWidth, 1000 }).height;
    if (showsTips()) {
        // The button starts at 13 + 88 + 27 = 128, so the help text starts at 192. It gets at
        // least 40 of height: a text fitting in 34 still puts the first tip at 192 + 40 + 20 =
        // 252.
        const double helpTop = buttonTop + kBondButtonHeight + 20;
        m_descriptionLabel->setFrame({ kBondSide, helpTop, textWidth, std::max(40.0, fitted) });
        const double tips1Top = helpTop + std::max(40.0, fitted) + 20;
        const double tips1Height = m_bondTipsLable1->sizeThatFits({ textWidth, 1000 }).height;
        m_bondTipsLable1->setFrame({ kBondSide, tips1Top, textWidth, tips1Height });
        const double tips2Height = m_bondTipsLable2->sizeThatFits({ textWidth, 1000 }).height;
        m_bondTipsLable2->setFrame({ kBondSide, tips1Top + tips1Height + 10, textWidth, tips2Height });
    } else {
        // Without tips the text sits closer to the button, at 128 + 44 + 16 = 188, and takes just
        // the height it needs.
        m_descriptionLabel->setFrame({ kBondSide, buttonTop + kBondButtonHeight + 16, textWidth, fitted });
    }
}

void QENBondViewController::hideKeyboard()
{
    m_verificationModeTextField->resignFirstResponder();
    m_verificationCodeTextField->resignFirstResponder();
}

void QENBondViewController::modeChanged()
{
    const bool filled = !m_verificationModeTextField->text().empty();
    // An address is required, but it does not enable the button while underColock() holds.
    m_resend->button()->setEnabled(filled && !underColock());
    // Emptying the address also takes submit away, even when a code is already typed.
    if (!filled)
        m_submitButton->setEnabled(false);
}

void QENBondViewController::codeChanged()
{
    m_submitButton->setEnabled(
        !m_verificationModeTextField->text().empty() && !m_verificationCodeTextField->text().empty());
}

void QENBondViewController::getVerifyCode()
{
    // Started before the request, so the button is already in its waiting state while the reply is
    // due. A refusal or a failure calls finish() to end that early; success lets it run on.
    m_resend->start();
    const auto& project = QENUserCenterConfig::sharedInstance().projectionID;
    const auto& cookie = QENUserInfo::sharedInstance().cookie;
    const std::string address = m_verificationModeTextField->text();
    std::weak_ptr<QENBondViewController> weak
        = std::static_pointer_cast<QENBondViewController>(shared_from_this());
    // Unlike the replies in submit, these hold the page weakly: they only show a message and reset
    // the button, which is pointless once the page is gone.
    auto replied = [weak](const foundation::Value& reply) {
        auto self = weak.lock();
        if (!self)
            return;
        self->showHUDWithLabelText(QENReply::message(reply));
        if (!QENReply::isSuccess(reply))
            self->m_resend->finish();
    };
    auto failed = [weak](const QENUserCenterNetwork::Failure& failure) {
        auto self = weak.lock();
        if (!self)
            return;
        self->showHUDWithLabelText(failure.message);
        self->m_resend->finish();
    };
    if (m_bondKind == 0) {
        // Replacing a bound phone also sends the code accepted in the earlier check; a first
        // binding has no such check and sends only the address.
        if (phoneBound())
            QENUserCenterNetwork::sendNewMobileVerificationCodeWithProjectId(
                project, address, m_tempVerificationCode, cookie, replied, failed);
        else
            QENUserCenterNetwork::sendFirstMobileVerificationCodeByMobileWithProjectId(
                project, address, cookie, replied, failed);
    } else if (m_bondKind == 1) {
        if (emailBound()) {
            // Tells the service which contact the earlier code was sent to. Coming from a phone
            // check to bind an e-mail, the check type is 0 and this is "phone"; a type other than
            // 0 or 1 leaves it unset.
            QENUserCenterNetwork::Text from;
            if (m_checkType == 1)
                from = "email";
            else if (m_checkType == 0)
                from = "phone";
            QENUserCenterNetwork::sendNewEmailVerificationCodeWithProjectId(
                project, address, from, m_tempVerificationCode, cookie, replied, failed);
        } else {
            QENUserCenterNetwork::sendFirstEmailVerificationCodeWithProjectId(
                project, address, cookie, replied, failed);
        }
    }
}

void QENBondViewController::submit()
{
    const int kind = m_bondKind;
    // From here on the kind is 0 or 1, which is why the last two branches below can take it as an
    // e-mail without testing.
    if (kind != 0 && kind != 1)
        return;
    const auto& project = QENUserCenterConfig::sharedInstance().projectionID;
    const auto& cookie = QENUserInfo::sharedInstance().cookie;
    // Copied now, so the value stored on success is the one that was submitted, whatever the field
    // holds when the reply arrives.
    const std::string address = m_verificationModeTextField->text();
    const std::string code = m_verificationCodeTextField->text();
    // The replies keep the page until they ran: a binding that lands after
    // the user left still keeps the value and tells the delegate.
    HeldPage held(std::static_pointer_cast<QENBondViewController>(shared_from_this()));
    auto replied = held.reply([kind, address](const auto& self, const foundation::Value& reply) {
        self->showHUDWithLabelText(QENReply::message(reply));
        // A refused code ends here after its message: nothing is stored, posted or reported, and
        // the page stays open for another try.
        if (!QENReply::isSuccess(reply))
            return;
        // Stored before anyone is told, so an observer or delegate that reads the shared user
        // information already finds the new value.
        keepBoundValue(kind, address);
        foundation::NotificationCenter::defaultCenter().post(AccountScreenLinks::kBondSucceedNotification,
            nullptr, foundation::Value { { AccountScreenLinks::kBondKindKey, kind } });
        // The delegate is weak and may be gone by now. One that is still there is called only if
        // it says it handles this event; the notification above goes out either way.
        auto target = self->m_delegate.lock();
        if (target && target->respondsToBondSucceed())
            target->bondSucceedWithResult(address);
    });
    auto failed = held.reply([](const auto& self, const QENUserCenterNetwork::Failure& failure) {
        self->showHUDWithLabelText(failure.message);
    });
    // Chosen at the time of sending, from the state before this binding: once keepBoundValue has
    // run, the same test would pick the request for a replacement.
    if (kind == 0 && phoneBound())
        QENUserCenterNetwork::bindNewMobileWithProjectId(project, address, code, cookie, replied, failed);
    else if (kind == 0)
        QENUserCenterNetwork::bindFirstMobileWithProjectId(project, address, code, cookie, replied, failed);
    else if (emailBound())
        QENUserCenterNetwork::bindNewEmailWithProjectId(project, address, code, cookie, replied, failed);
    else
        QENUserCenterNetwork::bindFirstEmailWithProjectId(project, address, code, cookie, replied, failed);
}

// Opened from the hot line number in the help text. It offers to send the code again or to call
// the service, and puts the keyboard away before the sheet comes up.
void QENBondViewController::unReceiveMessage()
{
    hideKeyboard();
    std::weak_ptr<QENBondViewController> weak
        = std::static_pointer_cast<QENBondViewController>(shared_from_this());
    auto sheet = ui::AlertController::make(kHelpTitle, "", ui::AlertControllerStyle::ActionSheet);
    sheet->addAction({ "重新获取短信验证码", ui::AlertActionStyle::Default,
        weakCall(weak, &QENBondViewController::getVerifyCode) });
    // Calling needs nothing from the page, so this action captures nothing, while the one above
    // goes through a weak pointer.
    sheet->addAction({ QENHotLine::sheetTitle(), ui::AlertActionStyle::Default, [] { QENHotLine::call(); } });
    sheet->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    presentViewController(sheet, true);
}
