/*
 * Builds the buttons and titles shown in a page's navigation bar. The back and close builders get
 * a styled button from barButton, bind its tap with onTap, size it, and let install choose the
 * side; the titled and delete buttons go straight to the right. Each side is set as a whole list,
 * so the last call for a side replaces what was there. Items belong to the page's own navigation
 * item, while colour and translucency are set on the bar of its navigation controller.
 */
#include "shellui/NavigationLook.h"

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// Empty text means no colour: barButton then leaves that state's title colour unset.
std::optional<ui::Color> hexColor(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    return ui::Color::fromHex(text);
}

std::shared_ptr<ui::Image> image(const std::string& name)
{
    return name.empty() ? nullptr : ui::Image::named(name);
}

// Background images, title and colours as both builders set them.
std::shared_ptr<LeftAlignedButton> barButton(const std::string& normalImage,
    const std::string& highlightImage, const std::string& title, double titleSize,
    const std::string& titleColor, const std::string& highlightColor)
{
    auto button = LeftAlignedButton::make();
    button->setBackgroundColor(ui::Color::clear());
    button->setBackgroundImage(image(normalImage), ui::ControlStateNormal);
    auto pressed = image(highlightImage);
    button->setBackgroundImage(pressed, ui::ControlStateHighlighted);
    button->setBackgroundImage(pressed, ui::ControlStateSelected);
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    button->titleLabel()->setFont(ui::Font::systemFont(titleSize));
    if (auto c = hexColor(titleColor))
        button->setTitleColor(*c, ui::ControlStateNormal);
    if (auto c = hexColor(highlightColor))
        button->setTitleColor(*c, ui::ControlStateHighlighted);
    return button;
}

// Position 1 is right, 0 is left. For any other value nothing is placed, though
// customNavigationBackButton still returns the item for the caller to use.
void install(ui::ViewController& page, int position, std::shared_ptr<ui::BarButtonItem> item)
{
    if (position == 1)
        NavigationLook::setRightBarButtonItem(page.navigationItem(), std::move(item));
    else if (position == 0)
        NavigationLook::setLeftBarButtonItem(page.navigationItem(), std::move(item));
}

void onTap(ui::Button& button, NavigationLook::Action action)
{
    // An empty action registers no handler, so the lambda can call its copy unchecked.
    if (action)
        button.addAction([action](ui::Control&) { action(); }, ui::ControlEventTouchUpInside);
}

} // namespace

void NavigationLook::setLeftBarButtonItem(ui::NavigationItem& item, std::shared_ptr<ui::BarButtonItem> button)
{
    // With a null button the spacer stands alone, which clears the side.
    std::vector<std::shared_ptr<ui::BarButtonItem>> items { ui::BarButtonItem::fixedSpace(kLeftMargin) };
    if (button)
        items.push_back(std::move(button));
    item.setLeftBarButtonItems(std::move(items));
}

void NavigationLook::setRightBarButtonItem(
    ui::NavigationItem& item, std::shared_ptr<ui::BarButtonItem> button)
{
    std::vector<std::shared_ptr<ui::BarButtonItem>> items { ui::BarButtonItem::fixedSpace(kRightMargin) };
    if (button)
        items.push_back(std::move(button));
    item.setRightBarButtonItems(std::move(items));
}

void NavigationLook::setNavigationDeruRavaStyle(ui::ViewController& page, Action back)
{
    // Outside a navigation controller the page gets no back button either, so this has to run once
    // the page is on a stack.
    auto* nav = page.navigationController();
    if (!nav)
        return;
    auto bar = nav->navigationBar();
    bar->setBarTintColor(barColor());
    customNavigationBackButton(
        page, "mine_list_back_icon_normal", "mine_list_back_icon_press", std::move(back), 0, "", 18, "", "");
    bar->setTranslucent(false);
}

void NavigationLook::customNavigationTitle(ui::ViewController& page, const std::string& title)
{
    customNavigationTitle(page, title, 18, "#EBEBEB");
}

void NavigationLook::customNavigationTitle(
    ui::ViewController& page, const std::string& title, double fontSize, const std::string& colorHex)
{
    auto label = std::make_shared<ui::Label>(ui::Rect { 0, 0, 120, 44 });
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystemFont(fontSize));
    // A colour string that fromHex cannot read falls back to black.
    label->setTextColor(ui::Color::fromHex(colorHex).value_or(ui::Color::black()));
    label->setText(title);
    // The label is 120 wide; under a bar centred at x 160 it moves to span 100 to 220, keeping its
    // own y.
    if (auto* nav = page.navigationController())
        label->setCenter({ nav->navigationBar()->center().x, label->center().y });
    page.navigationItem().setTitleView(label);
}

std::shared_ptr<ui::BarButtonItem> NavigationLook::customNavigationBackButton(ui::ViewController& page,
    const std::string& normalImage, const std::string& highlightImage, Action action, int position,
    const std::string& title, double titleSize, const std::string& titleColor,
    const std::string& titleHighlightColor)
{
    auto button = barButton(normalImage, highlightImage, title, titleSize, titleColor, titleHighlightColor);
    button->setTitleColor(
        ui::Color::fromHex("#afafaf").value_or(ui::Color::gray()), ui::ControlStateDisabled);
    // With a title the tagged button sits inside a container, so the tag is then not on the item's
    // custom view itself.
    button->setTag(kEditButtonTag);
    onTap(*button, std::move(action));
    button->setTitleEdgeInsets({ 1, 17, 0, 0 });
    std::shared_ptr<ui::BarButtonItem> item;
    if (title.empty()) {
        button->setFrame({ 0, 3, 73, 44 });
        item = ui::BarButtonItem::withCustomView(button);
    } else {
        // sizeToFit measures the title, so title and font must be set by now. The 17 points added
        // to the width match the title's left inset. A fit of 40 x 30 becomes 57 x 30 at x -10 for
        // position 0, else 57 x 40 at x 10; the container is 74 wide either way.
        button->sizeToFit();
        ui::Size fit = button->frame().size;
        if (position == 0)
            button->setFrame({ -10, 0, fit.width + 17, fit.height });
        else
            button->setFrame({ 10, 0, fit.width + 17, fit.height + 10 });
        auto container = std::make_shared<ui::View>(
            ui::Rect { 0, 0, button->frame().width() + 17, button->frame().height() });
        container->addSubview(button);
        item = ui::BarButtonItem::withCustomView(container);
    }
    install(page, position, item);
    return item;
}

void NavigationLook::customNavigationCloseButton(ui::ViewController& page, const std::string& normalImage,
    const std::string& highlightImage, Action action, int position, const std::string& title,
    double titleSize, const std::string& titleColor, const std::string& titleHighlightColor)
{
    auto button = barButton(normalImage, highlightImage, title, titleSize, titleColor, titleHighlightColor);
    // Unlike the back button, the size is fixed whatever the title, so a long one is cut at its
    // tail.
    button->setFrame({ 0, 0, 73, 44 });
    button->setTitleEdgeInsets({ 0, 8, 0, 0 });
    onTap(*button, std::move(action));
    install(page, position, ui::BarButtonItem::withCustomView(button));
}

void NavigationLook::rightNavigationItemWithTitle(
    ui::ViewController& page, const std::string& title, bool showRedAlert, Action action)
{
    auto button = LeftAlignedButton::make();
    button->setBackgroundColor(ui::Color::clear());
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(ui::Color::rgb(255, 159, 81), ui::ControlStateNormal);
    button->setTitleColor(ui::Color::rgb(182, 111, 53), ui::ControlStateHighlighted);
    button->titleLabel()->setFont(ui::Font::systemFont(16));
    button->titleLabel()->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    button->sizeToFit();
    onTap(*button, std::move(action));
    ui::Size fit = button->frame().size;
    button->setFrame({ -20 - fit.width, 0, fit.width, fit.height });
    button->setTitleEdgeInsets({ 0, -5, 0, 0 });
    if (showRedAlert) {
        // On a button 60 x 30 the dot lands at x 40, y 3; radius 5 on a 10-point square makes it a
        // circle.
        auto dot
            = std::make_shared<ui::View>(ui::Rect { fit.width - 20, button->bounds().midY() - 12, 10, 10 });
        dot->setTag(kRedDotTag);
        dot->setCornerRadius(5);
        dot->setBackgroundColor(ui::Color::rgb(255, 0, 0));
        // The dot takes no touches itself, so a tap on it goes to the button beneath.
        dot->setUserInteractionEnabled(false);
        button->addSubview(dot);
    }
    setRightBarButtonItem(page.navigationItem(), ui::BarButtonItem::withCustomView(button));
}

void NavigationLook::deleteNavigationItemWithTarget(ui::ViewController& page, Action action)
{
    // The check sits inside the handler here, so with an empty action the button still shows and a
    // tap does nothing.
    auto item
        = ui::BarButtonItem::withImage(ui::Image::named("nav_book_delate"), [action](ui::BarButtonItem&) {
              if (action)
                  action();
          });
    item->setTintColor(ui::Color::white(1));
    setRightBarButtonItem(page.navigationItem(), item);
}

std::shared_ptr<LeftAlignedButton> LeftAlignedButton::make(const ui::Rect& frame)
{
    auto button = std::make_shared<LeftAlignedButton>(frame);
    // Both subviews are asked for up front, since layoutSubviews reads their frames.
    button->titleLabel();
    button->imageView();
    return button;
}

void LeftAlignedButton::layoutSubviews()
{
    // The base layout runs first because the shift is worked out from the frames it sets.
    ui::Button::layoutSubviews();
    // Move image and title together to the content's left edge.
    double left = bounds().x() + contentEdgeInsets().left;
    // The image leads if it has a width, otherwise the title. Taking off the edge inset here keeps
    // that inset in the result: with the left edge at 0, a lone title at x 30 with left inset 17
    // starts at 13, so dx is -13 and it ends at 17.
    double start = imageView()->frame().width() > 0 ? imageView()->frame().x() - imageEdgeInsets().left
                                                    : titleLabel()->frame().x() - titleEdgeInsets().left;
    double dx = left - start;
    if (dx == 0)
        return;
    // Both move by the same distance, which keeps the gap between image and title.
    imageView()->setFrame(imageView()->frame().offsetBy(dx, 0));
    titleLabel()->setFrame(titleLabel()->frame().offsetBy(dx, 0));
}
