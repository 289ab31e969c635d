/*
 * Builds a title label and a back button and puts them on the navigation item the caller passes
 * in. Both functions are independent and keep no state, so the look is set once from the
 * arguments. The button is a private subclass that lays out its title itself, and the caller gets
 * it back for further changes.
 */
#include "accountscreens/QENNavigationItem.h"

#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// Title at the left edge (after its inset), image behind it as the button draws it.
class LeftTitleButton : public ui::Button {
public:
    using ui::Button::Button;
    // The base class lays out first, and only the label's x and width are then replaced, so its
    // vertical place stays. With a left inset of 17, no right inset and a 73 wide button, the
    // label starts at 17 and is 56 wide.
    void layoutSubviews() override
    {
        ui::Button::layoutSubviews();
        auto label = titleLabel();
        const ui::EdgeInsets insets = titleEdgeInsets();
        ui::Rect frame = label->frame();
        frame.origin.x = insets.left;
        // Insets wider than the button give a width of 0, not a negative one.
        frame.size.width = std::max(0.0, bounds().width() - insets.left - insets.right);
        label->setFrame(frame);
        label->setTextAlignment(ui::TextAlignment::Left);
    }
};

} // namespace

void QENNavigationItem::customNavigationTitle(
    ui::NavigationItem& item, const std::string& title, double titleFontSize, const ui::Color& titleColor)
{
    auto label = std::make_shared<ui::Label>(ui::Rect { 0, 0, 150, 44 });
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystemFont(titleFontSize));
    label->setTextColor(titleColor);
    label->setText(title);
    label->sizeToFit();
    item.setTitleView(label);
}

std::shared_ptr<ui::Button> QENNavigationItem::customNavigationBackButton(
    ui::NavigationItem& item, BackButton look)
{
    auto button = std::make_shared<LeftTitleButton>(ui::Rect { 0, 3, 73, 44 });
    button->titleLabel();
    button->imageView();
    button->setBackgroundColor(ui::Color::clear());
    button->setImage(look.image, ui::ControlStateNormal);
    button->setImage(look.highlightImage, ui::ControlStateHighlighted);
    button->setImage(look.highlightImage, ui::ControlStateSelected);
    button->setBackgroundImage(look.backgroundImage, ui::ControlStateNormal);
    button->setBackgroundImage(look.backgroundHighlightImage, ui::ControlStateHighlighted);
    button->setBackgroundImage(look.backgroundHighlightImage, ui::ControlStateSelected);
    button->setTitle(look.title, ui::ControlStateNormal);
    button->titleLabel()->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    button->titleLabel()->setFont(ui::Font::systemFont(look.titleSize));
    button->setTitleColor(look.titleColor, ui::ControlStateNormal);
    button->setTitleColor(look.titleHighlightColor, ui::ControlStateHighlighted);
    button->setTitleEdgeInsets({ 1, 17, 0, 0 });
    // An empty function would throw when called, so it is not attached. The button keeps a copy of
    // the action and all it captures; a caller that owns the button should capture itself weakly.
    if (look.action)
        button->addAction([action = look.action](ui::Control&) { action(); }, ui::ControlEventTouchUpInside);
    auto barItem = ui::BarButtonItem::withCustomView(button);
    if (look.position == 0)
        item.setLeftBarButtonItem(barItem);
    else if (look.position == 1)
        item.setRightBarButtonItem(barItem);
    return button;
}
