/*
 * Lays a captcha box over a window and turns its taps into three callbacks that the owner sets.
 * make() creates and builds the dialog, showIn() sizes it to the window and adds it, and hide()
 * clears it and takes it out again, so one dialog can be shown repeatedly. The callbacks are
 * looked up at the moment of a tap, so they may be set or replaced after the dialog is built. The
 * dialog is its own scroll delegate, held weakly.
 */
#include "accountscreens/QENCaptchaDialog.h"

#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENImageHelper.h"
#include "platform/ui/Application.h"

namespace {

const ui::Color kFrame = ui::Color::rgb(0xd3, 0xd3, 0xde);
const ui::Color kSeparator = ui::Color::rgb(0xee, 0xee, 0xee);
const ui::Color kButtonTitle = ui::Color::rgb(0x49, 0x93, 0xee);

std::shared_ptr<ui::View> line(const ui::Color& color)
{
    auto view = std::make_shared<ui::View>();
    view->setBackgroundColor(color);
    return view;
}

// Takes a pointer to the callback member rather than the callback itself: build() makes the
// buttons before the owner has set onCancel and onConfirm, so a value copied then would be empty.
std::shared_ptr<ui::Button> dialogButton(const char* title, std::weak_ptr<QENCaptchaDialog> dialog,
    std::function<void()> QENCaptchaDialog::*handler)
{
    auto button = ui::Button::make();
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::Font::systemFont(16));
    button->setTitleColor(kButtonTitle, ui::ControlStateNormal);
    button->setBackgroundImage(
        QENImageHelper::imageFromColor(ui::Color::rgb(0xed, 0xed, 0xed)), ui::ControlStateHighlighted);
    button->addTarget(
        std::move(dialog),
        [handler](QENCaptchaDialog& self) {
            // run is a copy, so the closure stays alive while it runs even if the handler replaces
            // the callback. An unset callback makes the tap do nothing.
            if (auto run = self.*handler) // the handler may hide the dialog
                run();
        },
        ui::ControlEventTouchUpInside);
    return button;
}

} // namespace

// Building is a second step because the dialog needs a weak pointer to itself, which does not
// exist until a shared_ptr owns the object.
std::shared_ptr<QENCaptchaDialog> QENCaptchaDialog::make()
{
    auto dialog = std::make_shared<QENCaptchaDialog>();
    dialog->build();
    return dialog;
}

void QENCaptchaDialog::build()
{
    setBackgroundColor(ui::Color::black().withAlpha(0.5));
    setBounces(true);
    // The content is exactly as large as the window, so without the forced bounce there would be
    // nothing to drag and the keyboard could not be dismissed that way.
    setAlwaysBounceVertical(true);
    std::weak_ptr<QENCaptchaDialog> weak = weakOf(*this);
    setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(weak));

    m_captchaView = std::make_shared<ui::View>();
    m_captchaView->setBackgroundColor(ui::Color::white(1));
    m_captchaView->setCornerRadius(5);
    m_captchaView->setClipsToBounds(true);
    addSubview(m_captchaView);

    for (int i = 0; i < 4; ++i)
        m_lines[i] = line(kFrame);
    m_captchaTextField = ui::TextField::make();
    m_captchaTextField->setPlaceholder("输入验证码");
    m_captchaTextField->setFont(ui::Font::systemFont(16));
    m_captchaTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_captchaButton = QENFormLook::captchaButton(nullptr);
    m_captchaButton->addTarget(
        weak,
        [](QENCaptchaDialog& self) {
            if (self.onReload)
                self.onReload();
        },
        ui::ControlEventTouchUpInside);
    m_captchaLabel = std::make_shared<ui::Label>();
    m_captchaLabel->setText(kErrorText);
    m_captchaLabel->setTextAlignment(ui::TextAlignment::Center);
    m_captchaLabel->setTextColor(ui::Color::rgb(0xff, 0x4f, 0x4f));
    m_captchaLabel->setFont(ui::Font::systemFont(14));
    m_captchaLabel->setHidden(true);
    m_lines[4] = line(kSeparator);
    m_cancelButton = dialogButton("取消", weak, &QENCaptchaDialog::onCancel);
    m_confirmButton = dialogButton("确认", weak, &QENCaptchaDialog::onConfirm);
    m_lines[5] = line(kSeparator);
    for (const auto& view : { m_lines[0], m_lines[1], m_lines[2], m_lines[3],
             std::static_pointer_cast<ui::View>(m_captchaTextField),
             std::static_pointer_cast<ui::View>(m_captchaButton),
             std::static_pointer_cast<ui::View>(m_captchaLabel), m_lines[4],
             std::static_pointer_cast<ui::View>(m_cancelButton),
             std::static_pointer_cast<ui::View>(m_confirmButton), m_lines[5] })
        m_captchaView->addSubview(view);
}

void QENCaptchaDialog::layoutSubviews()
{
    ui::ScrollView::layoutSubviews();
    const ui::Rect area = bounds();
    // A scroll view's bounds origin is its scroll offset, so adding it centres the box in the
    // visible part. In a 320 x 568 window at offset 0 the box starts at 26, 202.5.
    m_captchaView->setFrame({ area.x() + (area.width() - kWidth) / 2,
        area.y() + (area.height() - kHeight) / 2, kWidth, kHeight });
    m_lines[0]->setFrame({ 16, 38, 1, 42 });
    m_lines[1]->setFrame({ 16, 38, kWidth - 32, 1 });
    m_lines[2]->setFrame({ kWidth - 16 - 1, 38, 1, 42 });
    m_lines[3]->setFrame({ 16, 80, kWidth - 32, 1 });
    // The picture spans 164 to 252, and the field, 132 wide from 32, ends exactly where it begins.
    m_captchaButton->setFrame({ kWidth - 16 - 88, 38, 88, 42 });
    m_captchaTextField->setFrame({ 32, 38, kWidth - 16 - 88 - 32, 42 });
    // The 14-point line as tall as its glyphs, about the centre of its 14-point box.
    m_captchaLabel->setFrame({ 0, 38 + 42 + 7 - 3, kWidth, 20 });
    const double buttonTop = kHeight - 45;
    m_lines[4]->setFrame({ 0, buttonTop - 0.5, kWidth, 0.5 });
    m_cancelButton->setFrame({ 0, buttonTop, kWidth / 2, 45 });
    m_confirmButton->setFrame({ kWidth / 2, buttonTop, kWidth / 2, 45 });
    m_lines[5]->setFrame({ kWidth / 2, buttonTop, 0.5, 45 });
}

// Resets the offset because an earlier drag may have left one. The field is not emptied here; that
// is done by hide().
void QENCaptchaDialog::showIn(ui::View& window)
{
    m_captchaLabel->setHidden(true);
    setFrame(window.bounds());
    setContentSize(window.bounds().size);
    setContentOffset({ 0, 0 });
    window.addSubview(shared_from_this());
    setNeedsLayout();
}

void QENCaptchaDialog::hide()
{
    m_captchaTextField->setText("");
    m_captchaLabel->setHidden(true);
    m_captchaTextField->resignFirstResponder();
    removeFromSuperview();
}

// Asks the application for the first responder, so the keyboard goes whichever field holds it.
void QENCaptchaDialog::scrollViewWillBeginDragging(ui::ScrollView&)
{
    if (auto responder = ui::Application::shared().firstResponder())
        responder->resignFirstResponder();
}

void QENCaptchaDialog::setCaptchaImage(std::shared_ptr<ui::Image> image)
{
    m_captchaButton->setBackgroundImage(std::move(image), ui::ControlStateNormal);
}

// A tap on the picture does not lead here directly: it runs onReload, and the owner's handler
// decides whether to fetch.
void QENCaptchaDialog::reloadCaptcha() { QENFormLook::loadCaptcha(m_captchaButton); }
