/*
 * Shows the elements that a layout places in the visible rectangle, making views as they come into
 * view and pooling them by reuse identifier when they leave. A reload only marks things stale; the
 * next layout pass reads the counts, prepares the layout, sets the content size and tiles.
 * Scrolling tiles again without preparing. Batch updates instead carry the visible views over to
 * their new index paths and animate them there, and tiling from layout passes waits until that
 * ends. m_visible holds the views on show by category, kind and index path, and m_applied the
 * attributes each was last given.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {

    // Cells, supplements and decorations share one pool map, with cells under their bare
    // identifier, so the prefix keeps a decoration kind from meeting a cell identifier of the same
    // name.
    std::string decorationIdentifier(const std::string& kind) { return "decoration:" + kind; }
    std::string supplementIdentifier(const std::string& kind, const std::string& identifier)
    {
        return "supplement:" + kind + ":" + identifier;
    }

} // namespace

// ---- Reusable views and cells ----

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes)
{
    // Bounds and position rather than the frame, so an element under a
    // transform lands in the same place, and each property is set once per
    // animation block.
    const Rect& f = attributes.frame;
    setBounds({ bounds().origin, f.size });
    // The centre is where the anchor falls in the frame: a frame at (10, 20) of 100 x 50 with its
    // anchor at (0.5, 0.5) gives (60, 45).
    Point anchor = anchorPoint();
    setCenter({ f.x() + anchor.x * f.width(), f.y() + anchor.y * f.height() });
    if (attributes.transform3D.isAffine()) {
        setTransform(attributes.transform3D.affine());
        // A reused view can still carry a 3D transform from its last place, which would add to the
        // affine one.
        if (!transform3D().isIdentity())
            setTransform3D(Transform3D::identity());
    } else {
        setTransform(AffineTransform::identity());
        setTransform3D(attributes.transform3D);
    }
    setAlpha(attributes.alpha);
    setHidden(attributes.hidden);
}

CollectionViewCell::CollectionViewCell() { }

CollectionViewCell::CollectionViewCell(const Rect& frame)
    : CollectionReusableView(frame)
{
}

std::shared_ptr<View> CollectionViewCell::contentView()
{
    if (!m_contentView) {
        m_contentView = std::make_shared<View>(Rect { { 0, 0 }, bounds().size });
        addSubview(m_contentView);
    }
    return m_contentView;
}

void CollectionViewCell::layoutSubviews()
{
    // The content view is made on first request, so a cell that never asks for one has nothing to
    // lay out.
    if (m_contentView)
        m_contentView->setFrame({ { 0, 0 }, bounds().size });
}

void CollectionViewCell::prepareForReuse() { setHighlighted(false); }

// ---- Collection view ----

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame)
    , m_layout(std::move(layout))
{
    setAlwaysBounceVertical(true);
    if (m_layout)
        m_layout->setCollectionView(this);
}

CollectionView::~CollectionView()
{
    // The layout is shared and may outlive this view, so its plain pointer back has to be cleared.
    if (m_layout)
        m_layout->setCollectionView(nullptr);
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout)
{
    if (m_layout == layout)
        return;
    // The old layout is detached before the new one is attached, and the reload drops every view
    // placed by the old one.
    if (m_layout)
        m_layout->setCollectionView(nullptr);
    m_layout = std::move(layout);
    if (m_layout)
        m_layout->setCollectionView(this);
    reloadData();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate)
{
    // Copied rather than moved, since the base class needs the same delegate on the next line.
    m_delegate = delegate;
    ScrollView::setDelegate(std::move(delegate));
}

void CollectionView::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        // Goes in at the back and takes the bounds as its frame. Layout and scrolling set that
        // frame again, so it stays still while the items move.
        insertSubview(m_backgroundView, 0);
        m_backgroundView->setFrame(bounds());
    }
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory)
{
    m_cellFactories[identifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(
    const std::string& kind, const std::string& identifier, SupplementaryFactory factory)
{
    m_supplementFactories[{ kind, identifier }] = std::move(factory);
}

// Takes the view most recently pooled under this identifier, or else makes one with the registered
// factory. Returns null if no usable factory is registered. The cast relies on a bare identifier's
// pool holding only cells.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, IndexPath indexPath)
{
    (void)indexPath;
    auto& waiting = m_reusable[identifier];
    std::shared_ptr<CollectionViewCell> cell;
    if (!waiting.empty()) {
        cell = std::static_pointer_cast<CollectionViewCell>(waiting.back());
        waiting.pop_back();
        cell->prepareForReuse();
    } else {
        auto factory = m_cellFactories.find(identifier);
        if (factory == m_cellFactories.end() || !factory->second)
            return nullptr;
        cell = factory->second();
        // recycle files a view under this identifier; without one the view would be dropped
        // instead of pooled.
        if (cell)
            cell->m_reuseIdentifier = identifier;
    }
    applyWhileCreating(cell.get());
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& identifier, IndexPath indexPath)
{
    (void)indexPath;
    auto& waiting = m_reusable[supplementIdentifier(kind, identifier)];
    std::shared_ptr<CollectionReusableView> view;
    if (!waiting.empty()) {
        view = waiting.back();
        waiting.pop_back();
        view->prepareForReuse();
    } else {
        auto factory = m_supplementFactories.find({ kind, identifier });
        if (factory == m_supplementFactories.end() || !factory->second)
            return nullptr;
        view = factory->second();
        if (view)
            view->m_reuseIdentifier = supplementIdentifier(kind, identifier);
    }
    applyWhileCreating(view.get());
    return view;
}

// Answers from the counts last read, not from the data source, so the number stays the same while
// the data is being changed. A section out of range has no items.
int CollectionView::numberOfItems(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_itemCounts[static_cast<std::size_t>(section)] : 0;
}

void CollectionView::readCounts()
{
    m_itemCounts.clear();
    auto source = dataSource();
    if (!source)
        return;
    // Negative answers count as zero, and without a data source there are no sections at all.
    int sections = std::max(0, source->numberOfSections(*this));
    for (int s = 0; s < sections; ++s)
        m_itemCounts.push_back(std::max(0, source->numberOfItems(*this, s)));
}

void CollectionView::reloadData()
{
    // Walks a copy, because recycle calls into views and the map itself is only cleared
    // afterwards.
    for (auto& [key, view] : std::map<Key, std::shared_ptr<CollectionReusableView>>(m_visible))
        recycle(key, view);
    m_visible.clear();
    m_applied.clear();
    m_needsPrepare = true;
    // Makes the next layout pass tile even if a batch animation is still running.
    m_loaded = false;
    setNeedsLayout();
}

// Replaces only items that are on show; others are built afresh when they come into view. The old
// view is pooled before its successor is requested, so the same view may come straight back with
// new content. Each one starts at the layout's appearing attributes, or at its final place if
// there are none, and animates from there.
void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths)
{
    prepareIfNeeded();
    for (const auto& indexPath : indexPaths) {
        Key key { static_cast<int>(CollectionElementCategory::Cell), std::string(), indexPath };
        auto it = m_visible.find(key);
        if (it == m_visible.end())
            continue;
        recycle(key, it->second);
        m_visible.erase(key);
        auto final = m_layout ? m_layout->layoutAttributesForItemAtIndexPath(indexPath) : std::nullopt;
        if (!final)
            continue;
        auto view = makeView(*final);
        // The item is left out of m_visible, so a later tile tries again.
        if (!view)
            continue;
        m_visible[key] = view;
        auto initial = m_layout->initialLayoutAttributesForAppearingItem(indexPath);
        View::performWithoutAnimation([&] { applyAttributes(*view, initial.value_or(*final)); });
        auto attributes = *final;
        View::animate(kUpdateAnimationDuration, [&] { applyAttributes(*view, attributes); });
    }
    orderByZIndex();
}

void CollectionView::prepareIfNeeded()
{
    if (!m_needsPrepare || !m_layout)
        return;
    // Cleared before the layout runs, so a layout that asks this view for attributes while
    // preparing does not start over.
    m_needsPrepare = false;
    // Inside a batch the data source may already hold the new data while the changes are still
    // being collected; performBatchUpdates reads the counts once the outermost batch closes.
    if (m_updateDepth == 0)
        readCounts();
    m_layout->prepareLayout();
    setContentSize(m_layout->collectionViewContentSize());
}

Rect CollectionView::visibleRect() const { return bounds(); }

// Cell lookups build their key with an empty kind, so a cell's attributes must leave elementKind
// empty for its view to be found.
CollectionView::Key CollectionView::keyOf(const CollectionViewLayoutAttributes& attributes)
{
    return { static_cast<int>(attributes.category), attributes.elementKind, attributes.indexPath };
}

// Gives a dequeued view its place before the data source fills it in, so the data source sees the
// final size. The flag then stops makeView from applying the attributes a second time, which would
// undo an alpha or transform the data source has set. Outside makeView, m_creating is null and
// nothing happens.
void CollectionView::applyWhileCreating(CollectionReusableView* view)
{
    if (!view || !m_creating)
        return;
    View::performWithoutAnimation([&] { applyAttributes(*view, *m_creating); });
    m_appliedWhileCreating = true;
}

// Cells and supplements come from the data source, decorations from the pool or the layout. The
// result is placed without animation and added as a subview, but the caller has to enter it in
// m_visible. Null means nobody supplied a view.
std::shared_ptr<CollectionReusableView> CollectionView::makeView(
    const CollectionViewLayoutAttributes& attributes)
{
    std::shared_ptr<CollectionReusableView> view;
    m_creating = &attributes;
    m_appliedWhileCreating = false;
    auto source = dataSource();
    switch (attributes.category) {
    case CollectionElementCategory::Cell:
        if (source)
            view = source->cellForItem(*this, attributes.indexPath);
        break;
    case CollectionElementCategory::SupplementaryView:
        if (source)
            view = source->viewForSupplementaryElement(*this, attributes.elementKind, attributes.indexPath);
        break;
    case CollectionElementCategory::DecorationView: {
        auto& waiting = m_reusable[decorationIdentifier(attributes.elementKind)];
        if (!waiting.empty()) {
            view = waiting.back();
            waiting.pop_back();
            view->prepareForReuse();
        } else if (m_layout) {
            view = m_layout->makeDecorationView(attributes.elementKind);
            if (view)
                view->m_reuseIdentifier = decorationIdentifier(attributes.elementKind);
        }
        break;
    }
    }
    // Points at the caller's attributes, so it must not outlast this call.
    m_creating = nullptr;
    // Set once scrolling has begun; views that were visible at that moment were switched over in
    // contentOffsetDidChange.
    if (view && m_itemsKeepBitmaps)
        view->setShouldRasterize(true);
    if (view && !m_appliedWhileCreating)
        View::performWithoutAnimation([&] { applyAttributes(*view, attributes); });
    if (view && view->superview().get() != this)
        addSubview(view);
    return view;
}

// Takes a view off the screen and keeps it for reuse. The caller removes it from m_visible. A view
// without a reuse identifier, such as one the data source built itself, is not pooled.
void CollectionView::recycle(const Key& key, const std::shared_ptr<CollectionReusableView>& view)
{
    m_applied.erase(key);
    if (!view)
        return;
    if (auto* cell = dynamic_cast<CollectionViewCell*>(view.get()); cell && cell->isHighlighted())
        cell->setHighlighted(false);
    view->removeFromSuperview();
    if (!view->reuseIdentifier().empty())
        m_reusable[view->reuseIdentifier()].push_back(view);
}

void CollectionView::applyAttributes(
    CollectionReusableView& view, const CollectionViewLayoutAttributes& attributes)
{
    view.applyLayoutAttributes(attributes);
    // orderByZIndex and isApplied read these records rather than the view, so attributes for a
    // visible element should be applied through here.
    m_zIndex[keyOf(attributes)] = attributes.zIndex;
    m_applied[keyOf(attributes)] = attributes;
}

// Compares with the attributes last applied, not with the view's present properties. Tiling can
// therefore skip items that have not moved, and leaves alone what other code has changed on them.
bool CollectionView::isApplied(const CollectionViewLayoutAttributes& attributes) const
{
    auto it = m_applied.find(keyOf(attributes));
    if (it == m_applied.end())
        return false;
    const auto& a = it->second;
    return a.frame == attributes.frame && a.alpha == attributes.alpha
        && a.transform3D == attributes.transform3D && a.zIndex == attributes.zIndex
        && a.hidden == attributes.hidden;
}

void CollectionView::orderByZIndex()
{
    std::vector<std::pair<int, CollectionReusableView*>> order;
    for (const auto& [key, view] : m_visible) {
        auto z = m_zIndex.find(key);
        order.emplace_back(z == m_zIndex.end() ? 0 : z->second, view.get());
    }
    // Lowest z first; among equals decorations, then cells, then supplements.
    std::stable_sort(
        order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sending to the back from the highest z down leaves the lowest one rearmost: for 0, 1 and 5
    // the calls go 5, 1, 0. The background view goes last and so ends beneath them all.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        sendSubviewToBack(it->second);
    if (m_backgroundView)
        sendSubviewToBack(m_backgroundView.get());
}

// Brings m_visible into line with what the layout wants in the visible rectangle. It expects a
// prepared layout.
void CollectionView::tile()
{
    if (!m_layout)
        return;
    auto attributes = m_layout->layoutAttributesForElementsInRect(visibleRect());
    // The pointers lead into the attributes vector, which has to stay unchanged until the end of
    // the method.
    std::map<Key, const CollectionViewLayoutAttributes*> wanted;
    for (const auto& a : attributes)
        wanted[keyOf(a)] = &a;
    bool changed = false;
    // Views that left are pooled first, so the loop below can reuse them for those coming in.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!wanted.count(it->first)) {
            recycle(it->first, it->second);
            it = m_visible.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (const auto& [key, a] : wanted) {
        auto it = m_visible.find(key);
        if (it == m_visible.end()) {
            auto view = makeView(*a);
            if (!view)
                continue;
            m_visible[key] = view;
            changed = true;
        } else if (!m_animatingUpdate && !isApplied(*a)) {
            View::performWithoutAnimation([&, &a = a] { applyAttributes(*it->second, *a); });
        }
    }
    if (changed)
        orderByZIndex();
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // The first pass after a reload has to tile, as nothing is on show yet. Later passes leave
    // tiling to finishUpdateAnimation while a batch animates.
    bool first = !m_loaded;
    m_loaded = true;
    prepareIfNeeded();
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds());
    if (first || !m_animatingUpdate)
        tile();
}

void CollectionView::contentOffsetDidChange()
{
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds());
    // Once the grid moves, the whole of it is drawn again each frame while each
    // item stands still within it: items keep a bitmap until they change, as a
    // table's rows do. Until then they are drawn as they are, so a grid that is
    // only shown makes no bitmaps.
    if (!m_itemsKeepBitmaps) {
        m_itemsKeepBitmaps = true;
        for (auto& [key, view] : m_visible)
            if (view)
                view->setShouldRasterize(true);
    }
    // If a reload or a new preparation is pending, the next layout pass tiles with fresh
    // attributes instead.
    if (m_loaded && !m_needsPrepare)
        tile();
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(IndexPath indexPath)
{
    prepareIfNeeded();
    return m_layout ? m_layout->layoutAttributesForItemAtIndexPath(indexPath) : std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point)
{
    prepareIfNeeded();
    return m_layout ? m_layout->indexPathForItemAtPoint(point) : std::nullopt;
}

// Finds the cell by identity among the views on show, so a pooled cell, or one on its way out of a
// batch, has no index path.
std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const
{
    for (const auto& [key, view] : m_visible)
        if (view.get() == &cell && std::get<0>(key) == static_cast<int>(CollectionElementCategory::Cell))
            return std::get<2>(key);
    return std::nullopt;
}

// Never makes a cell: an item that is not on show gives null.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath indexPath) const
{
    auto it = m_visible.find({ static_cast<int>(CollectionElementCategory::Cell), std::string(), indexPath });
    return it == m_visible.end() ? nullptr : std::dynamic_pointer_cast<CollectionViewCell>(it->second);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const
{
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (const auto& [key, view] : m_visible)
        if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view))
            cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    std::vector<IndexPath> paths;
    for (const auto& [key, view] : m_visible)
        if (std::get<0>(key) == static_cast<int>(CollectionElementCategory::Cell))
            paths.push_back(std::get<2>(key));
    return paths;
}

std::shared_ptr<CollectionReusableView> CollectionView::visibleDecorationView(
    const std::string& kind, IndexPath indexPath) const
{
    auto it
        = m_visible.find({ static_cast<int>(CollectionElementCategory::DecorationView), kind, indexPath });
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionReusableView>> CollectionView::visibleDecorationViews() const
{
    std::vector<std::shared_ptr<CollectionReusableView>> views;
    for (const auto& [key, view] : m_visible)
        if (std::get<0>(key) == static_cast<int>(CollectionElementCategory::DecorationView))
            views.push_back(view);
    return views;
}

// ---- Batch updates ----

void CollectionView::insertItems(const std::vector<IndexPath>& indexPaths)
{
    // Outside a batch the call wraps itself in one and comes back with the depth at 1, where it
    // only records. Insertions are numbered as in the new data.
    if (m_updateDepth == 0) {
        performBatchUpdates([&] { insertItems(indexPaths); });
        return;
    }
    m_pendingChanges.inserts.insert(indexPaths.begin(), indexPaths.end());
}

void CollectionView::deleteItems(const std::vector<IndexPath>& indexPaths)
{
    // Works like insertItems, but deletions are numbered as in the old data, whatever else the
    // batch contains.
    if (m_updateDepth == 0) {
        performBatchUpdates([&] { deleteItems(indexPaths); });
        return;
    }
    m_pendingChanges.deletes.insert(indexPaths.begin(), indexPaths.end());
}

std::optional<IndexPath> CollectionView::BatchChanges::newIndexPath(IndexPath old) const
{
    if (deletes.count(old))
        return std::nullopt;
    // The item keeps its place among the survivors of its section; inserted
    // rows are skipped over.
    int survivors = 0;
    for (int r = 0; r < old.row; ++r)
        survivors += !deletes.count({ old.section, r });
    int row = 0;
    // With row 1 deleted and row 0 inserted, old row 3 has two survivors before it. New row 0 is
    // skipped, rows 1 and 2 use up the survivors, and the item lands on row 3.
    for (;; ++row) {
        if (inserts.count({ old.section, row }))
            continue;
        if (survivors == 0)
            break;
        --survivors;
    }
    return IndexPath { old.section, row };
}

// The updates must change the data source as well as report the changes, because the counts are
// read right after them. If the two disagree, everything is reloaded without animation. Nested
// calls only add their changes and completion to the outermost one, which does the work.
void CollectionView::performBatchUpdates(
    const std::function<void()>& updates, std::function<void(bool finished)> completion)
{
    // Settles pending layout first, so the visible views, counts and places recorded below all
    // describe the state before the updates.
    layoutIfNeeded();
    prepareIfNeeded();
    auto oldCounts = m_itemCounts;
    auto oldPlaces = itemPlacesAroundVisibleRect();
    ++m_updateDepth;
    if (updates)
        updates();
    --m_updateDepth;
    // A batch inside another is part of it and finishes with it.
    if (completion)
        m_batchCompletions.push_back(std::move(completion));
    if (m_updateDepth > 0)
        return;
    // Both are emptied before any further calls out, so a batch started from one of those begins
    // with a clean record.
    auto changes = std::exchange(m_pendingChanges, {});
    auto completions = std::exchange(m_batchCompletions, {});
    readCounts();
    if (!m_layout || !countsAddUp(oldCounts, changes)) {
        reloadWithoutAnimation(std::move(completions));
        return;
    }
    // Runs before prepareLayout, while the layout can still be asked about the old index paths of
    // deleted items.
    auto leaving = moveVisibleViewsToNewIndexPaths(changes);
    m_layout->prepareLayout();
    setContentSize(m_layout->collectionViewContentSize());
    m_needsPrepare = false;
    auto inView = showArrivingElements(changes, newPlacesOf(oldPlaces, changes));
    animateToNewPlaces(inView, std::move(leaving), std::move(completions));
}

CollectionView::ItemPlaces CollectionView::itemPlacesAroundVisibleRect()
{
    // A screen around the visible part, so items that move into view start
    // from their old place.
    ItemPlaces places;
    if (!m_layout)
        return places;
    // The negative inset grows the rectangle by one height each way: at offset 1000 with height
    // 600 it covers 400 to 2200.
    Rect around = visibleRect().insetBy(0, -bounds().height());
    for (const auto& a : m_layout->layoutAttributesForElementsInRect(around))
        if (a.isCell())
            places[a.indexPath] = a;
    return places;
}

CollectionView::ItemPlaces CollectionView::newPlacesOf(
    const ItemPlaces& oldPlaces, const BatchChanges& changes)
{
    ItemPlaces byNewIndexPath;
    for (const auto& [old, a] : oldPlaces)
        if (auto now = changes.newIndexPath(old))
            byNewIndexPath[*now] = a;
    return byNewIndexPath;
}

// A section of 5 with two deletions and one insertion must now have 4. Changes outside a section's
// range are not counted, and a different number of sections fails outright.
bool CollectionView::countsAddUp(const std::vector<int>& oldCounts, const BatchChanges& changes) const
{
    // Each section's new count must be its old one less the deletions plus
    // the insertions that fall inside it.
    if (m_itemCounts.size() != oldCounts.size())
        return false;
    for (std::size_t s = 0; s < oldCounts.size(); ++s) {
        int section = static_cast<int>(s);
        int deleted = 0, inserted = 0;
        for (const auto& d : changes.deletes)
            deleted += d.section == section && d.row >= 0 && d.row < oldCounts[s];
        for (const auto& i : changes.inserts)
            inserted += i.section == section && i.row >= 0 && i.row < m_itemCounts[s];
        if (oldCounts[s] - deleted + inserted != m_itemCounts[s])
            return false;
    }
    return true;
}

void CollectionView::reloadWithoutAnimation(BatchCompletions completions)
{
    reloadData();
    layoutIfNeeded();
    if (completions.empty())
        return;
    // Runs the completions from an animation's completion, as the animated path does, but only
    // after the reloaded content is laid out.
    View::animate(
        0, [] {},
        [completions = std::move(completions)](bool finished) {
            for (const auto& completion : completions)
                completion(finished);
        });
}

CollectionView::LeavingViews CollectionView::moveVisibleViewsToNewIndexPaths(const BatchChanges& changes)
{
    LeavingViews leaving;
    // Built as a second map, because new index paths overlap old ones: deleting row 0 turns row 1
    // into row 0. Supplements and decorations keep their keys.
    std::map<Key, std::shared_ptr<CollectionReusableView>> kept;
    for (auto& [key, view] : m_visible) {
        if (std::get<0>(key) != static_cast<int>(CollectionElementCategory::Cell)) {
            kept[key] = view;
            continue;
        }
        IndexPath old = std::get<2>(key);
        if (auto now = changes.newIndexPath(old))
            kept[{ std::get<0>(key), std::string(), *now }] = view;
        else
            leaving.emplace_back(view, disappearingEnd(*view, old));
    }
    m_visible = std::move(kept);
    return leaving;
}

CollectionViewLayoutAttributes CollectionView::disappearingEnd(
    const CollectionReusableView& view, IndexPath old)
{
    // Where the view is now, with the layout's way out (by default a fade).
    auto final = m_layout->finalLayoutAttributesForDisappearingItem(old);
    CollectionViewLayoutAttributes end = final.value_or(CollectionViewLayoutAttributes::forCell(old));
    // The view leaves from where it stands, whatever frame the layout gave. With a transform, the
    // frame is rebuilt from centre and bounds, since applyLayoutAttributes takes the untransformed
    // box: centre (60, 45) and bounds 100 x 50 give (10, 20, 100, 50).
    end.frame = view.frame();
    if (!end.transform3D.isIdentity())
        end.frame = { view.center().x - view.bounds().width() / 2,
            view.center().y - view.bounds().height() / 2, view.bounds().width(), view.bounds().height() };
    if (!final)
        end.alpha = 0;
    return end;
}

// Makes views for elements that are newly in the visible rectangle and sets each at its starting
// point. Supplements, decorations and items with no known earlier place start at their final one.
// Returns the new attributes of everything in view, which serve as the animation's targets.
std::map<CollectionView::Key, CollectionViewLayoutAttributes> CollectionView::showArrivingElements(
    const BatchChanges& changes, const ItemPlaces& movedFrom)
{
    std::map<Key, CollectionViewLayoutAttributes> inView;
    for (const auto& a : m_layout->layoutAttributesForElementsInRect(visibleRect()))
        inView[keyOf(a)] = a;
    for (const auto& entry : inView) {
        const CollectionViewLayoutAttributes& a = entry.second;
        if (m_visible.count(entry.first))
            continue;
        auto view = makeView(a);
        if (!view)
            continue;
        m_visible[entry.first] = view;
        // An item moved into view starts where it was; an inserted one where
        // the layout says it appears.
        std::optional<CollectionViewLayoutAttributes> start;
        if (a.isCell()) {
            if (changes.inserts.count(a.indexPath))
                start = m_layout->initialLayoutAttributesForAppearingItem(a.indexPath);
            else if (auto from = movedFrom.find(a.indexPath); from != movedFrom.end())
                start = from->second;
        }
        View::performWithoutAnimation([&, &a = a] { applyAttributes(*view, start.value_or(a)); });
    }
    return inView;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::updateTarget(
    const Key& key, const std::map<Key, CollectionViewLayoutAttributes>& inView)
{
    if (auto it = inView.find(key); it != inView.end())
        return it->second;
    // Out of view after the batch: an item still goes to its new place and a
    // decoration on its way out; the next tile takes them away.
    if (std::get<0>(key) == static_cast<int>(CollectionElementCategory::Cell))
        return m_layout->layoutAttributesForItemAtIndexPath(std::get<2>(key));
    if (std::get<0>(key) == static_cast<int>(CollectionElementCategory::DecorationView))
        return m_layout->finalLayoutAttributesForDisappearingDecorationElement(
            std::get<1>(key), std::get<2>(key));
    // A supplement out of view has no target and stays where it is until tiled away.
    return std::nullopt;
}

void CollectionView::animateToNewPlaces(const std::map<Key, CollectionViewLayoutAttributes>& inView,
    LeavingViews leaving, BatchCompletions completions)
{
    // Set before animating, so layout passes in the meantime do not tile and take away views still
    // moving out of sight.
    m_animatingUpdate = true;
    orderByZIndex();
    for (const auto& leaver : leaving)
        bringSubviewToFront(leaver.first.get());
    // The view may be gone before the animation ends; the completions still run in that case.
    auto self = View::weakOf(*this);
    View::animate(
        kUpdateAnimationDuration,
        [&] {
            for (auto& [key, view] : m_visible)
                if (auto target = updateTarget(key, inView))
                    applyAttributes(*view, *target);
            // Bypasses applyAttributes, since a leaver's old index path may now belong to another
            // item whose record would be overwritten.
            for (auto& [view, end] : leaving)
                view->applyLayoutAttributes(end);
        },
        [self, leaving, completions = std::move(completions)](bool finished) {
            if (auto view = self.lock())
                view->finishUpdateAnimation(leaving);
            for (const auto& completion : completions)
                completion(finished);
        });
}

void CollectionView::finishUpdateAnimation(const LeavingViews& leaving)
{
    m_animatingUpdate = false;
    for (const auto& leaver : leaving) {
        const auto& view = leaver.first;
        // Undoes the way out, so the view does not come from the pool faded or transformed.
        View::performWithoutAnimation([&view] {
            view->setAlpha(1);
            view->setTransform(AffineTransform::identity());
        });
        recycle({}, view);
    }
    // With the flag cleared, this removes items whose new place is out of view and adds what
    // scrolling or layout has since called for.
    tile();
}

// ---- Touches ----

void CollectionView::touchesBegan(const Touches& touches)
{
    m_touchedItem.reset();
    // Several fingers, or a touch while the view scrolls on its own, pick no item, so the end of
    // that touch selects nothing.
    if (touches.size() != 1 || isScrollingByItself())
        return;
    Point p = touches.front()->locationIn(this);
    m_touchedItem = indexPathForItemAtPoint(p);
    if (m_touchedItem)
        if (auto cell = cellForItem(*m_touchedItem))
            cell->setHighlighted(true);
}

void CollectionView::touchesEnded(const Touches& touches)
{
    // Kept locally and cleared first, so delegate calls below find no touch in progress.
    auto item = m_touchedItem;
    m_touchedItem.reset();
    if (!item)
        return;
    // The cell may have scrolled away since the touch began; recycle has then already cleared its
    // highlight.
    if (auto cell = cellForItem(*item))
        cell->setHighlighted(false);
    // Selection needs the finger to lift over the item it went down on; a gap between items gives
    // no index path and so does not match.
    if (touches.empty() || indexPathForItemAtPoint(touches.front()->locationIn(this)) != item)
        return;
    auto d = delegate();
    if (d && d->shouldSelectItem(*this, *item))
        d->didSelectItem(*this, *item);
}

void CollectionView::touchesCancelled(const Touches& touches)
{
    (void)touches;
    // Drops the highlight without asking the delegate, so a cancelled touch selects nothing.
    if (m_touchedItem)
        if (auto cell = cellForItem(*m_touchedItem))
            cell->setHighlighted(false);
    m_touchedItem.reset();
}

} // namespace ui
