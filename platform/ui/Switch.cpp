/*
 * Draws and runs a two-state control whose track is painted by draw() and whose knob is a subview
 * placed by layoutSubviews(). Instances come from make(), as the constructor adds no knob. Both a
 * tap and a call from code go through setOn(), which repaints the track and moves the knob.
 */
#include "platform/ui/Switch.h"

#include <cairo.h>
#include <cmath>

namespace ui {

Switch::Switch(Point origin)
    : Control(Rect { origin, { kWidth, kHeight } })
{
}

std::shared_ptr<Switch> Switch::make(Point origin)
{
    auto control = std::make_shared<Switch>(origin);
    control->m_knob = std::make_shared<View>();
    control->m_knob->setUserInteractionEnabled(false);
    control->m_knob->setBackgroundColor(Color::white(1));
    // The knob is 31 - 4 = 27 points across, so a radius of 13.5 makes it a circle.
    control->m_knob->setCornerRadius((kHeight - 4) / 2);
    Shadow shadow;
    shadow.opacity = 0.3;
    shadow.radius = 2;
    shadow.offset = { 0, 2 };
    control->m_knob->setShadow(shadow);
    control->addSubview(control->m_knob);
    control->layoutSubviews();
    return control;
}

void Switch::setOn(bool on, bool animated)
{
    if (on == m_on)
        return;
    m_on = on;
    setNeedsDisplay();
    // m_on has already changed, so laying out inside the animation slides the knob to its new
    // side.
    if (animated)
        View::animate(0.2, [this] { layoutSubviews(); });
    else
        setNeedsLayout();
}

void Switch::layoutSubviews()
{
    if (!m_knob)
        return;
    Rect b = bounds();
    double d = b.height() - 4;
    m_knob->setFrame({ m_on ? b.maxX() - 2 - d : b.x() + 2, b.y() + 2, d, d });
}

void Switch::draw(cairo_t* cr, const Rect&)
{
    Rect b = bounds();
    double r = b.height() / 2;
    cairo_save(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.minX() + r, b.midY(), r, M_PI / 2, 3 * M_PI / 2);
    cairo_arc(cr, b.maxX() - r, b.midY(), r, -M_PI / 2, M_PI / 2);
    cairo_close_path(cr);
    if (m_on) {
        m_onTint.setSource(cr, isEnabled() ? 1 : 0.5);
        cairo_fill(cr);
    } else {
        Color::white(1).setSource(cr);
        cairo_fill_preserve(cr);
        Color::rgb(229, 229, 234).setSource(cr);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void Switch::endTracking(const Touch& touch)
{
    if (!isInsideForTracking(touch.locationIn(this)))
        return;
    // The state changes before the action is sent, so handlers read the new value; setOn() itself
    // sends nothing.
    setOn(!m_on, true);
    sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace ui
