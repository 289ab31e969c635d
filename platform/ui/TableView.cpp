/*
 * Shows sections of rows in a scroll view, keeping cells only for rows near view. Counts and
 * heights are measured once into m_sections; tile() then compares the visible bounds with
 * m_visible, recycles cells that left and asks the data source for those that came in. Scrolling,
 * layout, reloads and updates all end in tile(). Paths in m_visible, m_selected and m_swiped refer
 * to the current m_sections, so a structural change must remap or clear them together. The data
 * source must already hold the new rows when an insert or delete is called.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

    const Color kGroupedBackground = Color::rgb(239, 239, 244);
    const Color kPlainHeaderBackground = Color::rgb(247, 247, 247);
    constexpr double kPlainTitleHeaderHeight = 28;
    constexpr double kGroupedGap = 18;
    constexpr double kGroupedTitleHeight = 38;

    // A section's title as a header or footer.
    class SectionTitleView : public View {
    public:
        SectionTitleView(const std::string& title, TableViewStyle style, bool header)
        {
            setUserInteractionEnabled(false);
            m_label = std::make_shared<Label>();
            m_label->setText(title);
            bool plain = style == TableViewStyle::Plain;
            m_label->setFont(plain ? Font::boldSystemFont(15) : Font::systemFont(13));
            m_label->setTextColor(plain ? Color::black() : Color::rgb(109, 109, 114));
            m_header = header;
            m_plain = plain;
            if (plain)
                setBackgroundColor(kPlainHeaderBackground);
        }
        // The constructor only prepares the label; without this call the title is never in the
        // view tree.
        void build() { addSubview(m_label); }
        std::string displayText() const override { return {}; }
        void layoutSubviews() override
        {
            Rect b = bounds();
            double h = m_label->font().lineHeight() + 2;
            // Plain titles are centred. A grouped header sits 6 points above its bottom edge and a
            // footer 6 below its top, so both stay close to their rows.
            double y = m_plain ? (b.height() - h) / 2 : (m_header ? b.height() - h - 6 : 6);
            m_label->setFrame({ 15, y, b.width() - 30, h });
        }

    private:
        std::shared_ptr<Label> m_label;
        bool m_header = true;
        bool m_plain = true;
    };

} // namespace

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame)
    , m_style(style)
    , m_sectionHeaderHeight(style == TableViewStyle::Plain ? kPlainTitleHeaderHeight : kGroupedGap)
    , m_sectionFooterHeight(style == TableViewStyle::Plain ? 0 : kGroupedGap)
{
    setBackgroundColor(style == TableViewStyle::Plain ? Color::white(1) : kGroupedBackground);
    setAlwaysBounceVertical(true);
    // A touch in flight may outlive this view; its recogniser then has no view.
    m_swipe = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& swipe) {
        if (swipe.view())
            handleSwipe();
    });
    addGestureRecognizer(m_swipe);
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // Nothing is asked of the new source here; the next layout sees the flag and does a full
    // reload, so several setters in a row cost one load.
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    // The table keeps the pointer in its own type for row questions, and the scroll view gets the
    // same object for scrolling.
    m_delegate = delegate;
    ScrollView::setDelegate(std::move(delegate));
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    replaceAccessory(m_tableHeader, std::move(view));
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    replaceAccessory(m_tableFooter, std::move(view));
}

void TableView::replaceAccessory(std::shared_ptr<View>& slot, std::shared_ptr<View> view)
{
    if (slot)
        slot->removeFromSuperview();
    slot = std::move(view);
    if (slot)
        addSubview(slot);
    // A loaded table must shift its sections by the new view's height. This is a full reload, so
    // it also drops the selection. Before the first load, placeSections() will pick the view up
    // anyway.
    if (m_loaded)
        reloadData();
}

// MARK: reuse

void TableView::registerCell(const std::string& identifier, CellFactory factory)
{
    m_factories[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier)
{
    auto& pool = m_reusable[identifier];
    // A pooled cell is handed out before a new one is made, the one recycled last first.
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.find(identifier);
    // An identifier that was never registered, with nothing in its pool, gives null; the caller
    // has to make the cell itself.
    if (factory == m_factories.end())
        return nullptr;
    auto cell = factory->second(identifier);
    if (cell)
        cell->build();
    return cell;
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell)
{
    cell->removeFromSuperview();
    // A pooled cell belongs to no row, so its tap handler is dropped until configureCell() sets a
    // new one.
    cell->onTap = nullptr;
    // A cell without an identifier could never be asked for again, so it isn't pooled.
    if (!cell->reuseIdentifier().empty())
        m_reusable[cell->reuseIdentifier()].push_back(cell);
}

// MARK: geometry

TableView::Section TableView::measureSection(int index)
{
    Section s;
    auto source = dataSource();
    auto d = delegate();
    // A negative count is taken as an empty section, since it sizes the arrays below.
    s.rows = source ? std::max(0, source->numberOfRows(*this, index)) : 0;
    s.headerTitle = source ? source->titleForHeader(*this, index) : std::string();
    s.footerTitle = source ? source->titleForFooter(*this, index) : std::string();
    // A negative height, also used when there is no delegate, means the table's default; zero is a
    // real answer and hides the header or footer.
    double header = d ? d->heightForHeader(*this, index) : -1;
    double footer = d ? d->heightForFooter(*this, index) : -1;
    if (header < 0) {
        // A plain section without a title takes no header space, while a grouped one keeps the gap
        // that sets the groups apart.
        if (m_style == TableViewStyle::Plain)
            header = s.headerTitle.empty() ? 0 : m_sectionHeaderHeight;
        else
            header = s.headerTitle.empty() ? m_sectionHeaderHeight : kGroupedTitleHeight;
    }
    if (footer < 0) {
        if (m_style == TableViewStyle::Plain)
            footer = s.footerTitle.empty() ? 0 : m_sectionHeaderHeight;
        else
            footer = s.footerTitle.empty() ? m_sectionFooterHeight : kGroupedTitleHeight;
    }
    s.headerHeight = header;
    s.footerHeight = footer;
    s.rowTops.resize(s.rows);
    s.rowHeights.resize(s.rows);
    // Tops count from the first row, not from the table: heights 44, 60 and 44 give tops 0, 44 and
    // 104 and a rowsHeight of 148. A section can then move by changing only its top.
    double y = 0;
    for (int r = 0; r < s.rows; ++r) {
        double h = d ? d->heightForRow(*this, { index, r }) : -1;
        if (h < 0)
            h = m_rowHeight;
        s.rowTops[r] = y;
        s.rowHeights[r] = h;
        y += h;
    }
    s.rowsHeight = y;
    return s;
}

void TableView::rebuildGeometry()
{
    m_sections.clear();
    auto source = dataSource();
    // Without a data source, or with one already gone, the table has no sections.
    int count = source ? std::max(0, source->numberOfSections(*this)) : 0;
    for (int i = 0; i < count; ++i)
        m_sections.push_back(measureSection(i));
    placeSections();
}

void TableView::placeSections()
{
    // Only positions are worked out here, from heights already measured, so a new width can be
    // handled without asking the delegate for each row again.
    double width = bounds().width();
    double y = 0;
    if (m_tableHeader) {
        m_tableHeader->setFrame({ 0, 0, width, m_tableHeader->frame().height() });
        y = m_tableHeader->frame().height();
    }
    for (auto& s : m_sections) {
        s.top = y;
        y += s.height();
    }
    if (m_tableFooter) {
        m_tableFooter->setFrame({ 0, y, width, m_tableFooter->frame().height() });
        y += m_tableFooter->frame().height();
    }
    setContentSize({ width, y });
}

int TableView::numberOfRows(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_sections[section].rows : 0;
}

Rect TableView::rectForRow(IndexPath p) const
{
    // A path outside the table gives an empty rectangle, which scrollToRow(), selectRow(),
    // cellTapped() and deleteRows() use as their test for a missing row.
    if (p.section < 0 || p.section >= numberOfSections() || p.row < 0 || p.row >= m_sections[p.section].rows)
        return {};
    const auto& s = m_sections[p.section];
    return { 0, s.top + s.headerHeight + s.rowTops[p.row], bounds().width(), s.rowHeights[p.row] };
}

Rect TableView::rectForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const auto& s = m_sections[section];
    return { 0, s.top, bounds().width(), s.height() };
}

Rect TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const auto& s = m_sections[section];
    return { 0, s.top, bounds().width(), s.headerHeight };
}

Rect TableView::rectForFooter(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const auto& s = m_sections[section];
    return { 0, s.top + s.headerHeight + s.rowsHeight, bounds().width(), s.footerHeight };
}

std::optional<IndexPath> TableView::indexPathForRow(Point point) const
{
    for (int i = 0; i < numberOfSections(); ++i) {
        const auto& s = m_sections[i];
        // Made relative to the section's first row; points on headers, footers and gaps fall
        // outside every section's rows and end as nullopt.
        double y = point.y - s.top - s.headerHeight;
        if (y < 0 || y >= s.rowsHeight)
            continue;
        // Finds the last row starting at or above the point. With tops 0, 44 and 104, y = 50 stops
        // at 104, index 2, and less one is row 1; y = 44 also gives row 1, as a row owns its top
        // edge.
        auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), y);
        int row = static_cast<int>(it - s.rowTops.begin()) - 1;
        if (row >= 0)
            return IndexPath { i, row };
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    // Cells carry no path of their own here, so the lookup goes by identity and gives nullopt for
    // a cell already recycled.
    for (auto& [path, c] : m_visible)
        if (c.get() == &cell)
            return path;
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : m_visible)
        paths.push_back(path);
    return paths;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const
{
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [path, cell] : m_visible)
        cells.push_back(cell);
    return cells;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) const
{
    // Null for a row off screen, even if it is selected; callers must handle that.
    auto it = m_visible.find(indexPath);
    return it == m_visible.end() ? nullptr : it->second;
}

// MARK: loading and tiling

void TableView::reloadData()
{
    // The loop walks a copy, so a change to m_visible while cells are detached can't break it.
    for (auto& [path, cell] : std::map(m_visible))
        recycle(cell);
    m_visible.clear();
    for (auto& [key, view] : m_supplements)
        view->removeFromSuperview();
    m_supplements.clear();
    m_selected.clear();
    m_swiped.reset();
    // Set before tiling, because tile() returns at once on a table that is not loaded.
    m_loaded = true;
    // The sections must be measured before the scroll view runs, since the range of offsets
    // depends on the content size set here.
    rebuildGeometry();
    ScrollView::layoutSubviews(); // keeps the offset in the new range
    tile();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths)
{
    for (auto& path : indexPaths) {
        auto it = m_visible.find(path);
        // Rows off screen have no cell to replace; they get fresh content when they scroll in.
        if (it == m_visible.end())
            continue;
        auto old = it->second;
        m_visible.erase(it);
        // Once the old cell is out of m_visible, tile() finds the row missing and asks the data
        // source for it again, perhaps getting this same cell back from the pool.
        recycle(old);
    }
    // All heights are measured again, as new content may change a row's height and move the rows
    // below it.
    rebuildGeometry();
    tile();
}

void TableView::configureCell(TableViewCell& cell, IndexPath indexPath)
{
    const auto& s = m_sections[indexPath.section];
    // Reads m_sections, so after a change this method must run on rebuilt geometry and with the
    // row's new path.
    bool last = indexPath.row == s.rows - 1;
    cell.setShowsSeparator(m_showsSeparators);
    if (m_separatorColor)
        cell.setSeparatorColor(*m_separatorColor);
    // The last row of a grouped section closes it with a full-width line.
    if (m_style == TableViewStyle::Grouped && last)
        cell.setSeparatorInset({});
    // Cells show their editing look only when several rows can be picked; plain editing mode
    // leaves them as they are.
    cell.setEditing(m_editing && m_multipleDuringEditing, false);
    cell.setSelected(m_selected.count(indexPath) > 0, false);
    // The table owns the cell and the cell owns these handlers, so a strong pointer would form a
    // cycle.
    std::weak_ptr<View> weakSelf = weak_from_this();
    cell.onTap = [weakSelf](TableViewCell& tapped) {
        if (auto self = std::static_pointer_cast<TableView>(weakSelf.lock()))
            self->cellTapped(tapped);
    };
    if (auto button = cell.deleteButton()) {
        // A cell comes through here again on reuse and after updates; without clearing, one touch
        // on the button would commit the delete several times.
        button->removeAllActions();
        button->addAction(
            [weakSelf](Control&) {
                if (auto self = std::static_pointer_cast<TableView>(weakSelf.lock()))
                    self->commitDelete();
            },
            ControlEventTouchUpInside);
    }
}

std::shared_ptr<TableViewCell> TableView::makeCell(IndexPath indexPath)
{
    auto source = dataSource();
    std::shared_ptr<TableViewCell> cell = source ? source->cellForRow(*this, indexPath) : nullptr;
    // A null answer still fills its row, so the rest of the list keeps working.
    if (!cell) {
        foundation::Log::warning("TableView: the data source gave no cell; showing an empty row");
        cell = TableViewCell::make();
    }
    // Cells made by dequeueReusableCell() were built there already, while those the data source
    // made itself may not be, so build() has to tolerate a second call.
    cell->build();
    // A row stays still while the list moves: keep it as a bitmap until it changes.
    cell->setShouldRasterize(true);
    configureCell(*cell, indexPath);
    return cell;
}

void TableView::tile()
{
    if (!m_loaded)
        return;
    // The origin of the bounds is the scroll offset, so this is the visible part in content
    // coordinates.
    Rect visible = bounds();
    std::set<IndexPath> wanted;
    for (int i = 0; i < numberOfSections(); ++i) {
        const auto& s = m_sections[i];
        double rowsTop = s.top + s.headerHeight;
        if (rowsTop + s.rowsHeight <= visible.minY() || rowsTop >= visible.maxY() || s.rows == 0)
            continue;
        double from = visible.minY() - rowsTop;
        // Starts at the row crossing the top edge instead of walking from row 0. With tops 0, 44
        // and 104 and from = 50 that is row 1; when the section begins below the edge, from is
        // negative, the result is -1 and max makes it 0.
        auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), from);
        int row = std::max(0, static_cast<int>(it - s.rowTops.begin()) - 1);
        for (; row < s.rows && rowsTop + s.rowTops[row] < visible.maxY(); ++row)
            wanted.insert({ i, row });
    }
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // The open row keeps its cell even when scrolled away, so the swipe code can still find
        // and close it.
        if (wanted.count(it->first) || (m_swiped && *m_swiped == it->first)) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = m_visible.erase(it);
    }
    auto d = delegate();
    for (auto& path : wanted) {
        // The lookup inserts a null entry for a row not yet shown, and that null is what marks it
        // as fresh.
        auto& cell = m_visible[path];
        bool fresh = !cell;
        if (fresh)
            cell = makeCell(path);
        Rect r = rectForRow(path);
        if (fresh) {
            // Tiling can happen inside an animation; without this a new cell would fly in from its
            // old or zero frame. Index 0 puts it beneath headers and other subviews.
            performWithoutAnimation([&] { cell->setFrame(r); });
            insertSubview(cell, 0);
            if (d)
                d->willDisplayCell(*this, *cell, path);
        } else if (cell->frame() != r) {
            // Not shielded from animation, so a row that already has a cell glides to its new
            // place when the caller animates.
            cell->setFrame(r);
        }
    }
    tileSupplements(visible);
}

std::shared_ptr<View> TableView::makeSupplement(int section, Supplement kind)
{
    auto d = delegate();
    bool header = kind == Supplement::Header;
    std::shared_ptr<View> view
        = d ? (header ? d->viewForHeader(*this, section) : d->viewForFooter(*this, section)) : nullptr;
    // The delegate's view wins over the title; with neither, the space stays empty.
    if (view)
        return view;
    const auto& s = m_sections[section];
    const std::string& title = header ? s.headerTitle : s.footerTitle;
    if (title.empty())
        return nullptr;
    auto titleView = std::make_shared<SectionTitleView>(title, m_style, header);
    titleView->build();
    return titleView;
}

void TableView::tileSupplements(const Rect& visible)
{
    // The top inset may be covered, so floating headers stop below it.
    double topEdge = visible.minY() + contentInset().top;
    for (int i = 0; i < numberOfSections(); ++i) {
        const auto& s = m_sections[i];
        for (auto kind : { Supplement::Header, Supplement::Footer }) {
            bool header = kind == Supplement::Header;
            double h = header ? s.headerHeight : s.footerHeight;
            // For a plain header 28 high at top 100 over 200 points of rows, the clamp range is
            // 100 to 300: an edge at 250 puts it at 250, and an edge at 320 leaves it at 300,
            // sliding out with its last row.
            Rect r = header ? rectForHeader(i) : rectForFooter(i);
            // A plain table's header stays at the top until its section's end pushes it away.
            if (header && m_style == TableViewStyle::Plain && h > 0)
                r.origin.y = std::clamp(topEdge, s.top, s.top + s.headerHeight + s.rowsHeight - h);
            auto key = std::make_pair(i, static_cast<int>(kind));
            auto it = m_supplements.find(key);
            bool shows = h > 0 && r.intersects(visible);
            if (!shows) {
                // Views that leave are dropped, not pooled, so the delegate is asked again when
                // the section returns.
                if (it != m_supplements.end()) {
                    it->second->removeFromSuperview();
                    m_supplements.erase(it);
                }
                continue;
            }
            if (it == m_supplements.end()) {
                auto view = makeSupplement(i, kind);
                if (!view)
                    continue;
                it = m_supplements.emplace(key, view).first;
                addSubview(view);
            }
            // A floating header must follow the offset exactly; animating it would make it lag
            // behind the rows.
            performWithoutAnimation([&] { it->second->setFrame(r); });
            // Brought forward on each pass, so rows pass under the header.
            if (header && m_style == TableViewStyle::Plain)
                bringSubviewToFront(it->second.get());
        }
    }
}

void TableView::layoutSubviews()
{
    // The first layout after a new source or delegate loads everything. Later ones only place
    // sections again, and only when the width has changed.
    if (!m_loaded) {
        reloadData();
    } else if (!m_sections.empty() && contentSize().width != bounds().width()) {
        placeSections();
        for (auto& [path, cell] : m_visible)
            cell->setFrame(rectForRow(path));
    }
    ScrollView::layoutSubviews();
    tile();
}

void TableView::contentOffsetDidChange() { tile(); }

// MARK: scrolling to rows

void TableView::scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated)
{
    Rect r = rectForRow(indexPath);
    if (r.isEmpty())
        return;
    Rect b = bounds();
    EdgeInsets inset = contentInset();
    double visibleHeight = b.height() - inset.top - inset.bottom;
    double y = b.y();
    switch (position) {
    case TableViewScrollPosition::Top:
        // The offset is reduced by the inset, so the row lands below the covered strip and not at
        // the view's very edge.
        y = r.minY() - inset.top;
        if (m_style == TableViewStyle::Plain)
            y -= m_sections[indexPath.section].headerHeight; // not under the floating header
        break;
    case TableViewScrollPosition::Middle:
        // A row centred at 500 with an inset of 64 and 400 visible points gives 500 - 64 - 200 =
        // 236, which puts it 264 below the view's top, the middle of the uncovered part.
        y = r.midY() - inset.top - visibleHeight / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = r.maxY() - inset.top - visibleHeight;
        break;
    case TableViewScrollPosition::None:
        scrollRectToVisible(r, animated);
        return;
    }
    // Rows near either end can't reach the asked position, so the offset stops at the scroll
    // limits.
    y = std::clamp(y, minimumOffset().y, maximumOffset().y);
    setContentOffset({ b.x(), y }, animated);
}

// MARK: selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (m_selected.empty())
        return std::nullopt;
    // The set is ordered, so with several rows selected this is the first by path, not the one
    // picked first.
    return *m_selected.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const
{
    return { m_selected.begin(), m_selected.end() };
}

void TableView::selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position)
{
    bool multiple = m_editing && m_multipleDuringEditing;
    // Selecting from code replaces the old selection unless several rows may be picked, and no
    // path at all clears it. The delegate isn't told in either case.
    if (!multiple || !indexPath) {
        // deselectRow() erases from m_selected, so the loop runs over a copy.
        for (auto& path : std::set(m_selected))
            if (!indexPath || path != *indexPath)
                deselectRow(path, animated);
    }
    if (!indexPath || rectForRow(*indexPath).isEmpty())
        return;
    m_selected.insert(*indexPath);
    if (auto cell = cellForRow(*indexPath))
        cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRow(*indexPath, position, animated);
}

void TableView::deselectRow(IndexPath indexPath, bool animated)
{
    m_selected.erase(indexPath);
    if (auto cell = cellForRow(indexPath))
        cell->setSelected(false, animated);
}

void TableView::cellTapped(TableViewCell& cell)
{
    // The path is looked up at the moment of the tap, because updates can have moved the cell to
    // another row since it was set up.
    auto path = indexPathForCell(cell);
    if (!path)
        return;
    // While a row is open, a tap closes it and selects nothing.
    if (m_swiped) {
        endSwipeEditing();
        return;
    }
    bool multiple = m_editing && m_multipleDuringEditing;
    // Picking several rows while editing works even if ordinary selection is off; editing without
    // it ignores taps.
    if ((!m_allowsSelection && !multiple) || (m_editing && !multiple))
        return;
    auto d = delegate();
    if (multiple && m_selected.count(*path)) {
        deselectRow(*path, false);
        if (d)
            d->didDeselectRow(*this, *path);
        return;
    }
    // The delegate can refuse with nullopt or send the selection to another row, so everything
    // below uses the target and not the tapped path.
    std::optional<IndexPath> target = d ? d->willSelectRow(*this, *path) : path;
    if (!target || rectForRow(*target).isEmpty())
        return;
    if (!multiple) {
        // Old rows are deselected and reported before the new one is recorded. Tapping the row
        // already selected skips this but still reports a selection.
        for (auto& old : std::set(m_selected)) {
            if (old == *target)
                continue;
            deselectRow(old, false);
            if (d)
                d->didDeselectRow(*this, old);
        }
    }
    m_selected.insert(*target);
    if (auto c = cellForRow(*target))
        c->setSelected(true, false);
    if (d)
        d->didSelectRow(*this, *target);
}

// MARK: editing

void TableView::setEditing(bool editing, bool animated)
{
    // Runs before the check below, so an open row closes even when the mode stays the same.
    endSwipeEditing(animated);
    if (editing == m_editing)
        return;
    m_editing = editing;
    // The selection is cleared on entering and on leaving, so picks made while editing don't turn
    // into an ordinary selection.
    for (auto& path : std::set(m_selected))
        deselectRow(path, false);
    for (auto& [path, cell] : m_visible)
        cell->setEditing(editing && m_multipleDuringEditing, animated);
}

bool TableView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    if (&recognizer != m_swipe.get())
        return ScrollView::gestureRecognizerShouldBegin(recognizer);
    Point t = m_swipe->translationIn(nullptr);
    // A drag that is mainly vertical, or exactly diagonal, is refused here and left to scrolling.
    if (m_editing || std::abs(t.x) <= std::abs(t.y))
        return false;
    Point p = m_swipe->locationIn(this);
    auto path = indexPathForRow(p);
    if (!path)
        return false;
    if (m_swiped && *m_swiped == *path)
        return true; // dragging an open row either way
    // A closed row opens to the left only, so a drag to the right is refused before the data
    // source is asked.
    if (t.x > 0)
        return false;
    auto source = dataSource();
    auto d = delegate();
    if (!source || !source->canEditRow(*this, *path))
        return false;
    // Without a delegate, a row the source lets be edited can be deleted.
    return !d || d->editingStyleForRow(*this, *path) == TableViewCellEditingStyle::Delete;
}

void TableView::handleSwipe()
{
    Point p = m_swipe->locationIn(this);
    switch (m_swipe->state()) {
    case GestureState::Began: {
        auto path = indexPathForRow(p);
        // Only one row is open at a time; starting on another closes the first.
        if (m_swiped && (!path || *m_swiped != *path))
            endSwipeEditing();
        if (!path)
            return;
        auto cell = cellForRow(*path);
        if (!cell)
            return;
        auto d = delegate();
        m_swiped = path;
        // An open row starts from its present offset, so the drag carries on without a jump.
        m_swipeStart = cell->swipeOffset();
        cell->setSwipeOffset(
            cell->swipeOffset(), d ? d->titleForDeleteConfirmationButton(*this, *path) : "删除");
        // Changed measures the finger's travel from here, leaving out what it took to recognise
        // the drag.
        m_swipe->setTranslation({ 0, 0 }, nullptr);
        break;
    }
    case GestureState::Changed: {
        auto cell = m_swiped ? cellForRow(*m_swiped) : nullptr;
        if (!cell)
            return;
        double offset = m_swipeStart - m_swipe->translationIn(nullptr).x;
        double limit = cell->deleteButtonWidth();
        // Past the button's width the row follows at a third of the speed: with a limit of 80, an
        // offset of 110 becomes 80 + 30 / 3 = 90.
        if (offset > limit)
            offset = limit + (offset - limit) / 3;
        // Stops at zero, so the row can't be pulled right of its resting place.
        cell->setSwipeOffset(std::max(0.0, offset), {});
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        auto cell = m_swiped ? cellForRow(*m_swiped) : nullptr;
        if (!cell)
            return;
        double vx = m_swipe->velocityIn(nullptr).x;
        // A released row stays open past half the button's width or after a quick flick left,
        // unless it is moving right at 300 or more. A cancelled drag closes it.
        bool open = m_swipe->state() == GestureState::Ended
            && (cell->swipeOffset() > cell->deleteButtonWidth() / 2 || vx < -300) && vx < 300;
        if (!open) {
            endSwipeEditing();
            return;
        }
        double width = cell->deleteButtonWidth();
        View::animate(0.25, [&] { cell->setSwipeOffset(width, {}); });
        break;
    }
    default:
        break;
    }
}

void TableView::endSwipeEditing(bool animated)
{
    // Cleared first, so the tile() at the end no longer protects this row and can recycle it if it
    // is off screen.
    auto path = std::exchange(m_swiped, std::nullopt);
    if (!path)
        return;
    auto cell = cellForRow(*path);
    if (!cell)
        return;
    if (animated)
        View::animate(0.25, [&] { cell->setSwipeOffset(0, {}); });
    else
        cell->setSwipeOffset(0, {});
    tile();
}

void TableView::commitDelete()
{
    // A copy, since a deleteRows() from inside the source's callback changes m_swiped through
    // remapSelection(). The table removes nothing itself; the row goes when the source reports the
    // deletion.
    auto path = m_swiped;
    if (!path)
        return;
    auto source = dataSource();
    if (source)
        source->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *path);
}

std::shared_ptr<View> TableView::hitTest(Point point)
{
    auto hit = ScrollView::hitTest(point);
    if (!hit || !m_swiped || hit.get() == this)
        return hit;
    // With a row open, a touch anywhere but on its delete button only closes it.
    auto cell = cellForRow(*m_swiped);
    if (cell && cell->deleteButton() && hit->isDescendantOf(cell->deleteButton().get()))
        return hit;
    // Hit testing changes state here. Returning the table instead of the view under the finger
    // keeps that view from taking the touch as its own.
    endSwipeEditing();
    return shared_from_this();
}

// MARK: updates

void TableView::beginUpdates() { ++m_updateDepth; }

void TableView::endUpdates()
{
    // Only the outermost end tiles; an extra call leaves the depth at zero.
    if (m_updateDepth > 0)
        --m_updateDepth;
    if (m_updateDepth == 0)
        tile();
}

void TableView::remapSelection(const std::function<std::optional<IndexPath>(IndexPath)>& map)
{
    // Built as a new set because keys in a set can't be changed in place. Rows that map to nothing
    // lose their selection, and an open row that is gone is forgotten in the same way.
    std::set<IndexPath> selected;
    for (auto& path : m_selected)
        if (auto moved = map(path))
            selected.insert(*moved);
    m_selected = std::move(selected);
    if (m_swiped)
        m_swiped = map(*m_swiped);
}

void TableView::applyUpdate(const std::function<std::optional<IndexPath>(IndexPath)>& map,
    const std::set<IndexPath>& inserted, TableViewRowAnimation animation)
{
    // A table not loaded yet has no old rows to move, and the reload reads the new state whole.
    if (!m_loaded) {
        reloadData();
        return;
    }
    auto old = std::move(m_visible);
    m_visible.clear();
    // Selection and geometry must both be current before the loop below, because configureCell()
    // reads them under the new paths.
    remapSelection(map);
    rebuildGeometry();
    bool animated = animation != TableViewRowAnimation::None;
    std::vector<std::shared_ptr<TableViewCell>> leaving;
    for (auto& [path, cell] : old) {
        if (auto moved = map(path)) {
            m_visible[*moved] = cell;
            // Set up again because a survivor may have become the last row of its section.
            configureCell(*cell, *moved);
        } else {
            leaving.push_back(cell);
        }
    }
    double width = bounds().width();
    auto move = [&] {
        for (auto& [path, cell] : m_visible)
            cell->setFrame(rectForRow(path));
        for (auto& cell : leaving) {
            cell->setAlpha(0);
            // Automatic leaves to the left, like Left; a kind not named here only fades in place.
            if (animation == TableViewRowAnimation::Left || animation == TableViewRowAnimation::Automatic)
                cell->setFrame(cell->frame().offsetBy(-width, 0));
            else if (animation == TableViewRowAnimation::Right)
                cell->setFrame(cell->frame().offsetBy(width, 0));
        }
    };
    std::weak_ptr<View> weakSelf = weak_from_this();
    // Holds the leaving cells by value and the table weakly, as the table may be gone when the
    // animation ends. Alpha is restored first, or a cell would come out of the pool invisible.
    auto finish = [weakSelf, leaving](bool) {
        auto self = std::static_pointer_cast<TableView>(weakSelf.lock());
        for (auto& cell : leaving) {
            cell->setAlpha(1);
            if (self)
                self->recycle(cell);
            else
                cell->removeFromSuperview();
        }
    };
    if (animated) {
        View::animate(kRowAnimationDuration, move, finish);
    } else {
        move();
        finish(true);
    }
    // Cells the change brought on screen, the inserted ones fading in.
    auto before = m_visible;
    tile();
    if (animated) {
        for (auto& [path, cell] : m_visible) {
            // Rows that merely moved into view, for instance after a deletion, appear at once;
            // only inserted ones fade in.
            if (before.count(path) || !inserted.count(path))
                continue;
            // Set without animation to give the fade a starting point of zero.
            performWithoutAnimation([&cell = cell] { cell->setAlpha(0); });
            View::animate(kRowAnimationDuration, [&cell = cell] { cell->setAlpha(1); });
        }
    }
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    // The set drops duplicates, which would otherwise be counted twice.
    std::set<IndexPath> gone(indexPaths.begin(), indexPaths.end());
    int expectedChange = 0;
    for (auto& p : gone)
        if (!rectForRow(p).isEmpty())
            --expectedChange;
    auto source = dataSource();
    int before = 0, after = 0;
    for (int i = 0; i < numberOfSections(); ++i)
        before += m_sections[i].rows;
    if (source)
        for (int i = 0, n = source->numberOfSections(*this); i < n; ++i)
            after += source->numberOfRows(*this, i);
    // The source must have changed beforehand: with 10 rows and 2 deleted it has to report 8.
    // Totals cover the whole table, and a mismatch falls back to a full reload without animation.
    if (after != before + expectedChange) {
        foundation::Log::warning("TableView: rows deleted do not match the data source; reloading");
        reloadData();
        return;
    }
    auto map = [gone](IndexPath p) -> std::optional<IndexPath> {
        if (gone.count(p))
            return std::nullopt;
        // Each deleted row above moves this one up: with rows 2 and 3 gone, row 5 becomes row 3.
        int shift = 0;
        for (auto& g : gone)
            if (g.section == p.section && g.row < p.row)
                ++shift;
        return IndexPath { p.section, p.row - shift };
    };
    applyUpdate(map, {}, animation);
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    // These paths name places in the table as it is after the insertion.
    std::set<IndexPath> added(indexPaths.begin(), indexPaths.end());
    auto source = dataSource();
    int before = 0, after = 0;
    for (int i = 0; i < numberOfSections(); ++i)
        before += m_sections[i].rows;
    if (source)
        for (int i = 0, n = source->numberOfSections(*this); i < n; ++i)
            after += source->numberOfRows(*this, i);
    if (after != before + static_cast<int>(added.size())) {
        foundation::Log::warning("TableView: rows inserted do not match the data source; reloading");
        reloadData();
        return;
    }
    auto map = [added](IndexPath p) -> std::optional<IndexPath> {
        // Inserting at 1 and 3 takes old row 2 first to 3, then, as 3 is not above 3, to 4.
        int row = p.row;
        for (auto& a : added) // ascending, so each insertion before the row moves it on
            if (a.section == p.section && a.row <= row)
                ++row;
        return IndexPath { p.section, row };
    };
    applyUpdate(map, added, animation);
}

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    std::set<int> added(sections.begin(), sections.end());
    std::set<IndexPath> inserted;
    auto source = dataSource();
    // The numbers are those after the insertion, so the source already answers for them; all rows
    // of a new section count as inserted and can fade in.
    for (int s : added)
        for (int r = 0, n = source ? source->numberOfRows(*this, s) : 0; r < n; ++r)
            inserted.insert({ s, r });
    auto map = [added](IndexPath p) -> std::optional<IndexPath> {
        // Inserting sections 0 and 2 takes old section 1 to 2 and then to 3.
        int section = p.section;
        for (int a : added)
            if (a <= section)
                ++section;
        return IndexPath { section, p.row };
    };
    applyUpdate(map, inserted, animation);
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    std::set<int> gone(sections.begin(), sections.end());
    auto map = [gone](IndexPath p) -> std::optional<IndexPath> {
        // All rows of a deleted section map to nothing, so their cells leave together.
        if (gone.count(p.section))
            return std::nullopt;
        // With sections 1 and 2 gone, section 4 becomes 2; row numbers stay as they were.
        int shift = 0;
        for (int g : gone)
            if (g < p.section)
                ++shift;
        return IndexPath { p.section - shift, p.row };
    };
    applyUpdate(map, {}, animation);
}

} // namespace ui
