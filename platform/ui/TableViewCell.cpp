/*
 * Builds, lays out and paints one table row and turns touches on it into taps. build() makes the
 * subviews once, the setters record state and ask for a layout or a redraw, and layoutSubviews()
 * derives the frames from that state: edit mode, swipe offset, accessory, style and image. The
 * row's own draw() paints just the highlight or selection colour, behind the subviews. Two small
 * views private to this code draw the accessory and the edit circle. make() or build() has to come
 * before edit mode is switched, as setEditing() uses the edit mark without a check.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

#include <cairo.h>
#include <cmath>
#include <utility>

namespace ui {

namespace {

    const Color kTint = Color::rgb(0, 122, 255);

    // The chevron, check mark or info circle at a row's right.
    class AccessoryMark : public View {
    public:
        AccessoryMark(TableViewCellAccessory kind, const Color& tint)
            : m_kind(kind)
            , m_tint(tint)
        {
            // The mark is decoration, so it takes no touches of its own.
            setUserInteractionEnabled(false);
        }
        void draw(cairo_t* cr, const Rect& r) override
        {
            cairo_save(cr);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            switch (m_kind) {
            case TableViewCellAccessory::DisclosureIndicator:
                Color::rgb(199, 199, 204).setSource(cr);
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, r.midX() - 3, r.midY() - 6.5);
                cairo_line_to(cr, r.midX() + 3, r.midY());
                cairo_line_to(cr, r.midX() - 3, r.midY() + 6.5);
                cairo_stroke(cr);
                break;
            case TableViewCellAccessory::Checkmark:
                m_tint.setSource(cr);
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, r.midX() - 6, r.midY());
                cairo_line_to(cr, r.midX() - 2, r.midY() + 4.5);
                cairo_line_to(cr, r.midX() + 6, r.midY() - 5);
                cairo_stroke(cr);
                break;
            case TableViewCellAccessory::DetailButton:
                m_tint.setSource(cr);
                cairo_set_line_width(cr, 1.2);
                cairo_arc(cr, r.midX(), r.midY(), 10, 0, 2 * M_PI);
                cairo_stroke(cr);
                // The stem of the "i" runs from 2 above the middle to 5 below it. The dot, centred
                // 5 above with radius 1.1, ends 3.9 above, which leaves a gap of 1.9 between them.
                cairo_rectangle(cr, r.midX() - 0.8, r.midY() - 2, 1.6, 7);
                cairo_fill(cr);
                cairo_arc(cr, r.midX(), r.midY() - 5, 1.1, 0, 2 * M_PI);
                cairo_fill(cr);
                break;
            case TableViewCellAccessory::None:
                break;
            }
            cairo_restore(cr);
        }

    private:
        TableViewCellAccessory m_kind;
        Color m_tint;
    };

    // The selection circle of edit mode with several selections.
    class EditMark : public View {
    public:
        EditMark() { setUserInteractionEnabled(false); }
        bool checked = false;
        void draw(cairo_t* cr, const Rect& r) override
        {
            cairo_save(cr);
            double cx = r.midX(), cy = r.midY(), radius = 11;
            // Both branches use this one path: the checked mark fills it, the unchecked one
            // strokes it. Filling also clears it, so the tick starts a fresh path.
            cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
            if (checked) {
                kTint.setSource(cr);
                cairo_fill(cr);
                Color::white(1).setSource(cr);
                cairo_set_line_width(cr, 1.8);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_move_to(cr, cx - 5, cy);
                cairo_line_to(cr, cx - 1.5, cy + 4);
                cairo_line_to(cr, cx + 5.5, cy - 4);
                cairo_stroke(cr);
            } else {
                Color::rgb(199, 199, 204).setSource(cr);
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
            }
            cairo_restore(cr);
        }
    };

} // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : m_style(style)
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
    setBackgroundColor(Color::white(1));
    // Clipping hides the part of the delete button that layoutSubviews() places beyond the right
    // edge while a swipe is only partly open.
    setClipsToBounds(true);
}

std::shared_ptr<TableViewCell> TableViewCell::make(TableViewCellStyle style, std::string reuseIdentifier)
{
    // The cell must be owned by a shared_ptr before build() runs, so the two steps cannot be
    // merged into the constructor.
    auto cell = std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
    cell->build();
    return cell;
}

// Makes the subviews in stacking order, back to front. A second call returns at once, because the
// content view serves as the sign that the cell is built.
void TableViewCell::build()
{
    if (m_contentView)
        return;
    m_deleteButton = Button::make();
    m_deleteButton->setBackgroundColor(Color::rgb(255, 59, 48));
    m_deleteButton->setTitleColor(Color::white(1), ControlStateNormal);
    m_deleteButton->titleLabel()->setFont(Font::systemFont(17));
    m_deleteButton->setHidden(true);
    addSubview(m_deleteButton);

    m_contentView = std::make_shared<View>();
    addSubview(m_contentView);
    m_imageView = std::make_shared<ImageView>();
    m_contentView->addSubview(m_imageView);
    m_textLabel = std::make_shared<Label>();
    m_textLabel->setFont(Font::systemFont(17));
    m_contentView->addSubview(m_textLabel);
    // layoutSubviews() uses the detail label without a check for each style but Default, so the
    // condition here and the switch there have to agree.
    if (m_style != TableViewCellStyle::Default) {
        m_detailTextLabel = std::make_shared<Label>();
        bool subtitle = m_style == TableViewCellStyle::Subtitle;
        m_detailTextLabel->setFont(Font::systemFont(subtitle ? 12 : 17));
        m_detailTextLabel->setTextColor(subtitle ? Color::black() : Color::rgb(142, 142, 147));
        // Value2 overrides the fonts and colours set above: a small tinted title, right-aligned
        // towards a black detail text of size 15.
        if (m_style == TableViewCellStyle::Value2) {
            m_textLabel->setFont(Font::systemFont(12));
            m_textLabel->setTextColor(kTint);
            m_textLabel->setTextAlignment(TextAlignment::Right);
            m_detailTextLabel->setTextColor(Color::black());
            m_detailTextLabel->setFont(Font::systemFont(15));
        }
        if (m_style == TableViewCellStyle::Value1)
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
        m_contentView->addSubview(m_detailTextLabel);
    }
    m_editMark = std::make_shared<EditMark>();
    m_editMark->setHidden(true);
    addSubview(m_editMark);
    m_separator = std::make_shared<View>();
    m_separator->setUserInteractionEnabled(false);
    m_separator->setBackgroundColor(Color::rgb(200, 199, 204));
    addSubview(m_separator);
}

void TableViewCell::setSeparatorColor(const Color& color)
{
    if (m_separator)
        m_separator->setBackgroundColor(color);
}

// Replaces the mark instead of changing it, since a mark keeps the kind and tint it was made with.
// Asking for the current kind does nothing.
void TableViewCell::setAccessoryType(TableViewCellAccessory accessory)
{
    if (accessory == m_accessory)
        return;
    m_accessory = accessory;
    if (m_accessoryMark)
        m_accessoryMark->removeFromSuperview();
    m_accessoryMark.reset();
    if (accessory != TableViewCellAccessory::None) {
        m_accessoryMark = std::make_shared<AccessoryMark>(accessory, m_tint);
        addSubview(m_accessoryMark);
    }
    setNeedsLayout();
}

// Goes through None and back, because setAccessoryType() ignores an unchanged kind and the mark
// would keep its old tint. With no accessory both calls return early and only the stored colour
// changes.
void TableViewCell::setTintColor(const Color& color)
{
    m_tint = color;
    auto accessory = m_accessory;
    setAccessoryType(TableViewCellAccessory::None);
    setAccessoryType(accessory);
}

// Takes the old view out before the new one goes in; null just removes it. In layout a custom view
// takes precedence over the mark when room at the right is worked out.
void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    (void)animated;
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The mark is held as a plain View, since its class is known only here. The cast gives null
    // before build(), and the mark is then skipped.
    if (auto mark = std::dynamic_pointer_cast<EditMark>(m_editMark)) {
        mark->checked = selected;
        mark->setNeedsDisplay();
    }
    refreshBackground();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated)
{
    (void)animated;
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    refreshBackground();
}

void TableViewCell::setEditing(bool editing, bool animated)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    // A row swiped open is closed on entering edit mode. m_editing is already set, so the layout
    // this runs uses the edit inset.
    if (editing)
        setSwipeOffset(0, {});
    m_editMark->setHidden(!editing);
    if (animated)
        View::animate(0.3, [&] { layoutSubviews(); });
    else
        setNeedsLayout();
    // draw() leaves the selection colour out in edit mode, so a selected row has to be repainted
    // when the mode changes.
    refreshBackground();
}

// Clears highlight, selection, swipe and transparency. Texts, image, accessory and edit mode stay
// as they were, so they need setting again for the new row.
void TableViewCell::prepareForReuse()
{
    m_highlighted = false;
    setSelected(false, false);
    setSwipeOffset(0, {});
    setAlpha(1);
}

// An empty title keeps the button's present title and width, which is how the row is closed with
// offset 0. The layout runs at once and is not left for later.
void TableViewCell::setSwipeOffset(double offset, const std::string& title)
{
    if (!m_deleteButton)
        return;
    if (!title.empty()) {
        m_deleteButton->setTitle(title, ControlStateNormal);
        // The title gets 30 points of padding but the button is at least 74 wide: a title 60 wide
        // gives 90, one 30 wide gives 74.
        m_deleteWidth = std::max(74.0, m_deleteButton->sizeThatFits({ 0, 0 }).width + 30);
    }
    m_swipeOffset = std::max(0.0, offset);
    m_deleteButton->setHidden(m_swipeOffset <= 0);
    layoutSubviews();
}

void TableViewCell::refreshBackground() { setNeedsDisplay(); }

void TableViewCell::draw(cairo_t* cr, const Rect& rect)
{
    (void)rect;
    // A highlight shows in edit mode too, but a selection does not: there the filled circle stands
    // for it.
    bool showSelected = m_selectionStyle != TableViewCellSelectionStyle::None
        && (m_highlighted || (m_selected && !m_editing));
    if (!showSelected)
        return;
    Rect b = bounds();
    m_selectedBackground.setSource(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_fill(cr);
}

// Places everything from the current state, so it can run again at any time; before build() it
// does nothing. In a row 320 wide, a chevron leaves the content 320 - 34 = 286.
void TableViewCell::layoutSubviews()
{
    if (!m_contentView)
        return;
    Rect b = bounds();
    double left = m_editing ? kEditControlWidth : 0;
    double right = 0;
    if (m_accessoryView) {
        Size s = m_accessoryView->frame().size;
        m_accessoryView->setFrame(
            { b.maxX() - 15 - s.width, (b.height() - s.height) / 2, s.width, s.height });
        right = s.width + 15;
    } else if (m_accessoryMark) {
        m_accessoryMark->setFrame({ b.maxX() - 34, 0, 24, b.height() });
        right = 34;
    }
    if (m_accessoryMark)
        m_accessoryMark->setHidden(m_editing);
    // In edit mode no room is kept at the right: the content of a row 320 wide starts at 38 and is
    // 282 wide.
    if (m_editing)
        right = 0;
    // A swipe moves the content without narrowing it, and the delete button follows its edge. At
    // offset 40 in a row 320 wide, the content starts at -40 and a button 74 wide starts at 280,
    // with 40 points showing. Past its full width the button stretches with the offset.
    double shift = -m_swipeOffset;
    m_contentView->setFrame({ left + shift, 0, b.width() - left - right, b.height() });
    if (m_accessoryView)
        m_accessoryView->setCenter({ m_accessoryView->center().x, b.midY() });
    m_editMark->setFrame({ 0, 0, kEditControlWidth, b.height() });
    m_deleteButton->setFrame(
        { b.maxX() - m_swipeOffset, 0, std::max(m_swipeOffset, m_deleteWidth), b.height() });

    // Content: image at the left, texts by style.
    Rect c = m_contentView->bounds();
    double x = 15;
    if (auto image = m_imageView->image()) {
        Size s = image->size();
        m_imageView->setHidden(false);
        m_imageView->setFrame({ x, (c.height() - s.height) / 2, s.width, s.height });
        x += s.width + 15;
    } else {
        m_imageView->setHidden(true);
    }
    // Room for an accessory has already been taken from the content's width, so the 15 point
    // margin is needed only without one.
    double textRight = c.width() - (right > 0 ? 0 : 15);
    switch (m_style) {
    case TableViewCellStyle::Default:
        m_textLabel->setFrame({ x, 0, textRight - x, c.height() });
        break;
    case TableViewCellStyle::Value1: {
        Size detail = m_detailTextLabel->sizeThatFits({ 0, 0 });
        // The detail text gets its natural width up to 60% of the room, so the main text is not
        // squeezed out. With 290 points, a long detail gets 174 and the main text 290 - 174 - 8 =
        // 108.
        double dw = std::min(detail.width, (textRight - x) * 0.6);
        m_detailTextLabel->setFrame({ textRight - dw, 0, dw, c.height() });
        m_textLabel->setFrame({ x, 0, textRight - dw - 8 - x, c.height() });
        break;
    }
    case TableViewCellStyle::Value2:
        // The title column is 76 wide; the detail starts at 82, leaving a gap of 6.
        m_textLabel->setFrame({ x, 0, 76, c.height() });
        m_detailTextLabel->setFrame({ x + 82, 0, textRight - x - 82, c.height() });
        break;
    case TableViewCellStyle::Subtitle: {
        double top = m_textLabel->font().lineHeight(), bottom = m_detailTextLabel->font().lineHeight();
        bool hasDetail = !m_detailTextLabel->text().empty();
        // Without a detail text the main text is centred alone. With line heights of 20 and 15 in
        // a row 44 high, both lines start at 3.5, and a single one at 12.
        double total = top + (hasDetail ? bottom + 2 : 0);
        double y = (c.height() - total) / 2;
        m_textLabel->setFrame({ x, y, textRight - x, top });
        m_detailTextLabel->setFrame({ x, y + top + 2, textRight - x, bottom });
        m_detailTextLabel->setHidden(!hasDetail);
        break;
    }
    }
    double h = Screen::main().hairline();
    // The separator moves in with the content: the default inset of 15 becomes 53 in edit mode.
    double sepLeft = m_separatorInset.left + (m_editing ? kEditControlWidth : 0);
    m_separator->setHidden(!m_showsSeparator);
    m_separator->setFrame({ sepLeft, b.height() - h, b.width() - sepLeft - m_separatorInset.right, h });
    // Accessories may have been added since the last layout, so the order is set again each time.
    // The button goes last and so covers the separator.
    bringSubviewToFront(m_separator.get());
    bringSubviewToFront(m_deleteButton.get());
}

// MARK: touches

void TableViewCell::touchesBegan(const Touches&)
{
    m_touchDown = true;
    // A row swiped open shows no highlight, but the touch is still remembered and can end as a
    // tap.
    if (m_swipeOffset <= 0)
        setHighlighted(true, false);
}

void TableViewCell::touchesMoved(const Touches&) { }

void TableViewCell::touchesEnded(const Touches& touches)
{
    // Reads and clears the flag in one step, so an end without a begin, or after a cancel, is no
    // tap.
    bool wasDown = std::exchange(m_touchDown, false);
    setHighlighted(false, false);
    if (!wasDown || touches.empty())
        return;
    Point p = touches.front()->locationIn(this);
    if (!bounds().contains(p))
        return;
    // The handler may drop the last other reference to the cell, which must outlive the call as
    // onTap is its member.
    auto keep = shared_from_this();
    if (onTap)
        onTap(*this);
}

void TableViewCell::touchesCancelled(const Touches&)
{
    m_touchDown = false;
    setHighlighted(false, false);
}

} // namespace ui
