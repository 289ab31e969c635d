/*
 * Finishes a phone registration: it takes a password twice, registers it with the phone number and
 * code, and then logs the new account in. Editing events keep the marks, m_level and the register
 * button up to date, and finishRegister() checks the input against them before it sends.
 * m_registering is set from then until either reply handler runs and blocks a second request. A
 * successful registration tells the delegate, starts the login and clears the form; the login's
 * answer, good or bad, leads back to the login screen if the stack has one.
 */
#include "accountscreens/QENSetLoginPasswordViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENImageHelper.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENNavigationItem.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shellui/WeakCall.h"

using foundation::Value;

namespace {

constexpr double kSetSide = 15;
constexpr double kLabelTop = 24;
constexpr double kLabelHeight = 20;
constexpr double kSetGap = 12;
constexpr double kSetCardHeight = 90;
constexpr double kStamp = 19;
constexpr double kSetButtonHeight = 44;

const char* strengthImage(int level)
{
    // Scores 0 and 1 show the low mark and are also the ones finishRegister() refuses, so a change
    // to one place needs the same change in the other. Values outside 0 to 2 fall to the high
    // mark.
    switch (level) {
    case 0:
    case 1:
        return "icon-register-passwordlevellow";
    case 2:
        return "icon-register-passwordlevelmiddle";
    default:
        return "icon-register-passwordlevelhigh";
    }
}

} // namespace

std::shared_ptr<QENSetLoginPasswordViewController> QENSetLoginPasswordViewController::initWithPhoneNumber(
    const std::string& phoneNumber, const std::string& code)
{
    return std::make_shared<QENSetLoginPasswordViewController>(phoneNumber, code);
}

QENSetLoginPasswordViewController::QENSetLoginPasswordViewController(
    std::string phoneNumber, std::string code)
    : m_phoneNumber(std::move(phoneNumber))
    , m_code(std::move(code))
{
}

void QENSetLoginPasswordViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    QENNavigationItem::customNavigationTitle(navigationItem(), kTitle, 17, config.navTitleColor);
    // Views owned by this page keep these handlers, so they get a weak pointer; a strong one would
    // keep the page alive through its own buttons and fields.
    std::weak_ptr<QENSetLoginPasswordViewController> weak
        = std::static_pointer_cast<QENSetLoginPasswordViewController>(shared_from_this());

    QENFormLook::addScroll(*view(), m_scrollView, m_canvasView, weakCall(weak, &Self::hideKeyboard));

    m_label = std::make_shared<ui::Label>();
    m_label->setText("通过验证，请设置密码");
    m_label->setFont(ui::Font::systemFont(14));
    m_label->setTextColor(ui::Color::rgb(0x66, 0x66, 0x66));
    m_inputAreaView = QENFormLook::whiteCard();
    m_finishRegisterBtn = QENFormLook::mainButton("注册", weakCall(weak, &Self::finishRegister));
    m_canvasView->addSubview(m_label);
    m_canvasView->addSubview(m_inputAreaView);
    m_canvasView->addSubview(m_finishRegisterBtn);

    m_passwordField = QENFormLook::textField("请输入您的密码，至少6个字符");
    m_passwordField->setSecureTextEntry(true);
    m_passwordField->setReturnKeyType(ui::ReturnKeyType::Next);
    m_passwordAgainField = QENFormLook::textField("请再次输入您的密码");
    m_passwordAgainField->setSecureTextEntry(true);
    m_passwordAgainField->setKeyboardType(ui::KeyboardType::ASCIICapable);
    m_passwordAgainField->setReturnKeyType(ui::ReturnKeyType::Done);
    for (const auto& field : { m_passwordField, m_passwordAgainField }) {
        field->setDelegate(weak);
        // Begin and end of editing are handled like a change, so the marks and the button are
        // worked out again when the user merely enters or leaves a field.
        field->addTarget(
            weak,
            [](QENSetLoginPasswordViewController& self, ui::Control& sender) {
                self.textValueChanged(static_cast<ui::TextField&>(sender));
            },
            ui::ControlEventEditingChanged | ui::ControlEventEditingDidBegin | ui::ControlEventEditingDidEnd);
    }
    m_middleLine = QENFormLook::hairline();
    m_line1 = QENFormLook::hairline();
    m_line2 = QENFormLook::hairline();
    m_secureLevelStamp = std::make_shared<ui::ImageView>();
    m_passwordMatchingStamp = std::make_shared<ui::ImageView>();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_passwordField, m_middleLine,
             m_passwordAgainField, m_secureLevelStamp, m_passwordMatchingStamp, m_line1, m_line2 })
        m_inputAreaView->addSubview(view);
}

void QENSetLoginPasswordViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double pixel = QENFormLook::pixel();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    m_label->setFrame({ kSetSide, kLabelTop, std::max(0.0, width - 2 * kSetSide), kLabelHeight });
    // The stack is fixed: the card starts at 24 + 20 + 12 = 56 and the button at 56 + 90 + 12 =
    // 158.
    const double cardTop = kLabelTop + kLabelHeight + kSetGap;
    QENFormLook::layoutCard(*m_inputAreaView, *m_line1, *m_line2, { 0, cardTop, width, kSetCardHeight });
    const double half = kSetCardHeight / 2;
    m_middleLine->setFrame({ kSetSide, half, std::max(0.0, width - kSetSide), pixel });
    const double stampX = width - kSetSide - kStamp;
    m_secureLevelStamp->setFrame({ stampX, (half - kStamp) / 2, kStamp, kStamp });
    m_passwordMatchingStamp->setFrame({ stampX, half + (half - kStamp) / 2, kStamp, kStamp });
    // The field runs right up to the stamp. At width 320 the stamp starts at 286, so the field is
    // 271 wide, from 15 to 286.
    const double fieldWidth = std::max(0.0, stampX - kSetSide);
    m_passwordField->setFrame({ kSetSide, 0, fieldWidth, half });
    m_passwordAgainField->setFrame({ kSetSide, half, fieldWidth, half });
    m_finishRegisterBtn->setFrame({ kSetSide, cardTop + kSetCardHeight + kSetGap,
        std::max(0.0, width - 2 * kSetSide), kSetButtonHeight });
}

bool QENSetLoginPasswordViewController::shouldChangeCharacters(
    ui::TextField& field, ui::TextRange range, const std::string& replacement)
{
    // A deletion is let through whatever the length, so text that is already too long can still be
    // shortened.
    if (replacement.empty())
        return true;
    // Lengths are counted in UTF-16 units, not bytes: a Chinese character in the basic plane
    // counts 1 though it takes 3 bytes in UTF-8, and most emoji count 2.
    const auto current = foundation::Unicode::toUtf16(field.text()).size();
    // Clamped because the sizes are unsigned: a range longer than the text would make the
    // subtraction below wrap round to a huge number. Replacing 3 of 10 units with 5 gives 10 - 3 +
    // 5 = 12, which is then held against the limit.
    const auto removed = std::min(range.length, current);
    const auto result = current - removed + foundation::Unicode::toUtf16(replacement).size();
    return result <= kMaxPasswordLength;
}

void QENSetLoginPasswordViewController::applyRegisterRule()
{
    // Equality is not required here, unlike on the reset page; two different passwords enable the
    // button and finishRegister() names the mismatch.
    m_finishRegisterBtn->setEnabled(
        !m_registering && !m_passwordField->text().empty() && !m_passwordAgainField->text().empty());
}

void QENSetLoginPasswordViewController::textValueChanged(ui::TextField& sender)
{
    // Called ahead of the early returns below, so the button follows every event.
    applyRegisterRule();
    if (m_passwordField->text().empty()) {
        m_secureLevelStamp->setImage(nullptr);
        m_passwordMatchingStamp->setImage(nullptr);
        return;
    }
    // Only the first field is rated; m_level keeps its value when the second one is edited.
    if (&sender == m_passwordField.get()) {
        m_level = QENUserCenterNetwork::checkPasswordStrangth(m_passwordField->text());
        m_secureLevelStamp->setImage(QENImageHelper::imageNamed(std::string(strengthImage(m_level))));
    }
    if (m_passwordAgainField->text().empty()) {
        m_passwordMatchingStamp->setImage(nullptr);
        return;
    }
    if (&sender != m_passwordAgainField.get())
        return;
    const bool same = m_passwordField->text() == m_passwordAgainField->text();
    m_passwordMatchingStamp->setImage(QENImageHelper::imageNamed(
        std::string(same ? "icon-register-inputright" : "icon-register-inputwrong")));
}

bool QENSetLoginPasswordViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    // Return in the first field moves on to the second; in the second it just closes the keyboard.
    if (&field == m_passwordField.get())
        m_passwordAgainField->becomeFirstResponder();
    return false;
}

void QENSetLoginPasswordViewController::textFieldDidBeginEditing(ui::TextField& field)
{
    auto* window = field.window();
    // A field that is in no window yields null. Otherwise its window is made the key one, since
    // that is the window that receives keyboard input.
    if (window && !window->isKeyWindow())
        window->makeKeyAndVisible();
}

void QENSetLoginPasswordViewController::hideKeyboard()
{
    m_passwordAgainField->resignFirstResponder();
    m_passwordField->resignFirstResponder();
}

void QENSetLoginPasswordViewController::finishRegister()
{
    // The button is already disabled during a request, but this method is also callable directly,
    // and a second call must not register twice.
    if (m_registering)
        return;
    hideKeyboard();
    const std::string password = m_passwordField->text();
    const std::string again = m_passwordAgainField->text();
    // The order of the checks decides the message: empty first, then mismatch, then strength. It
    // also means that a score left over from a field since cleared is not judged, because the
    // empty check returns before it.
    if (password.empty() || again.empty()) {
        showHUDWithLabelText(kPasswordMissing);
        return;
    }
    if (password != again) {
        showHUDWithLabelText(kMismatch);
        return;
    }
    if (m_level < 2) {
        showHUDWithLabelText(kTooWeak);
        return;
    }
    // Set before the request goes out. Both reply handlers have to clear it, or the button would
    // stay disabled for the rest of the page's life.
    m_registering = true;
    applyRegisterRule();
    // The replies keep the page until they ran: a registration that lands
    // after the user left still tells the delegate and logs the account in.
    HeldPage held(std::static_pointer_cast<QENSetLoginPasswordViewController>(shared_from_this()));
    const std::string phone = m_phoneNumber;
    QENUserCenterNetwork::registerWithProjectId(QENUserCenterConfig::sharedInstance().projectionID, phone,
        password, m_code, held.reply([phone, password](const auto& self, const Value& reply) {
            // Cleared first because applyRegisterRule() reads it; the other way round the button
            // would stay off after a refusal.
            self->m_registering = false;
            if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
                self->applyRegisterRule();
                self->showHUDWithLabelText(QENLoginSteps::message(reply));
                return;
            }
            // The delegate hears of the registration before the login starts, so it learns the
            // account name and password even if that login fails.
            auto target = self->m_delegate.lock();
            if (target && target->respondsToRegisterSucceed())
                target->registerSucceedWithUserName(phone, password);
            self->loginWithUsername(phone, password);
            // The marks and the button are reset by hand here, without counting on setText to
            // raise an editing event. With both fields empty the rule leaves the button disabled,
            // so another tap cannot send the same registration again.
            self->m_passwordField->setText("");
            self->m_passwordAgainField->setText("");
            self->m_secureLevelStamp->setImage(nullptr);
            self->m_passwordMatchingStamp->setImage(nullptr);
            self->applyRegisterRule();
            self->showHUDWithLabelText(kRegistered);
        }),
        held.reply([](const auto& self, const QENUserCenterNetwork::Failure& failure) {
            self->m_registering = false;
            self->applyRegisterRule();
            self->showHUDWithLabelText(failure.message);
        }));
}

void QENSetLoginPasswordViewController::loginWithUsername(
    const std::string& phone, const std::string& password)
{
    HeldPage held(std::static_pointer_cast<QENSetLoginPasswordViewController>(shared_from_this()));
    // Taken before the request leaves and handed to loggedIn together with the reply.
    const auto attempt = QENLoginSteps::beginLogin();
    QENUserCenterNetwork::loginWithUsername(phone, password, std::string(),
        held.reply([attempt, phone](const auto& self, const Value& reply) {
            // The login screen this page returns to tells of a failed user information.
            std::weak_ptr<QENBaseViewController> teller = self->goBackToLogin();
            // Without a login screen on the stack the returned pointer is null, the weak pointer
            // counts as expired, and this page shows the messages itself.
            if (teller.expired())
                teller = self;
            // By now the page has gone back whatever the code was; a refused login just leaves the
            // user at the login screen with the account already registered.
            if (QENLoginSteps::code(reply) == QENUserCenterNetwork::kCodeSuccess)
                QENLoginSteps::loggedIn(attempt, reply, phone, self->m_delegate,
                    weakCall(teller, &QENBaseViewController::showHUDWithLabelText));
        }),
        held.reply([](const auto& self, const QENUserCenterNetwork::Failure&) { self->goBackToLogin(); }));
}

std::shared_ptr<QENBaseViewController> QENSetLoginPasswordViewController::goBackToLogin()
{
    auto* navigation = navigationController();
    if (!navigation)
        return nullptr;
    // Searches from the bottom of the stack, so the lowest login screen wins if there are several.
    // The loop is left right after the pop, which changes the stack being walked, and the login
    // pointer is a strong copy that stays valid for the caller.
    for (const auto& controller : navigation->viewControllers()) {
        if (auto login = std::dynamic_pointer_cast<QENLoginViewController>(controller)) {
            navigation->popToViewController(controller.get(), true);
            return login;
        }
    }
    return nullptr;
}
