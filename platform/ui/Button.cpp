/*
 * Picks a title, title colour, image and background by control state, and shows them through a
 * label, an image view and a direct draw of the background. The setters store a value under its
 * state and call refresh, which copies what the current state resolves to into the two subviews
 * and then asks for layout and display. A state change takes the same path. Measuring and layout
 * look the content up again for the current state, but measure the text through the label, so
 * refresh has to have run first.
 */
#include "platform/ui/Button.h"

#include <cairo.h>

namespace ui {

Button::Button() = default;

Button::Button(const Rect& frame)
    : Control(frame)
{
}

std::shared_ptr<Button> Button::make(const Rect& frame)
{
    auto button = std::make_shared<Button>(frame);
    // Each getter adds its subview and runs refresh, so both exist from the start and stay hidden
    // until they have content.
    button->titleLabel();
    button->imageView();
    return button;
}

std::shared_ptr<Label> Button::titleLabel()
{
    if (!m_titleLabel) {
        // The member is set before refresh runs, because refresh calls back here while it is null
        // and titles exist.
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setFont(Font::systemFont(15));
        m_titleLabel->setTextColor(Color::white(1));
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
        addSubview(m_titleLabel);
        refresh();
    }
    return m_titleLabel;
}

std::shared_ptr<ImageView> Button::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        m_imageView->setContentMode(ContentMode::Center);
        // Index 0 keeps the image beneath the title whichever of the two was made first.
        insertSubview(m_imageView, 0);
        refresh();
    }
    return m_imageView;
}

// Tries the exact state, then plain selected if that bit is set, then normal. With entries for
// normal and selected, selected plus highlighted gives the selected one, while highlighted alone
// gives the normal one. A stored null image or empty title counts as found and ends the search, so
// it blanks that state instead of falling back.
template <class T> std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state)
{
    if (auto it = values.find(state); it != values.end())
        return it->second;
    if (state & ControlStateSelected)
        if (auto it = values.find(ControlStateSelected); it != values.end())
            return it->second;
    if (auto it = values.find(ControlStateNormal); it != values.end())
        return it->second;
    return std::nullopt;
}

void Button::setTitle(const std::string& title, unsigned state)
{
    m_titles[state] = title;
    refresh();
}

void Button::setTitleColor(const Color& color, unsigned state)
{
    m_titleColors[state] = color;
    refresh();
}

void Button::setImage(std::shared_ptr<Image> image, unsigned state)
{
    m_images[state] = std::move(image);
    refresh();
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state)
{
    m_backgroundImages[state] = std::move(image);
    refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(m_titles, state); }
std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(m_titleColors, state); }
std::shared_ptr<Image> Button::imageForState(unsigned state) const
{
    return lookup(m_images, state).value_or(nullptr);
}
std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const
{
    return lookup(m_backgroundImages, state).value_or(nullptr);
}

std::string Button::currentTitle() const { return titleForState(state()).value_or(""); }
std::shared_ptr<Image> Button::currentImage() const { return imageForState(state()); }

void Button::stateDidChange()
{
    refresh();
    Control::stateDidChange();
}

// When a subview has to be made, its getter calls refresh again, so the outer call returns at once
// and the innermost one does the full pass.
void Button::refresh()
{
    // Subviews are made on first need: the constructor cannot add them.
    if (!m_titleLabel && !m_titles.empty())
        return (void)titleLabel();
    if (!m_imageView && !m_images.empty())
        return (void)imageView();
    // A disabled button without content of its own for that state shows the
    // normal content dimmed, so it reads as unavailable.
    bool disabled = !isEnabled();
    if (m_titleLabel) {
        m_titleLabel->setText(currentTitle());
        Color color = titleColorForState(state()).value_or(Color::white(1));
        // Only a colour set for disabled stops the dimming; a disabled title alone does not. A
        // colour of alpha 0.5 becomes 0.5 * 0.4 = 0.2.
        if (disabled && !m_titleColors.count(ControlStateDisabled))
            color = color.withAlpha(color.alpha * kDisabledAlpha);
        m_titleLabel->setTextColor(color);
        m_titleLabel->setHidden(m_titleLabel->text().empty());
    }
    if (m_imageView) {
        auto image = currentImage();
        m_imageView->setImage(image);
        m_imageView->setHidden(!image);
        double alpha = 1;
        if (!image)
            alpha = 1;
        else if (disabled && !m_images.count(ControlStateDisabled))
            alpha = kDisabledAlpha;
        else if (m_adjustsImage && isHighlighted() && !m_images.count(ControlStateHighlighted))
            alpha = 0.5;
        performWithoutAnimation([&] { m_imageView->setAlpha(alpha); });
    }
    setNeedsLayout();
    setNeedsDisplay();
}

Size Button::sizeThatFits(Size) const
{
    Size image = currentImage() ? currentImage()->size() : Size {};
    std::string title = currentTitle();
    Size text = m_titleLabel && !title.empty() ? m_titleLabel->sizeThatFits({ 0, 0 }) : Size {};
    // A 20 x 20 image beside 50 x 18 text, with insets of 10 at the sides and 5 above and below,
    // gives 80 x 30. A larger background raises either side on its own.
    double w = image.width + text.width + m_contentInsets.left + m_contentInsets.right;
    double h = std::max(image.height, text.height) + m_contentInsets.top + m_contentInsets.bottom;
    if (auto bg = backgroundImageForState(state())) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    return { w, h };
}

void Button::layoutSubviews()
{
    Rect content = bounds().inset(m_contentInsets);
    auto image = currentImage();
    Size imageSize = image ? image->size() : Size {};
    imageSize.width = std::min(imageSize.width, content.width());
    imageSize.height = std::min(imageSize.height, content.height());
    Size textSize;
    if (m_titleLabel && !m_titleLabel->text().empty()) {
        textSize = m_titleLabel->sizeThatFits({ 0, 0 });
        // The image takes its width first and the text gets the rest: in 100 of content, a 30 wide
        // image leaves 70 for a 90 wide title.
        textSize.width = std::min(textSize.width, std::max(0.0, content.width() - imageSize.width));
        textSize.height = std::min(textSize.height, content.height());
    }
    double total = imageSize.width + textSize.width;
    double x = content.midX() - total / 2;
    if (m_imageView)
        m_imageView->setFrame(
            Rect { x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height }.inset(
                m_imageInsets));
    // Title insets move the title (half of each side's inset) rather than
    // shrink it below its text, which would cut the text short.
    if (m_titleLabel) {
        const EdgeInsets& t = m_titleInsets;
        double room = std::max(0.0, content.width() - imageSize.width - t.left - t.right);
        // With content 100, image 20, text 40 and a left inset of 10, room is 70, so the width
        // stays 40 and the title moves right by 5. If room is smaller than the text, the title
        // narrows around its own middle.
        double width
            = std::min(textSize.width, room > 0 ? std::max(room, textSize.width - t.left - t.right) : 0.0);
        m_titleLabel->setFrame({ x + imageSize.width + (t.left - t.right) / 2 + (textSize.width - width) / 2,
            content.midY() - textSize.height / 2 + (t.top - t.bottom) / 2, width, textSize.height });
    }
}

void Button::draw(cairo_t* cr, const Rect& rect)
{
    if (auto background = backgroundImageForState(state()))
        background->draw(cr, rect);
}

} // namespace ui
