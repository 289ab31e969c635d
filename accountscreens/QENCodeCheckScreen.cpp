/*
 * Runs a code-entry form with two paths: one sends a code and drives the resend button, the other
 * checks the typed code and ends in accepted. The requests themselves go through sendCode and
 * checkCode, each given one callback for a reply and one for a failure. A reply can still carry a
 * refusal, so success is tested separately inside the reply callbacks. viewDidLoad creates every
 * view the other methods use and has to run before them.
 */
#include "accountscreens/QENCodeCheckScreen.h"

#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENReply.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kCheckSide = 16;
constexpr double kCheckLabelTop = 24;
constexpr double kCheckLabelHeight = 20;
constexpr double kCheckCardGap = 13;
constexpr double kCheckCardHeight = 44;
constexpr double kCheckGetCodeWidth = 104;
constexpr double kCheckButtonGap = 27;
constexpr double kCheckButtonHeight = 44;

} // namespace

void QENCodeCheckScreen::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    std::weak_ptr<QENCodeCheckScreen> weak = std::static_pointer_cast<QENCodeCheckScreen>(shared_from_this());
    // One handler serves both the scroll set-up and the scroll hider, so both end editing through
    // hideKeyboard.
    auto hide = weakCall(weak, &QENCodeCheckScreen::hideKeyboard);
    QENFormLook::addScroll(*view(), m_scrollView, m_canvasView, hide);
    m_scrollHider = QENScrollHider::attach(*m_scrollView, hide);

    m_descriptionLabel = std::make_shared<ui::Label>();
    m_descriptionLabel->setFont(ui::Font::systemFont(14));
    m_descriptionLabel->setTextColor(QENFormLook::textColor());
    m_inputAreaBg = QENFormLook::whiteCard();
    m_nextStepBtn = QENFormLook::mainButton("下一步", weakCall(weak, &QENCodeCheckScreen::nextStep));
    for (const auto& view :
        std::initializer_list<std::shared_ptr<ui::View>> { m_descriptionLabel, m_inputAreaBg, m_nextStepBtn })
        m_canvasView->addSubview(view);

    // Has to exist before the list below asks it for its button.
    m_resend = std::make_unique<QENResendButton>(weakCall(weak, &QENCodeCheckScreen::getVerificationCode));
    m_verifyCodeField = QENFormLook::textField(kCodeMissing);
    m_verifyCodeField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_verifyCodeField->addTarget(weak, &QENCodeCheckScreen::applyFillRule, ui::ControlEventEditingChanged);
    m_line3 = QENFormLook::hairline();
    m_line4 = QENFormLook::hairline();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_resend->button(), m_verifyCodeField, m_line3, m_line4 })
        m_inputAreaBg->addSubview(view);
    // Comes last so that the label and the form's other views exist when it runs.
    describe();
}

void QENCodeCheckScreen::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double pixel = QENFormLook::pixel();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    m_descriptionLabel->setFrame(
        { kCheckSide, kCheckLabelTop, std::max(0.0, width - 2 * kCheckSide), kCheckLabelHeight });
    // Positions add up from the top: 24 + 20 + 13 puts the card at 57, and the button below it
    // lands at 57 + 44 + 27 = 128.
    const double cardTop = kCheckLabelTop + kCheckLabelHeight + kCheckCardGap;
    m_inputAreaBg->setFrame({ 0, cardTop, width, kCheckCardHeight });
    m_line3->setFrame({ 0, 0, width, pixel });
    m_line4->setFrame({ 0, kCheckCardHeight - pixel, width, pixel });
    // Inset by one hairline at top and bottom so the button does not cover the card's border
    // lines.
    m_resend->button()->setFrame(
        { width - kCheckGetCodeWidth, pixel, kCheckGetCodeWidth, kCheckCardHeight - 2 * pixel });
    // Leaves a margin on both sides of the field: at width 320 it is 184 wide, running from 16 to
    // 200, with the resend button starting at 216.
    m_verifyCodeField->setFrame(
        { kCheckSide, 0, std::max(0.0, width - kCheckGetCodeWidth - 2 * kCheckSide), kCheckCardHeight });
    m_nextStepBtn->setFrame({ 0, cardTop + kCheckCardHeight + kCheckButtonGap, width, kCheckButtonHeight });
}

void QENCodeCheckScreen::hideKeyboard() { m_verifyCodeField->resignFirstResponder(); }

// One character is enough to enable the button; the code's length is not checked here.
void QENCodeCheckScreen::applyFillRule() { m_nextStepBtn->setEnabled(!m_verifyCodeField->text().empty()); }

void QENCodeCheckScreen::getVerificationCode()
{
    // Started before the request, so that a failure reported at once still finishes a button
    // already started. In the opposite order the late start would undo that finish.
    m_resend->start();
    std::weak_ptr<QENCodeCheckScreen> weak = std::static_pointer_cast<QENCodeCheckScreen>(shared_from_this());
    sendCode(
        [weak](const foundation::Value& reply) {
            // The request may outlast the page; a reply arriving after that is dropped.
            auto self = weak.lock();
            if (!self)
                return;
            // The message is shown for acceptance and refusal alike, but only a refusal finishes
            // the resend button early.
            self->showHUDWithLabelText(QENReply::message(reply));
            if (!QENReply::isSuccess(reply))
                self->m_resend->finish();
        },
        [weak](const QENUserCenterNetwork::Failure& failure) {
            auto self = weak.lock();
            if (!self)
                return;
            self->showHUDWithLabelText(failure.message);
            // No code was confirmed as sent, so the button is finished just as for a refusal.
            self->m_resend->finish();
        });
}

void QENCodeCheckScreen::nextStep()
{
    // Copied once, so accepted receives the very code that was checked, even if the field is
    // edited while the request runs.
    const std::string code = m_verifyCodeField->text();
    if (code.empty()) {
        showHUDWithLabelText(kCodeMissing);
        return;
    }
    auto self = std::static_pointer_cast<QENCodeCheckScreen>(shared_from_this());
    checkCode(code,
        weakReply(self,
            [code](const auto& self, const foundation::Value& reply) {
                if (QENReply::isSuccess(reply))
                    self->accepted(code);
                else
                    self->showHUDWithLabelText(QENReply::message(reply));
            }),
        weakReply(self, [](const auto& self, const QENUserCenterNetwork::Failure& failure) {
            // The typed text is left in place, so the user can try again without entering it anew.
            self->showHUDWithLabelText(failure.message);
        }));
}

// Without a navigation controller nothing is shown and the page passed in is not kept.
void QENCodeCheckScreen::push(const std::shared_ptr<ui::ViewController>& next)
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(next, true);
}
