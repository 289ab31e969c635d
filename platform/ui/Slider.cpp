/*
 * Maps a value to a thumb position and a drag back to a value. The thumb's centre travels the
 * width of the control less one thumb width, and trackRect, thumbCenterFor and continueTracking
 * share that geometry. Both setValue and dragging limit the value through clamped, which relies on
 * the setters keeping m_minimum at or below m_maximum. A drag writes m_value directly and reports
 * through control events, while setValue goes through m_observable.
 */
#include "platform/ui/Slider.h"

#include <cairo.h>
#include <cmath>

namespace ui {

namespace {
    constexpr double kTrackHeight = 2;
    constexpr double kDefaultThumb = 28;
    constexpr double kThumbSlop = 10; // a touch this close to the thumb grabs it
}

Slider::Slider() = default;

Slider::Slider(const Rect& frame)
    : Control(frame)
{
}

float Slider::clamped(float value) const
{
    // NaN would pass through std::clamp, as its comparisons are false, so it becomes the minimum.
    return std::isnan(value) ? m_minimum : std::clamp(value, m_minimum, m_maximum);
}

void Slider::setValue(float value)
{
    m_value = clamped(value);
    setNeedsDisplay();
    m_observable.set(m_value);
}

void Slider::setMinimumValue(float minimum)
{
    m_minimum = minimum;
    // Pushes the maximum along to keep the limits in order, before setValue clamps against them.
    // On a range of 0 to 1, a minimum of 5 makes the maximum and the value 5 as well.
    if (m_maximum < m_minimum)
        m_maximum = m_minimum;
    if (value() < m_minimum)
        setValue(m_minimum);
}

void Slider::setMaximumValue(float maximum)
{
    m_maximum = maximum;
    // The mirror case: a maximum below the minimum pulls the minimum down with it.
    if (m_minimum > m_maximum)
        m_minimum = m_maximum;
    if (value() > m_maximum)
        setValue(m_maximum);
}

void Slider::setThumbImage(std::shared_ptr<Image> image, unsigned state)
{
    m_thumbImages[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Image> Slider::thumbImageForState(unsigned state) const
{
    // The state is looked up as one whole key, with the normal image as fallback. A null image
    // stored for a state is found here and returned, so that state gets the default round thumb
    // and not the normal image.
    if (auto it = m_thumbImages.find(state); it != m_thumbImages.end())
        return it->second;
    if (auto it = m_thumbImages.find(ControlStateNormal); it != m_thumbImages.end())
        return it->second;
    return nullptr;
}

Size Slider::thumbSize() const
{
    if (auto image = currentThumbImage())
        return image->size();
    return { kDefaultThumb, kDefaultThumb };
}

Rect Slider::trackRect() const
{
    // From the thumb's centre at the minimum to its centre at the maximum,
    // so the track's ends hide under the thumb.
    Rect b = bounds();
    double inset = thumbSize().width / 2;
    return { b.x() + inset, b.midY() - kTrackHeight / 2, std::max(0.0, b.width() - 2 * inset), kTrackHeight };
}

Point Slider::thumbCenterFor(float value) const
{
    Rect b = bounds();
    Size t = thumbSize();
    double range = m_maximum - m_minimum;
    // An empty range puts the thumb at the left end and avoids dividing by zero. With a width of
    // 200 and a 28 wide thumb, the middle value lands at 14 + 172 * 0.5 = 100.
    double fraction = range > 0 ? (value - m_minimum) / range : 0;
    return { b.x() + t.width / 2 + (b.width() - t.width) * fraction, b.midY() };
}

Rect Slider::thumbRect() const
{
    Size t = thumbSize();
    Point c = thumbCenterFor(value());
    return { c.x - t.width / 2, c.y - t.height / 2, t.width, t.height };
}

bool Slider::beginTracking(const Touch& touch)
{
    Point p = touch.locationIn(this);
    Rect thumb = thumbRect();
    // A touch on the track away from the thumb is refused, so tapping there does not move the
    // value.
    if (!thumb.insetBy(-kThumbSlop, -kThumbSlop).contains(p))
        return false;
    // Remembers where on the thumb the finger landed, so that the thumb does not jump to centre
    // itself under it.
    m_grabOffset = p.x - thumb.midX();
    return true;
}

bool Slider::continueTracking(const Touch& touch)
{
    Point p = touch.locationIn(this);
    Rect b = bounds();
    double usable = b.width() - thumbSize().width;
    // The inverse of thumbCenterFor: with that same slider and a grab offset of 5, a finger at x =
    // 105 gives (105 - 5 - 14) / 172 = 0.5. When the thumb fills the width, the result is the
    // minimum.
    double fraction = usable > 0 ? (p.x - m_grabOffset - b.x() - thumbSize().width / 2) / usable : 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    m_value = clamped(static_cast<float>(m_minimum + fraction * (m_maximum - m_minimum)));
    setNeedsDisplay();
    if (m_continuous)
        sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

void Slider::endTracking(const Touch&)
{
    // Sent at the end of the drag even if the value is back where it began.
    if (!m_continuous)
        sendActionsForControlEvents(ControlEventValueChanged);
}

Size Slider::sizeThatFits(Size size) const { return { size.width, std::max(31.0, thumbSize().height) }; }

// A thumb image taller than the control reaches outside its bounds, so the thumb is added to the
// area.
Rect Slider::drawingArea(const Rect& bounds) const { return bounds.unionWith(thumbRect()); }

void Slider::draw(cairo_t* cr, const Rect&)
{
    // Disabled, the slider fades as one piece: drawn whole, then painted
    // at half strength, so the track never shows through the thumb.
    bool fade = !isEnabled();
    if (fade)
        cairo_push_group(cr);
    Rect track = trackRect();
    Point c = thumbCenterFor(value());
    // The two track parts meet at the thumb's centre, which puts the join under the thumb.
    cairo_rectangle(cr, track.x(), track.y(), c.x - track.x(), track.height());
    m_minimumTint.setSource(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, c.x, track.y(), track.maxX() - c.x, track.height());
    m_maximumTint.setSource(cr);
    cairo_fill(cr);
    Rect thumb = thumbRect();
    if (auto image = currentThumbImage()) {
        image->draw(cr, thumb);
    } else {
        cairo_arc(cr, thumb.midX(), thumb.midY(), thumb.width() / 2, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Keeps the circle's path for the thin edge stroked below.
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.15);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    if (fade) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.5);
    }
}

} // namespace ui
