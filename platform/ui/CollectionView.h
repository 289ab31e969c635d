// CollectionView shows items in sections on a scroll view, placed by a layout
// object: only the elements in the visible rectangle have views, taken from
// the data source (cells, supplementary views) or the layout (decorations) and
// handed back for reuse by identifier when they scroll out. Batch updates
// insert and delete items and animate every element from its old place to its
// new one, appearing and disappearing items from and to what the layout says.
// A tap on a cell selects its item; long presses are left to recognisers the
// layout or the owner adds.
#pragma once

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ui {

class CollectionView;

// A view the collection view places and reuses.
class CollectionReusableView : public View {
public:
    using View::View;
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    virtual void prepareForReuse() { }
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);

private:
    friend class CollectionView;
    std::string m_reuseIdentifier;
};

// A cell draws into its content view, which fills it.
class CollectionViewCell : public CollectionReusableView {
public:
    CollectionViewCell();
    explicit CollectionViewCell(const Rect& frame);
    // Builds the content view; call once the cell has its shared pointer.
    std::shared_ptr<View> contentView();
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    void layoutSubviews() override;
    void prepareForReuse() override;

private:
    std::shared_ptr<View> m_contentView;
    bool m_highlighted = false;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath indexPath) = 0;
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(
        CollectionView&, const std::string& kind, IndexPath indexPath)
    {
        (void)kind, (void)indexPath;
        return nullptr;
    }
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldSelectItem(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItem(CollectionView&, IndexPath) { }
};

class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    static constexpr double kUpdateAnimationDuration = 0.3;

    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    std::shared_ptr<CollectionViewLayout> collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    std::shared_ptr<CollectionViewDelegate> delegate() const { return m_delegate.lock(); }

    // A view shown behind the content, filling the collection view and not scrolling.
    std::shared_ptr<View> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);

    // Reuse.
    void registerCell(const std::string& identifier, CellFactory factory);
    void registerSupplementaryView(
        const std::string& kind, const std::string& identifier, SupplementaryFactory factory);
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(
        const std::string& identifier, IndexPath indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(
        const std::string& kind, const std::string& identifier, IndexPath indexPath);

    // Data.
    void reloadData();
    void reloadItems(const std::vector<IndexPath>& indexPaths);
    int numberOfSections() const { return static_cast<int>(m_itemCounts.size()); }
    int numberOfItems(int section) const;
    // Inserts and deletes inside `updates` share one animation; `completion`
    // gets whether the animation ran to its end. A batch whose counts do not
    // add up (the data source's new counts against the old ones less the
    // deletions plus the insertions) is reloaded without animation.
    void performBatchUpdates(
        const std::function<void()>& updates, std::function<void(bool finished)> completion = nullptr);
    void insertItems(const std::vector<IndexPath>& indexPaths);
    void deleteItems(const std::vector<IndexPath>& indexPaths);

    // Geometry, in content coordinates.
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::shared_ptr<CollectionViewCell> cellForItem(IndexPath indexPath) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    // Decorations on screen, by kind and index path.
    std::shared_ptr<CollectionReusableView> visibleDecorationView(
        const std::string& kind, IndexPath indexPath) const;
    std::vector<std::shared_ptr<CollectionReusableView>> visibleDecorationViews() const;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath indexPath);

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

protected:
    void contentOffsetDidChange() override;

private:
    friend class CollectionViewLayout;
    // An element's identity: category, kind and index path.
    using Key = std::tuple<int, std::string, IndexPath>;
    static Key keyOf(const CollectionViewLayoutAttributes& attributes);

    void prepareIfNeeded();
    void readCounts();
    void tile();
    std::shared_ptr<CollectionReusableView> makeView(const CollectionViewLayoutAttributes& attributes);
    void recycle(const Key& key, const std::shared_ptr<CollectionReusableView>& view);
    void applyAttributes(CollectionReusableView& view, const CollectionViewLayoutAttributes& attributes);
    bool isApplied(const CollectionViewLayoutAttributes& attributes) const;
    void applyWhileCreating(CollectionReusableView* view);
    void orderByZIndex();
    Rect visibleRect() const;

    std::shared_ptr<CollectionViewLayout> m_layout;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_delegate;
    std::shared_ptr<View> m_backgroundView;
    bool m_needsPrepare = true;
    bool m_loaded = false;
    bool m_itemsKeepBitmaps = false; // from the first move on
    std::vector<int> m_itemCounts;

    std::map<std::string, CellFactory> m_cellFactories;
    std::map<std::pair<std::string, std::string>, SupplementaryFactory> m_supplementFactories;
    // Waiting views by identifier ("decoration:<kind>" for decorations).
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> m_reusable;
    std::map<Key, std::shared_ptr<CollectionReusableView>> m_visible;
    std::map<Key, int> m_zIndex;
    // What each view on screen was last given, so a pass changes only what moved.
    std::map<Key, CollectionViewLayoutAttributes> m_applied;
    // The element being made: dequeuing gives a view its attributes before
    // the data source configures it, so what the data source sets (a hidden
    // cell) stands.
    const CollectionViewLayoutAttributes* m_creating = nullptr;
    bool m_appliedWhileCreating = false;

    // Batch updates.
    struct BatchChanges {
        std::set<IndexPath> deletes; // old index paths
        std::set<IndexPath> inserts; // new index paths
        // Where an old item is after the batch; nothing when it was deleted.
        std::optional<IndexPath> newIndexPath(IndexPath old) const;
    };
    using ItemPlaces = std::map<IndexPath, CollectionViewLayoutAttributes>;
    // Views of deleted items, with the attributes they animate to.
    using LeavingViews
        = std::vector<std::pair<std::shared_ptr<CollectionReusableView>, CollectionViewLayoutAttributes>>;
    using BatchCompletions = std::vector<std::function<void(bool finished)>>;

    ItemPlaces itemPlacesAroundVisibleRect();
    static ItemPlaces newPlacesOf(const ItemPlaces& oldPlaces, const BatchChanges& changes);
    bool countsAddUp(const std::vector<int>& oldCounts, const BatchChanges& changes) const;
    void reloadWithoutAnimation(BatchCompletions completions);
    LeavingViews moveVisibleViewsToNewIndexPaths(const BatchChanges& changes);
    CollectionViewLayoutAttributes disappearingEnd(const CollectionReusableView& view, IndexPath old);
    std::map<Key, CollectionViewLayoutAttributes> showArrivingElements(
        const BatchChanges& changes, const ItemPlaces& movedFrom);
    std::optional<CollectionViewLayoutAttributes> updateTarget(
        const Key& key, const std::map<Key, CollectionViewLayoutAttributes>& inView);
    void animateToNewPlaces(const std::map<Key, CollectionViewLayoutAttributes>& inView, LeavingViews leaving,
        BatchCompletions completions);
    void finishUpdateAnimation(const LeavingViews& leaving);

    int m_updateDepth = 0;
    BatchChanges m_pendingChanges;
    BatchCompletions m_batchCompletions;
    bool m_animatingUpdate = false;

    std::optional<IndexPath> m_touchedItem;
};

} // namespace ui
