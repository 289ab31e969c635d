/*
 * Lays text labels out as rows in a scroll view and derives the selection from its offset, so no
 * separate index of the selected row is kept. Drag, fling and tap lead to settled(), which calls
 * didSelectRow only when the row differs from m_reported. The top inset ties offsets to rows, so
 * offsetOfRow and rowAt hold only for the current inset.
 */
#include "platform/ui/PickerView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

// Brings every motion of the wheel to rest on a row and reports it.
class PickerView::Wheel : public ScrollViewDelegate {
public:
    explicit Wheel(PickerView& picker)
        : m_picker(picker)
    {
    }
    void scrollViewWillEndDragging(ScrollView&, Point, Point& targetOffset) override
    {
        // Rewrites the target of the fling itself, so the wheel slows down onto a row and needs no
        // second correcting scroll.
        int row = m_picker.rowAt(targetOffset.y);
        targetOffset.y = m_picker.offsetOfRow(row);
    }
    void scrollViewDidEndDragging(ScrollView& wheel, bool willDecelerate) override
    {
        // When the wheel still decelerates, scrollViewDidEndDecelerating does this later.
        if (!willDecelerate)
            m_picker.restOnRow(wheel);
    }
    void scrollViewDidEndDecelerating(ScrollView& wheel) override { m_picker.restOnRow(wheel); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { m_picker.settled(); }

private:
    PickerView& m_picker;
};

PickerView::PickerView(const Rect& frame)
    : View(frame)
{
}

std::shared_ptr<PickerView> PickerView::make(const Rect& frame)
{
    auto picker = std::make_shared<PickerView>(frame);
    picker->build();
    return picker;
}

// Kept out of the constructor because shared_from_this() needs a shared_ptr that already owns the
// picker; make() sees to that order.
void PickerView::build()
{
    setClipsToBounds(true);
    m_wheel = std::make_shared<ScrollView>(bounds());
    m_wheel->setShowsVerticalScrollIndicator(false);
    m_wheel->setAlwaysBounceVertical(true);
    m_wheelDelegate = std::make_shared<Wheel>(*this);
    m_wheel->setDelegate(m_wheelDelegate);
    // The picker owns the wheel and the wheel its recognizer, so a strong pointer in the callback
    // would close a cycle.
    std::weak_ptr<PickerView> weak = std::static_pointer_cast<PickerView>(shared_from_this());
    m_wheel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
        auto self = weak.lock();
        if (!self || self->m_titles.empty())
            return;
        Point at = tap.locationIn(self->m_wheel.get());
        // floor, not a plain cast: a tap at -10 above the first row gives -1 and is ignored, where
        // truncation would give row 0.
        int row = static_cast<int>(std::floor(at.y / kRowHeight));
        if (row >= 0 && row < self->numberOfRows())
            self->m_wheel->setContentOffset({ 0, self->offsetOfRow(row) }, true);
    }));
    addSubview(m_wheel);
    for (auto* line : { &m_topLine, &m_bottomLine }) {
        *line = std::make_shared<View>();
        (*line)->setBackgroundColor(Color::rgb(200, 199, 204));
        (*line)->setUserInteractionEnabled(false);
        addSubview(*line);
    }
}

void PickerView::setTitles(std::vector<std::string> titles)
{
    m_titles = std::move(titles);
    // Forgets the old report, so the same row number counts as new with the new titles.
    m_reported = -1;
    rebuildRows();
}

void PickerView::rebuildRows()
{
    for (auto& label : m_labels)
        label->removeFromSuperview();
    m_labels.clear();
    const double width = bounds().width();
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        // Centres the label in its row: row 2 starts at 88 and its label at 88 + 7 = 95.
        auto label = std::make_shared<Label>(
            Rect { 0, i * kRowHeight + (kRowHeight - kLabelHeight) / 2, width, kLabelHeight });
        label->setText(m_titles[i]);
        label->setFont(Font::systemFont(20));
        label->setTextColor(Color::rgb(34, 34, 34));
        label->setTextAlignment(TextAlignment::Center);
        label->setUserInteractionEnabled(false);
        label->setTag(43);
        m_wheel->addSubview(label);
        m_labels.push_back(label);
    }
    m_wheel->setContentSize({ width, m_titles.size() * kRowHeight });
    setNeedsLayout();
}

void PickerView::layoutSubviews()
{
    View::layoutSubviews();
    const Rect b = bounds();
    // Read before the inset changes, since the same offset would then stand for another row.
    const int row = std::max(selectedRow(), 0);
    m_wheel->setFrame(b);
    // Lets the first and last rows reach the middle: a height of 216 gives (216 - 44) / 2 = 86, so
    // row 0 rests at offset -86 and row 3 at 132 - 86 = 46.
    const double inset = std::max(0.0, (b.height() - kRowHeight) / 2);
    m_wheel->setContentInset({ inset, 0, inset, 0 });
    m_wheel->setContentSize({ b.width(), m_titles.size() * kRowHeight });
    for (auto& label : m_labels) {
        Rect frame = label->frame();
        label->setFrame({ 0, frame.origin.y, b.width(), kLabelHeight });
    }
    m_topLine->setFrame({ 0, inset, b.width(), 0.5 });
    m_bottomLine->setFrame({ 0, inset + kRowHeight - 0.5, b.width(), 0.5 });
    // Puts the row back in the middle after a resize, but leaves a wheel in motion to come to rest
    // by itself.
    if (!m_wheel->isScrollingByItself() && !m_wheel->isDragging() && !m_titles.empty())
        m_wheel->setContentOffset({ 0, offsetOfRow(row) });
}

double PickerView::offsetOfRow(int row) const { return row * kRowHeight - m_wheel->contentInset().top; }

int PickerView::rowAt(double offsetY) const
{
    if (m_titles.empty())
        return -1;
    // Nearest row: with an inset of 86, offset 70 gives 156 / 44 = 3.5 and more, so row 4. The
    // clamp covers offsets bounced past either end.
    int row = static_cast<int>(std::lround((offsetY + m_wheel->contentInset().top) / kRowHeight));
    return std::clamp(row, 0, numberOfRows() - 1);
}

int PickerView::selectedRow() const { return rowAt(m_wheel->contentOffset().y); }

void PickerView::selectRow(int row, bool animated)
{
    if (row < 0 || row >= numberOfRows())
        return;
    // Noted before the scroll, so settled() finds nothing new when the animation ends.
    m_reported = row;
    m_wheel->setContentOffset({ 0, offsetOfRow(row) }, animated);
}

void PickerView::restOnRow(ScrollView& wheel)
{
    int row = selectedRow();
    if (row < 0)
        return;
    // Within half a point counts as resting; otherwise an animated scroll follows, and its end
    // calls settled().
    if (std::abs(wheel.contentOffset().y - offsetOfRow(row)) > 0.5) {
        wheel.setContentOffset({ 0, offsetOfRow(row) }, true);
        return;
    }
    settled();
}

void PickerView::settled()
{
    int row = selectedRow();
    if (row < 0 || row == m_reported)
        return;
    // Set before the callback, so a selectRow() made inside it keeps its own value here.
    m_reported = row;
    if (didSelectRow)
        didSelectRow(row);
}

} // namespace ui
