/*
 * Builds the alert's view tree once and places it separately. make creates the subviews and stores
 * the action but attaches the alert to no parent, so the caller has to add it to a view.
 * layoutSubviews sets every frame from the current bounds, which keeps the box centred after a
 * resize, and the button's handler ends the alert's life on screen.
 */
#include "wifitransfer/WifiTransferAlertView.h"

namespace {
constexpr double kBoxWidth = 270;
constexpr double kBoxHeight = 130;
constexpr double kButtonHeight = 44;
} // namespace

std::shared_ptr<WifiTransferAlertView> WifiTransferAlertView::make(const ui::Rect& frame,
    const std::string& title, const std::string& message, const std::string& buttonTitle,
    std::function<void()> action)
{
    std::shared_ptr<WifiTransferAlertView> alert(new WifiTransferAlertView(frame));
    alert->setBackgroundColor(ui::Color::white(0, 0.4));
    alert->m_action = std::move(action);

    alert->m_box = std::make_shared<ui::View>();
    alert->m_box->setBackgroundColor(ui::Color::white(0.97));
    alert->m_box->setCornerRadius(12);
    alert->m_box->setClipsToBounds(true);
    alert->addSubview(alert->m_box);

    alert->m_title = std::make_shared<ui::Label>();
    alert->m_title->setText(title);
    alert->m_title->setFont(ui::Font::boldSystemFont(17));
    alert->m_title->setTextAlignment(ui::TextAlignment::Center);
    alert->m_box->addSubview(alert->m_title);

    alert->m_message = std::make_shared<ui::Label>();
    alert->m_message->setText(message);
    alert->m_message->setFont(ui::Font::systemFont(13));
    alert->m_message->setTextAlignment(ui::TextAlignment::Center);
    alert->m_message->setNumberOfLines(2);
    alert->m_box->addSubview(alert->m_message);

    alert->m_separator = std::make_shared<ui::View>();
    alert->m_separator->setBackgroundColor(ui::Color::white(0.8));
    alert->m_box->addSubview(alert->m_separator);

    alert->m_button = ui::Button::make();
    alert->m_button->setTitle(buttonTitle, ui::ControlStateNormal);
    alert->m_button->setTitleColor(ui::Color::rgb(0, 122, 255), ui::ControlStateNormal);
    alert->m_button->setTitleColor(ui::Color::rgb(0, 122, 255, 0.4), ui::ControlStateHighlighted);
    alert->m_button->titleLabel()->setFont(ui::Font::systemFont(17));
    // The alert owns the button, so a strong reference held by the button's target would form a
    // cycle and keep both alive.
    std::weak_ptr<WifiTransferAlertView> weak = alert;
    alert->m_button->addTarget(
        weak,
        [](WifiTransferAlertView& self) {
            // Moved to a local before removal, because removal may drop the last reference to the
            // alert; after that line only the local is used. An empty action is skipped.
            auto action = std::move(self.m_action);
            self.removeFromSuperview();
            if (action)
                action();
        },
        ui::ControlEventTouchUpInside);
    alert->m_box->addSubview(alert->m_button);
    alert->setNeedsLayout();
    alert->layoutIfNeeded();
    return alert;
}

void WifiTransferAlertView::layoutSubviews()
{
    ui::Rect bounds = this->bounds();
    // Centres the fixed-size box: bounds of 375 by 667 put its origin at 52.5, 268.5. The frames
    // below are in the box's own coordinates.
    m_box->setFrame({ (bounds.size.width - kBoxWidth) / 2, (bounds.size.height - kBoxHeight) / 2, kBoxWidth,
        kBoxHeight });
    m_title->setFrame({ 16, 18, kBoxWidth - 32, 22 });
    m_message->setFrame({ 16, 44, kBoxWidth - 32, 36 });
    // Sits at 85.5 and ends at 86, exactly where the button begins.
    m_separator->setFrame({ 0, kBoxHeight - kButtonHeight - 0.5, kBoxWidth, 0.5 });
    m_button->setFrame({ 0, kBoxHeight - kButtonHeight, kBoxWidth, kButtonHeight });
}
