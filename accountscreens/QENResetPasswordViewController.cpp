/*
 * Shows a form that takes a new password twice and sends it with the code from the earlier step.
 * Each editing event of either field first updates the marks and m_level, then decides whether the
 * button is enabled. nextStep() relies on that stored score, sends the password for the channel
 * that belongs to m_type, and shows the answer; a success also schedules the report to the
 * delegate. viewDidLoad creates the views that the layout and the event handlers dereference, so
 * it has to run before them.
 */
#include "accountscreens/QENResetPasswordViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENPasswordRules.h"
#include "accountscreens/QENRecoverCheckCodeViewController.h"
#include "accountscreens/QENReply.h"
#include "platform/foundation/Timer.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kResetSide = 16;
constexpr double kResetLabelTop = 20;
constexpr double kResetCardGap = 16;
constexpr double kResetCardHeight = 88;
constexpr double kResetStamp = 19;
constexpr double kResetButtonGap = 27;
constexpr double kResetButtonHeight = 44;

// A score of 4 shows the high mark too.
const char* resetStrengthImage(int level)
{
    // Scores 1 and 2 share the middle mark, so the low mark stands for exactly the scores that are
    // not above 0, and 0 is the one nextStep() refuses.
    if (level <= 0)
        return QENPasswordRules::kLow;
    return level <= 2 ? QENPasswordRules::kMiddle : QENPasswordRules::kHigh;
}

} // namespace

std::shared_ptr<QENResetPasswordViewController> QENResetPasswordViewController::initWithAccountType(
    int type, const std::string& code)
{
    return std::make_shared<QENResetPasswordViewController>(type, code);
}

QENResetPasswordViewController::QENResetPasswordViewController(int type, std::string code)
    : m_type(type)
    , m_code(std::move(code))
{
}

void QENResetPasswordViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    QENNavigationItem::customNavigationTitle(navigationItem(), kTitle, 17, config.navTitleColor);
    // The handlers below sit in views this screen owns, so they hold it weakly; a strong pointer
    // would make a cycle and keep the page alive. shared_from_this() needs an owning shared_ptr,
    // which initWithAccountType provides.
    std::weak_ptr<QENResetPasswordViewController> weak
        = std::static_pointer_cast<QENResetPasswordViewController>(shared_from_this());
    m_scrollView = QENFormLook::scrollView(nullptr);
    view()->addSubview(m_scrollView);
    m_canvasView = std::make_shared<ui::View>();
    m_scrollView->addSubview(m_canvasView);

    m_topLabel = std::make_shared<ui::Label>();
    m_topLabel->setText("通过验证，请设置密码");
    m_topLabel->setFont(ui::Font::systemFont(14));
    m_topLabel->setTextColor(ui::Color::rgb(0x66, 0x66, 0x66));
    m_topLabel->setNumberOfLines(0);
    m_inputAreaView = QENFormLook::whiteCard();
    m_nextStepButton
        = QENFormLook::mainButton("下一步", weakCall(weak, &QENResetPasswordViewController::nextStep));
    // The element type is spelled out because the pointers are of different view classes and a
    // plain braced list could not be deduced.
    for (const auto& view :
        std::initializer_list<std::shared_ptr<ui::View>> { m_topLabel, m_inputAreaView, m_nextStepButton })
        m_canvasView->addSubview(view);

    m_passwordField = QENFormLook::textField("请输入您的密码，至少6个字符");
    m_passwordField->setReturnKeyType(ui::ReturnKeyType::Next);
    m_passwordAgainField = QENFormLook::textField("请再次输入您的密码");
    m_passwordAgainField->setKeyboardType(ui::KeyboardType::ASCIICapable);
    m_passwordAgainField->setReturnKeyType(ui::ReturnKeyType::Done);
    for (const auto& field : { m_passwordField, m_passwordAgainField }) {
        field->setSecureTextEntry(true);
        field->setDelegate(weak);
        field->addTarget(
            weak,
            [](QENResetPasswordViewController& self, ui::Control& sender) {
                // textValueChanged has early returns, so the button rule is a separate call that
                // runs after it on every event, including those where only the marks are cleared.
                self.textValueChanged(static_cast<ui::TextField&>(sender));
                self.applyEnableRule();
            },
            ui::ControlEventEditingChanged | ui::ControlEventEditingDidBegin | ui::ControlEventEditingDidEnd);
    }
    m_secureLevelStamp = std::make_shared<ui::ImageView>();
    m_passwordMatchingStamp = std::make_shared<ui::ImageView>();
    m_line1 = QENFormLook::hairline();
    m_line3 = QENFormLook::hairline();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_passwordField,
             m_passwordAgainField, m_line1, m_line3, m_secureLevelStamp, m_passwordMatchingStamp })
        m_inputAreaView->addSubview(view);
}

void QENResetPasswordViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double pixel = QENFormLook::pixel();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    const double textWidth = std::max(0.0, width - 2 * kResetSide);
    // Measured at the width the label really gets, so text that wraps makes the label taller and
    // moves the card and the button down with it. A height of 17 puts the card at 20 + 17 + 16 =
    // 53 and the button at 53 + 88 + 27 = 168.
    const double labelHeight = m_topLabel->sizeThatFits({ textWidth, 1000 }).height;
    m_topLabel->setFrame({ kResetSide, kResetLabelTop, textWidth, labelHeight });
    const double cardTop = kResetLabelTop + labelHeight + kResetCardGap;
    const double half = kResetCardHeight / 2;
    m_inputAreaView->setFrame({ 0, cardTop, width, kResetCardHeight });
    const double stampX = width - kResetSide - kResetStamp;
    // Leaves one side margin before the field and one between field and stamp. At width 320 the
    // stamp starts at 285 and the field is 253 wide, from 16 to 269. The clamp keeps the width
    // from going negative on a very narrow view.
    const double fieldWidth = std::max(0.0, stampX - 2 * kResetSide);
    m_passwordField->setFrame({ kResetSide, 0, fieldWidth, half });
    m_passwordAgainField->setFrame({ kResetSide, half, fieldWidth, half });
    m_line1->setFrame({ 15, half, std::max(0.0, width - 15), pixel });
    m_line3->setFrame({ 0, kResetCardHeight - pixel, width, pixel });
    m_secureLevelStamp->setFrame({ stampX, (half - kResetStamp) / 2, kResetStamp, kResetStamp });
    // Each stamp is centred in its own half of the card: with halves of 44 and a stamp of 19 the
    // tops are 12.5 and 56.5.
    m_passwordMatchingStamp->setFrame({ stampX, half + (half - kResetStamp) / 2, kResetStamp, kResetStamp });
    m_nextStepButton->setFrame(
        { 0, cardTop + kResetCardHeight + kResetButtonGap, width, kResetButtonHeight });
}

bool QENResetPasswordViewController::shouldChangeCharacters(
    ui::TextField& field, ui::TextRange range, const std::string& replacement)
{
    return QENPasswordRules::allowsChange(field, range, replacement);
}

void QENResetPasswordViewController::applyEnableRule()
{
    const std::string& first = m_passwordField->text();
    // Strength plays no part here: two equal but weak passwords enable the button, and the refusal
    // comes as a message from nextStep().
    m_nextStepButton->setEnabled(!first.empty() && first == m_passwordAgainField->text());
}

void QENResetPasswordViewController::textValueChanged(ui::TextField& sender)
{
    // With no first password there is nothing to rate or compare, so both marks go, even if the
    // second field still holds text.
    if (m_passwordField->text().empty()) {
        QENPasswordRules::showImage(*m_secureLevelStamp, nullptr);
        QENPasswordRules::showImage(*m_passwordMatchingStamp, nullptr);
        return;
    }
    // The score depends on the first field alone, so events from the second one leave m_level and
    // its mark as they are.
    if (&sender == m_passwordField.get()) {
        m_level = QENUserCenterNetwork::checkPasswordStrangth(m_passwordField->text());
        QENPasswordRules::showImage(*m_secureLevelStamp, resetStrengthImage(m_level));
    }
    if (m_passwordAgainField->text().empty()) {
        QENPasswordRules::showImage(*m_passwordMatchingStamp, nullptr);
        return;
    }
    if (&sender != m_passwordAgainField.get())
        return;
    QENPasswordRules::showMatch(
        *m_passwordMatchingStamp, m_passwordField->text(), m_passwordAgainField->text());
}

void QENResetPasswordViewController::nextStep()
{
    // m_level starts at 0, so a call before any password was scored is refused as well. A score of
    // 1 is enough here, while the registration page asks for 2.
    if (m_level == 0) {
        showHUDWithLabelText(kTooWeak);
        return;
    }
    // A copy, because the field can be edited while the request is under way and the delegate must
    // get the password that was sent.
    const std::string password = m_passwordField->text();
    // The replies keep the page until they ran: a reset accepted after the
    // user left still reaches the delegate.
    HeldPage held(std::static_pointer_cast<QENResetPasswordViewController>(shared_from_this()));
    QENUserCenterNetwork::resetPasswordWithProjectId(QENUserCenterConfig::sharedInstance().projectionID,
        QENRecoverCheckCodeViewController::channel(m_type), m_code, password,
        held.reply([password](const auto& self, const foundation::Value& reply) {
            // Shown before the success test, so the user reads the service's text for an accepted
            // reset as well as for a refused one.
            self->showHUDWithLabelText(QENReply::message(reply));
            if (!QENReply::isSuccess(reply))
                return;
            // Copied out of the page so that the timer needs only the delegate and does not hold
            // the page for the extra second.
            std::weak_ptr<QENUserCenterProtocol> delegate = self->m_delegate;
            // The run loop keeps the one-shot timer: the report comes also after the page left.
            foundation::Timer::scheduled(kReportDelay, false, [delegate, password](foundation::Timer&) {
                // Locked when the timer fires, not when it is set: a delegate destroyed during the
                // delay is skipped.
                auto target = delegate.lock();
                if (target && target->respondsToResetPassword())
                    target->resetPassword(password);
            });
        }),
        held.reply([](const auto& self, const QENUserCenterNetwork::Failure& failure) {
            self->showHUDWithLabelText(failure.message);
        }));
}
