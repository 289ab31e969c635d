/*
 * Lays out a row of equally wide segments, keeps at most one selected and turns a finished touch
 * into a selection. m_labels holds the titles in order, and m_selected is an index into it or
 * kNoSegment. Changes to titles, selection or tint end in refresh, which recolours the labels and
 * asks for a redraw; draw then paints the boxes from m_selected and m_tint.
 */
#include "platform/ui/SegmentedControl.h"

#include <cairo.h>
#include <cmath>

namespace ui {

SegmentedControl::SegmentedControl(const Rect& frame)
    : Control(frame)
{
}

std::shared_ptr<SegmentedControl> SegmentedControl::make(
    const std::vector<std::string>& titles, const Rect& frame)
{
    auto control = std::make_shared<SegmentedControl>(frame);
    for (auto& title : titles)
        control->insertSegment(title, control->numberOfSegments());
    // The fitted size comes from the labels, so this has to wait until the titles are in.
    if (frame.isEmpty())
        control->sizeToFit();
    return control;
}

void SegmentedControl::insertSegment(const std::string& title, int index)
{
    auto label = std::make_shared<Label>();
    label->setText(title);
    label->setFont(Font::systemFont(13));
    label->setTextAlignment(TextAlignment::Center);
    index = std::clamp(index, 0, numberOfSegments());
    m_labels.insert(m_labels.begin() + index, label);
    addSubview(label);
    // Keeps the same segment selected when another goes in at or before it: with 1 selected,
    // inserting at 0 makes it 2. The clamped index is at least 0, so kNoSegment (-1) is left
    // alone.
    if (m_selected >= index)
        ++m_selected;
    refresh();
    setNeedsLayout();
}

std::string SegmentedControl::titleForSegment(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_labels[index]->text() : std::string();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    m_selected = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
    refresh();
}

void SegmentedControl::setTintColor(const Color& color)
{
    m_tint = color;
    refresh();
}

void SegmentedControl::refresh()
{
    for (int i = 0; i < numberOfSegments(); ++i)
        m_labels[i]->setTextColor(i == m_selected ? Color::white(1) : m_tint);
    setNeedsDisplay();
}

Size SegmentedControl::sizeThatFits(Size) const
{
    double widest = 0;
    for (auto& label : m_labels)
        widest = std::max(widest, label->sizeThatFits({ 0, 0 }).width);
    // A widest title of 40 in 3 segments gives (40 + 24) * 3 = 192 by 29; with no segments the
    // width is 24.
    return { (widest + 24) * std::max(1, numberOfSegments()), 29 };
}

void SegmentedControl::layoutSubviews()
{
    Rect b = bounds();
    if (m_labels.empty())
        return;
    double w = b.width() / m_labels.size();
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setFrame({ b.x() + i * w + 4, b.y(), w - 8, b.height() });
}

void SegmentedControl::draw(cairo_t* cr, const Rect&)
{
    // Half a unit of inset keeps the 1-wide outline inside the bounds.
    Rect b = bounds().insetBy(0.5, 0.5);
    double r = 4;
    int n = std::max(1, numberOfSegments());
    double w = b.width() / n;
    cairo_save(cr);
    auto outline = [&] {
        cairo_new_sub_path(cr);
        cairo_arc(cr, b.maxX() - r, b.minY() + r, r, -M_PI / 2, 0);
        cairo_arc(cr, b.maxX() - r, b.maxY() - r, r, 0, M_PI / 2);
        cairo_arc(cr, b.minX() + r, b.maxY() - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, b.minX() + r, b.minY() + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    };
    if (m_selected != kNoSegment) {
        // Clipping to the outline gives the filled rectangle of an end segment its round corners.
        // cairo_clip consumes the path, so the outline is built again for the stroke.
        outline();
        cairo_clip(cr);
        m_tint.setSource(cr, isEnabled() ? 1 : 0.4);
        cairo_rectangle(cr, b.x() + m_selected * w, b.y(), w, b.height());
        cairo_fill(cr);
        cairo_reset_clip(cr);
    }
    m_tint.setSource(cr, isEnabled() ? 1 : 0.4);
    cairo_set_line_width(cr, 1);
    outline();
    cairo_stroke(cr);
    for (int i = 1; i < n; ++i) {
        cairo_move_to(cr, b.x() + i * w, b.minY());
        cairo_line_to(cr, b.x() + i * w, b.maxY());
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void SegmentedControl::endTracking(const Touch& touch)
{
    Point p = touch.locationIn(this);
    if (!bounds().contains(p) || m_labels.empty())
        return;
    int index = static_cast<int>((p.x - bounds().x()) / (bounds().width() / m_labels.size()));
    // Keeps a touch at the right edge on the last segment. With 3 segments in a width of 300, x =
    // 150 gives 150 / 100, so index 1.
    index = std::clamp(index, 0, numberOfSegments() - 1);
    if (index == m_selected)
        return;
    setSelectedSegmentIndex(index);
    // Sent for a touch that changes the selection; setSelectedSegmentIndex by itself sends no
    // action.
    sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace ui
