/*
 * Works out frames for a collection view's elements and answers queries about them. The base
 * layout supplies overridable defaults for hit testing, update animations and decoration views.
 * The flow layout computes every frame in one prepareLayout pass, from the collection view's
 * counts and bounds, and stores the results; later queries only search those stored lists. So
 * prepareLayout has to run again after counts, bounds or spacing change, and invalidateLayout
 * flags the view for that.
 */
#include "platform/ui/CollectionViewLayout.h"

#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>

namespace ui {

CollectionViewLayoutAttributes CollectionViewLayoutAttributes::forCell(IndexPath indexPath)
{
    CollectionViewLayoutAttributes a;
    a.indexPath = indexPath;
    return a;
}

namespace {

    CollectionViewLayoutAttributes forView(
        CollectionElementCategory category, const std::string& kind, IndexPath indexPath)
    {
        CollectionViewLayoutAttributes a;
        a.category = category;
        a.elementKind = kind;
        a.indexPath = indexPath;
        return a;
    }

} // namespace

CollectionViewLayoutAttributes CollectionViewLayoutAttributes::forSupplementaryView(
    const std::string& kind, IndexPath indexPath)
{
    return forView(CollectionElementCategory::SupplementaryView, kind, indexPath);
}

CollectionViewLayoutAttributes CollectionViewLayoutAttributes::forDecorationView(
    const std::string& kind, IndexPath indexPath)
{
    return forView(CollectionElementCategory::DecorationView, kind, indexPath);
}

std::optional<CollectionViewLayout::Attributes> CollectionViewLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, IndexPath indexPath)
{
    (void)kind, (void)indexPath;
    return std::nullopt;
}

std::optional<CollectionViewLayout::Attributes> CollectionViewLayout::layoutAttributesForDecorationView(
    const std::string& kind, IndexPath indexPath)
{
    (void)kind, (void)indexPath;
    return std::nullopt;
}

std::optional<IndexPath> CollectionViewLayout::indexPathForItemAtPoint(Point point)
{
    // The square reaches half a unit past the point on each side, so (30, 40) asks for x 29.5 to
    // 30.5 and may return a neighbour. The frame test settles it; where frames overlap, the first
    // in the layout's order wins.
    for (const auto& a : layoutAttributesForElementsInRect({ point.x - 0.5, point.y - 0.5, 1, 1 }))
        if (a.isCell() && !a.hidden && a.frame.contains(point))
            return a.indexPath;
    return std::nullopt;
}

std::optional<CollectionViewLayout::Attributes> CollectionViewLayout::initialLayoutAttributesForAppearingItem(
    IndexPath indexPath)
{
    // This is a copy, so clearing alpha leaves the layout's stored attributes alone. An item the
    // layout doesn't know stays nothing.
    auto a = layoutAttributesForItemAtIndexPath(indexPath);
    if (a)
        a->alpha = 0;
    return a;
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewLayout::finalLayoutAttributesForDisappearingItem(IndexPath indexPath)
{
    auto a = layoutAttributesForItemAtIndexPath(indexPath);
    if (a)
        a->alpha = 0;
    return a;
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewLayout::finalLayoutAttributesForDisappearingDecorationElement(
    const std::string& kind, IndexPath indexPath)
{
    // Unlike items, a decoration gets no alpha change here; a layout that wants it to fade
    // overrides this.
    return layoutAttributesForDecorationView(kind, indexPath);
}

void CollectionViewLayout::invalidateLayout()
{
    // Only flags are set, so several calls before the next pass cost one prepare. Without a
    // collection view there is nothing to flag.
    if (m_collectionView)
        m_collectionView->setNeedsLayout(), m_collectionView->m_needsPrepare = true;
}

void CollectionViewLayout::registerDecorationView(const std::string& kind, DecorationFactory factory)
{
    // Registering a kind again replaces its earlier factory.
    m_decorations[kind] = std::move(factory);
}

std::shared_ptr<CollectionReusableView> CollectionViewLayout::makeDecorationView(
    const std::string& kind) const
{
    auto it = m_decorations.find(kind);
    // An unregistered kind and an empty factory both give null; calling an empty std::function
    // would throw.
    return it == m_decorations.end() || !it->second ? nullptr : it->second();
}

void CollectionViewLayout::setCollectionView(CollectionView* collectionView)
{
    // Giving the same view again must not run the hook, which stands for a real change.
    if (m_collectionView == collectionView)
        return;
    m_collectionView = collectionView;
    collectionViewDidChange();
}

// ---- Flow layout ----

int CollectionViewFlowLayout::itemsPerLine() const
{
    auto* view = collectionView();
    if (!view)
        return 1;
    bool vertical = scrollDirection == CollectionViewScrollDirection::Vertical;
    double across = vertical ? view->bounds().width() - sectionInset.left - sectionInset.right
                             : view->bounds().height() - sectionInset.top - sectionInset.bottom;
    double item = vertical ? itemSize.width : itemSize.height;
    // A line of n items has only n - 1 gaps, so one extra gap is added to the width before
    // dividing. With 320 across, items of 50 and gaps of 10, 330 / 60 floors to 5.
    int n
        = static_cast<int>(std::floor((across + minimumInteritemSpacing) / (item + minimumInteritemSpacing)));
    // An item wider than the view still gets a line of its own, and prepareLayout can divide by
    // the result.
    return std::max(1, n);
}

double CollectionViewFlowLayout::lineItemSpacing() const
{
    auto* view = collectionView();
    int n = itemsPerLine();
    // A single item has no gap to widen, and n - 1 below would be zero.
    if (!view || n < 2)
        return minimumInteritemSpacing;
    bool vertical = scrollDirection == CollectionViewScrollDirection::Vertical;
    double across = vertical ? view->bounds().width() - sectionInset.left - sectionInset.right
                             : view->bounds().height() - sectionInset.top - sectionInset.bottom;
    double item = vertical ? itemSize.width : itemSize.height;
    // With 320 across and five items of 50, the 70 left over makes four gaps of 17.5, so a full
    // line reaches both insets. A partly filled last line uses the same gap and stays aligned to
    // the columns.
    return std::max(minimumInteritemSpacing, (across - n * item) / (n - 1));
}

void CollectionViewFlowLayout::prepareLayout()
{
    m_items.clear();
    m_supplements.clear();
    auto* view = collectionView();
    if (!view) {
        // Without a view there are no counts or bounds, so the layout becomes empty instead of
        // keeping old frames.
        m_contentSize = {};
        return;
    }
    bool vertical = scrollDirection == CollectionViewScrollDirection::Vertical;
    int perLine = itemsPerLine();
    double spacing = lineItemSpacing();
    // Along: the scrolling direction; across: the other one.
    double along = 0;
    // The number of sections comes from the counts the collection view holds, so those must be
    // current before this runs. `along` carries the running edge from one section to the next.
    for (int section = 0; section < view->numberOfSections(); ++section) {
        double header = vertical ? headerReferenceSize.height : headerReferenceSize.width;
        if (header > 0) {
            // Headers and footers span the full bounds, ignoring the section insets, and use item
            // 0 of their section as index path.
            auto a = Attributes::forSupplementaryView(kSectionHeaderKind, { section, 0 });
            a.frame = vertical ? Rect { 0, along, view->bounds().width(), header }
                               : Rect { along, 0, header, view->bounds().height() };
            m_supplements.push_back(a);
        }
        along += header + (vertical ? sectionInset.top : sectionInset.left);
        int count = view->numberOfItems(section);
        // Rounds up: 12 items at 5 per line give 16 / 5 = 3 lines, and no items give none.
        int lines = (count + perLine - 1) / perLine;
        double itemAlong = vertical ? itemSize.height : itemSize.width;
        double itemAcross = vertical ? itemSize.width : itemSize.height;
        double start = vertical ? sectionInset.left : sectionInset.top;
        for (int item = 0; item < count; ++item) {
            int line = item / perLine, column = item % perLine;
            double a0 = along + line * (itemAlong + minimumLineSpacing);
            double c0 = start + column * (itemAcross + spacing);
            auto a = Attributes::forCell({ section, item });
            a.frame = vertical ? Rect { c0, a0, itemSize.width, itemSize.height }
                               : Rect { a0, c0, itemSize.width, itemSize.height };
            m_items.push_back(a);
        }
        // Spacing lies only between lines: three lines of 50 take 150 + 20. Without the check an
        // empty section would add minus one spacing and pull later sections back.
        if (lines > 0)
            along += lines * itemAlong + (lines - 1) * minimumLineSpacing;
        along += vertical ? sectionInset.bottom : sectionInset.right;
        double footer = vertical ? footerReferenceSize.height : footerReferenceSize.width;
        if (footer > 0) {
            auto a = Attributes::forSupplementaryView(kSectionFooterKind, { section, 0 });
            a.frame = vertical ? Rect { 0, along, view->bounds().width(), footer }
                               : Rect { along, 0, footer, view->bounds().height() };
            m_supplements.push_back(a);
        }
        along += footer;
    }
    m_contentSize
        = vertical ? Size { view->bounds().width(), along } : Size { along, view->bounds().height() };
}

std::vector<CollectionViewLayout::Attributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const Rect& rect)
{
    // Tests every stored frame, so the cost grows with the whole content, not with the rectangle.
    std::vector<Attributes> result;
    for (const auto& a : m_items)
        if (a.frame.intersects(rect))
            result.push_back(a);
    for (const auto& a : m_supplements)
        if (a.frame.intersects(rect))
            result.push_back(a);
    return result;
}

std::optional<CollectionViewLayout::Attributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    IndexPath indexPath)
{
    // Answers from the last prepareLayout; the inherited appearing and disappearing defaults start
    // from this result.
    for (const auto& a : m_items)
        if (a.indexPath == indexPath)
            return a;
    return std::nullopt;
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewFlowLayout::layoutAttributesForSupplementaryView(const std::string& kind, IndexPath indexPath)
{
    for (const auto& a : m_supplements)
        if (a.elementKind == kind && a.indexPath == indexPath)
            return a;
    return std::nullopt;
}

} // namespace ui
