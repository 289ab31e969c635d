// CollectionViewLayout places the elements of a collection view: cells,
// supplementary views (section headers and footers) and decoration views that
// the layout adds on its own. A collection view asks its layout for the
// elements in the visible rectangle after `prepareLayout`; the layout keeps
// the collection view weakly and recomputes after `invalidateLayout`.
// CollectionViewFlowLayout lines items up in rows (or columns) per section.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class CollectionView;
class CollectionReusableView;

enum class CollectionElementCategory { Cell, SupplementaryView, DecorationView };

// Where and how one element is shown. `indexPath.row` is the item.
struct CollectionViewLayoutAttributes {
    CollectionElementCategory category = CollectionElementCategory::Cell;
    std::string elementKind; // empty for cells
    IndexPath indexPath;
    Rect frame;
    double alpha = 1;
    Transform3D transform3D;
    int zIndex = 0;
    bool hidden = false;

    static CollectionViewLayoutAttributes forCell(IndexPath indexPath);
    static CollectionViewLayoutAttributes forSupplementaryView(const std::string& kind, IndexPath indexPath);
    static CollectionViewLayoutAttributes forDecorationView(const std::string& kind, IndexPath indexPath);
    bool isCell() const { return category == CollectionElementCategory::Cell; }
};

class CollectionViewLayout {
public:
    using Attributes = CollectionViewLayoutAttributes;
    using DecorationFactory = std::function<std::shared_ptr<CollectionReusableView>()>;

    virtual ~CollectionViewLayout() = default;

    CollectionView* collectionView() const { return m_collectionView; }

    virtual void prepareLayout() { }
    virtual Size collectionViewContentSize() const = 0;
    virtual std::vector<Attributes> layoutAttributesForElementsInRect(const Rect& rect) = 0;
    virtual std::optional<Attributes> layoutAttributesForItemAtIndexPath(IndexPath indexPath) = 0;
    virtual std::optional<Attributes> layoutAttributesForSupplementaryView(
        const std::string& kind, IndexPath indexPath);
    virtual std::optional<Attributes> layoutAttributesForDecorationView(
        const std::string& kind, IndexPath indexPath);
    // The shown item under a point, from the elements of a 1 x 1 rectangle
    // around it. A layout that keeps what its passes laid out tells this
    // query apart from a pass by overriding it.
    virtual std::optional<IndexPath> indexPathForItemAtPoint(Point point);

    // Animated changes: where an inserted item starts and a deleted one ends.
    // By default its own place, so it fades in or out only by alpha.
    virtual std::optional<Attributes> initialLayoutAttributesForAppearingItem(IndexPath indexPath);
    virtual std::optional<Attributes> finalLayoutAttributesForDisappearingItem(IndexPath indexPath);
    virtual std::optional<Attributes> finalLayoutAttributesForDisappearingDecorationElement(
        const std::string& kind, IndexPath indexPath);

    // The next layout pass prepares the layout again.
    void invalidateLayout();

    // The view class shown for a decoration kind.
    void registerDecorationView(const std::string& kind, DecorationFactory factory);
    std::shared_ptr<CollectionReusableView> makeDecorationView(const std::string& kind) const;

protected:
    // Called when the layout is given to a collection view or taken from it
    // (`collectionView()` already answers the new one).
    virtual void collectionViewDidChange() { }

private:
    friend class CollectionView;
    void setCollectionView(CollectionView* collectionView);

    CollectionView* m_collectionView = nullptr; // the collection view owns its layout
    std::map<std::string, DecorationFactory> m_decorations;
};

enum class CollectionViewScrollDirection { Vertical, Horizontal };

class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    static constexpr const char* kSectionHeaderKind = "UICollectionElementKindSectionHeader";
    static constexpr const char* kSectionFooterKind = "UICollectionElementKindSectionFooter";

    Size itemSize { 50, 50 };
    EdgeInsets sectionInset;
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
    Size headerReferenceSize;
    Size footerReferenceSize;
    CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::Vertical;

    void prepareLayout() override;
    Size collectionViewContentSize() const override { return m_contentSize; }
    std::vector<Attributes> layoutAttributesForElementsInRect(const Rect& rect) override;
    std::optional<Attributes> layoutAttributesForItemAtIndexPath(IndexPath indexPath) override;
    std::optional<Attributes> layoutAttributesForSupplementaryView(
        const std::string& kind, IndexPath indexPath) override;

    // Items per line across the scrolling direction, at least one.
    int itemsPerLine() const;
    // The spacing between items of a line: what is left over spread evenly.
    double lineItemSpacing() const;

private:
    std::vector<Attributes> m_items;
    std::vector<Attributes> m_supplements;
    Size m_contentSize;
};

} // namespace ui
