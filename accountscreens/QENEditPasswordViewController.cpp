/*
 * Builds a card for the present password, a card for the new password and its repeat, and a submit
 * button. Edits in the new password fields pass through textValueChanged, which refreshes the
 * button, the strength mark and the match mark and keeps the strength in m_level. submit picks
 * setPassword or changePassword by the current mode; both run refusal first and send only when it
 * returns an empty text. refusal uses the stored m_level instead of scoring again, so the editing
 * events must have run before a submit.
 */
#include "accountscreens/QENEditPasswordViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENPasswordRules.h"
#include "accountscreens/QENReply.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kEditSide = 15;
constexpr double kEditTop = 35;
constexpr double kEditGap = 12;
constexpr double kEditTopHeight = 45;
constexpr double kEditBottomHeight = 90;
constexpr double kEditStamp = 19;
constexpr double kEditButtonHeight = 44;

// A score of 4 shows the high mark too.
const char* editStrengthImage(int level)
{
    // Levels 0 and 1 share the low mark, and they are the ones refusal() turns down as too weak.
    if (level <= 1)
        return QENPasswordRules::kLow;
    return level == 2 ? QENPasswordRules::kMiddle : QENPasswordRules::kHigh;
}

} // namespace

bool QENEditPasswordViewController::isSetMode()
{
    return QENUserInfo::sharedInstance().usermod() == QENUserInfo::kUsermodNoPassword;
}

void QENEditPasswordViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    const bool setMode = isSetMode();
    // The screen owns these controls, so their targets and callbacks hold it weakly to avoid a
    // cycle.
    std::weak_ptr<QENEditPasswordViewController> weak
        = std::static_pointer_cast<QENEditPasswordViewController>(shared_from_this());
    for (auto& line : m_lines)
        line = QENFormLook::hairline();
    auto secure = [weak](const std::string& placeholder) {
        auto field = QENFormLook::textField(placeholder);
        field->setSecureTextEntry(true);
        field->setDelegate(weak);
        return field;
    };
    // Built in both modes, though added to the view only for a change. applySubmitRule and layout
    // read the mode anew each time, so these views must exist even if the cookie's mode changes
    // while the screen is open.
    m_topInputAreaView = QENFormLook::whiteCard();
    m_historyPasswordField = secure("请输入原密码");
    // The submit rule reads all three fields, so the present password follows it too.
    m_historyPasswordField->addTarget(
        weak, &QENEditPasswordViewController::applySubmitRule, ui::ControlEventEditingChanged);
    for (const auto& view :
        std::initializer_list<std::shared_ptr<ui::View>> { m_historyPasswordField, m_lines[0], m_lines[1] })
        m_topInputAreaView->addSubview(view);

    m_bottomInputAreaView = QENFormLook::whiteCard();
    m_newPasswordField = secure("请输入新密码");
    m_checkNewPasswordField = secure("请再次输入新密码");
    // Gaining or losing focus runs the same handler as typing, so the marks are also brought up to
    // date when the user moves between the two fields.
    for (const auto& field : { m_newPasswordField, m_checkNewPasswordField })
        field->addTarget(
            weak,
            [](QENEditPasswordViewController& self, ui::Control& sender) {
                self.textValueChanged(static_cast<ui::TextField&>(sender));
            },
            ui::ControlEventEditingChanged | ui::ControlEventEditingDidBegin | ui::ControlEventEditingDidEnd);
    m_secureLevelStamp = std::make_shared<ui::ImageView>();
    m_passwordMatchingStamp = std::make_shared<ui::ImageView>();
    for (const auto& view :
        std::initializer_list<std::shared_ptr<ui::View>> { m_newPasswordField, m_checkNewPasswordField,
            m_lines[2], m_lines[3], m_lines[4], m_secureLevelStamp, m_passwordMatchingStamp })
        m_bottomInputAreaView->addSubview(view);

    m_submitBtn = QENFormLook::mainButton("确定", weakCall(weak, &QENEditPasswordViewController::submit));
    if (!setMode)
        view()->addSubview(m_topInputAreaView);
    view()->addSubview(m_bottomInputAreaView);
    view()->addSubview(m_submitBtn);
    QENNavigationItem::customNavigationTitle(
        navigationItem(), setMode ? kSetTitle : kChangeTitle, 17, config.navTitleColor);
}

void QENEditPasswordViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    const double pixel = QENFormLook::pixel();
    // In set mode the bottom card starts at 35. In change mode the top card covers 35 to 80 and a
    // gap of 12 follows, so the bottom card starts at 92. The button follows from bottomTop too:
    // its top is at 137 or 194.
    double bottomTop = kEditTop;
    if (!isSetMode()) {
        m_topInputAreaView->setFrame({ 0, kEditTop, width, kEditTopHeight });
        m_lines[0]->setFrame({ 0, 0, width, pixel });
        m_lines[1]->setFrame({ 0, kEditTopHeight - pixel, width, pixel });
        m_historyPasswordField->setFrame(
            { kEditSide, 0, std::max(0.0, width - 2 * kEditSide), kEditTopHeight });
        bottomTop = kEditTop + kEditTopHeight + kEditGap;
    }
    const double half = kEditBottomHeight / 2;
    m_bottomInputAreaView->setFrame({ 0, bottomTop, width, kEditBottomHeight });
    m_lines[2]->setFrame({ 0, 0, width, pixel });
    m_lines[3]->setFrame({ kEditSide, half, std::max(0.0, width - kEditSide), pixel });
    m_lines[4]->setFrame({ 0, kEditBottomHeight - pixel, width, pixel });
    // The marks take a column at the right that the fields must leave free. At a width of 320,
    // stampX is 320 - 15 - 19 = 286 and the fields are 271 wide. Each row is 45 high, so the marks
    // sit at 13 and 58. The max keeps a very narrow view from giving a negative width.
    const double stampX = width - kEditSide - kEditStamp;
    const double fieldWidth = std::max(0.0, stampX - kEditSide);
    m_newPasswordField->setFrame({ kEditSide, 0, fieldWidth, half });
    m_checkNewPasswordField->setFrame({ kEditSide, half + pixel, fieldWidth, half - pixel });
    m_secureLevelStamp->setFrame({ stampX, (half - kEditStamp) / 2, kEditStamp, kEditStamp });
    m_passwordMatchingStamp->setFrame({ stampX, half + (half - kEditStamp) / 2, kEditStamp, kEditStamp });
    m_submitBtn->setFrame({ 0, bottomTop + kEditBottomHeight + kEditGap, width, kEditButtonHeight });
}

bool QENEditPasswordViewController::shouldChangeCharacters(
    ui::TextField& field, ui::TextRange range, const std::string& replacement)
{
    // The present password is accepted as typed; the input rules apply to the new password and its
    // repeat.
    if (&field == m_historyPasswordField.get())
        return true;
    return QENPasswordRules::allowsChange(field, range, replacement);
}

void QENEditPasswordViewController::applySubmitRule()
{
    // Looks only for empty fields. A mismatch or a weak password leaves the button enabled and is
    // reported by refusal() on submit.
    bool filled = !m_newPasswordField->text().empty() && !m_checkNewPasswordField->text().empty();
    if (!isSetMode())
        filled = filled && !m_historyPasswordField->text().empty();
    m_submitBtn->setEnabled(filled);
}

void QENEditPasswordViewController::textValueChanged(ui::TextField& sender)
{
    applySubmitRule();
    // m_level keeps its last value when the field is emptied. That does no harm, since refusal()
    // reports the empty field before it looks at the level.
    if (m_newPasswordField->text().empty()) {
        QENPasswordRules::showImage(*m_secureLevelStamp, nullptr);
        QENPasswordRules::showImage(*m_passwordMatchingStamp, nullptr);
        return;
    }
    // This is where m_level gets its value, so it follows the new password field's events and not
    // those of the repeat.
    if (&sender == m_newPasswordField.get()) {
        m_level = QENUserCenterNetwork::checkPasswordStrangth(m_newPasswordField->text());
        QENPasswordRules::showImage(*m_secureLevelStamp, editStrengthImage(m_level));
    }
    if (m_checkNewPasswordField->text().empty()) {
        QENPasswordRules::showImage(*m_passwordMatchingStamp, nullptr);
        return;
    }
    // Events of the first field stop here; the two texts are compared on events of the repeat
    // field. refusal() compares them itself and does not depend on the mark.
    if (&sender != m_checkNewPasswordField.get())
        return;
    QENPasswordRules::showMatch(
        *m_passwordMatchingStamp, m_newPasswordField->text(), m_checkNewPasswordField->text());
}

std::string QENEditPasswordViewController::refusal(bool setMode) const
{
    // The first check that fails gives the text, so the order matters: two different weak
    // passwords are reported as a mismatch, not as too weak. The level comes last because it means
    // something only for a filled field.
    if (!setMode && m_historyPasswordField->text().empty())
        return kHistoryMissing;
    if (m_newPasswordField->text().empty())
        return kNewMissing;
    if (m_checkNewPasswordField->text().empty())
        return kAgainMissing;
    if (m_newPasswordField->text() != m_checkNewPasswordField->text())
        return kMismatch;
    if (m_level < 2)
        return kTooWeak;
    return {};
}

void QENEditPasswordViewController::submit()
{
    if (isSetMode())
        setPassword();
    else
        changePassword();
}

void QENEditPasswordViewController::setPassword()
{
    if (auto refused = refusal(true); !refused.empty()) {
        showHUDWithLabelText(refused);
        return;
    }
    // Copied so that the delegate later gets the password that was sent, even if the field was
    // edited while the request ran.
    const std::string password = m_newPasswordField->text();
    // The replies keep the screen until they ran: the service revokes the old
    // cookie, so a screen left before the reply still takes the new one.
    HeldPage held(std::static_pointer_cast<QENEditPasswordViewController>(shared_from_this()));
    QENUserCenterNetwork::setPasswordWithProjectId(QENUserCenterConfig::sharedInstance().projectionID,
        password, QENUserInfo::sharedInstance().cookie,
        held.reply([password](const auto& self, const foundation::Value& reply) {
            if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
                self->showHUDWithLabelText(QENReply::message(reply));
                return;
            }
            // A first password renews the cookie; the old one is no longer valid.
            if (auto cookie = QENLoginSteps::cookieOfReply(reply))
                QENUserInfo::sharedInstance().cookie = cookie;
            // Only a screen still on top pops itself: a left one would pop the screen below.
            auto* navigation = self->navigationController();
            if (navigation && navigation->topViewController().get() == self.get())
                navigation->popViewController(true);
            // The delegate hears of the new password even when the screen was no longer on top and
            // nothing was popped.
            auto target = self->m_delegate.lock();
            if (target && target->respondsToResetPassword())
                target->resetPassword(password);
        }),
        held.reply([](const auto& self, const QENUserCenterNetwork::Failure& failure) {
            self->showHUDWithLabelText(failure.message);
        }));
}

void QENEditPasswordViewController::changePassword()
{
    if (auto refused = refusal(false); !refused.empty()) {
        showHUDWithLabelText(refused);
        return;
    }
    // No cookie is taken from this reply, so the screen is not kept for it through HeldPage as in
    // setPassword.
    auto self = std::static_pointer_cast<QENEditPasswordViewController>(shared_from_this());
    QENUserCenterNetwork::changePasswordWithHistoryPassword(m_historyPasswordField->text(),
        m_newPasswordField->text(), QENUserInfo::sharedInstance().cookie,
        weakReply(self,
            [](const auto& self, const foundation::Value& reply) {
                // The service's text is shown for a success as well as a refusal; after a refusal
                // the screen stays, with its fields as typed.
                self->showHUDWithLabelText(QENReply::message(reply));
                if (!QENReply::isSuccess(reply))
                    return;
                if (auto* navigation = self->navigationController())
                    navigation->popToRootViewController(true);
            }),
        weakReply(self, [](const auto& self, const QENUserCenterNetwork::Failure& failure) {
            self->showHUDWithLabelText(failure.message);
        }));
}
