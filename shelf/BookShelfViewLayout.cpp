/*
 * Lays out a shelf row under each line of books and serves those rows beside the item attributes
 * inherited from the flow layout. prepareLayout measures the rows into m_rows, keyed by section
 * and row, and derives m_contentSize from the same pass; rectangle queries and decoration lookups
 * then read that cache. An index path outside the cache is measured separately and comes back
 * hidden. The appear and disappear methods only adjust ordinary attributes for the animations.
 */
#include "shelf/BookShelfViewLayout.h"

#include "platform/ui/Screen.h"

#include <cmath>

BookShelfViewLayout::BookShelfViewLayout() = default;

std::shared_ptr<BookShelfViewLayoutDelegate> BookShelfViewLayout::shelfDelegate() const
{
    auto* view = collectionView();
    return view ? std::dynamic_pointer_cast<BookShelfViewLayoutDelegate>(view->delegate()) : nullptr;
}

std::map<ui::IndexPath, ui::Rect> BookShelfViewLayout::computeRows(
    std::optional<int> rowsUpTo, double* height)
{
    std::map<ui::IndexPath, ui::Rect> rows;
    auto* view = collectionView();
    if (!view)
        return rows;
    double W = ui::Screen::main().bounds().width();
    auto d = shelfDelegate();
    double L = sectionInset.left, R = sectionInset.right, T = sectionInset.top, B = sectionInset.bottom;
    // A line of n items has n - 1 gaps, hence the extra spacing in the numerator: 300 points
    // between the insets, items of 90 and gaps of 10 give 310 / 100, so 3 columns.
    int columns = static_cast<int>(
        std::floor((W - (L + R) + minimumInteritemSpacing) / (itemSize.width + minimumInteritemSpacing)));
    double y = 0;
    for (int s = 0; s < view->numberOfSections(); ++s) {
        y += headerReferenceSize.height + T;
        // Seven items in 3 columns make 3 rows and ten make 4, while an empty section still gets
        // kMinimumRows. The inner max avoids dividing by zero when an item is wider than the
        // space.
        int count = rowsUpTo
            ? *rowsUpTo + 1
            : std::max(static_cast<int>(
                           std::ceil(static_cast<double>(view->numberOfItems(s)) / std::max(1, columns))),
                kMinimumRows);
        for (int r = 0; r < count; ++r) {
            // Adding the height first puts the row's origin at the bottom edge of its items: with
            // no header, a top inset of 10, height 100 and spacing 20, rows start at 110, 230 and
            // 350.
            y += itemSize.height;
            ui::Point adjustment;
            ui::Size size;
            if (d) {
                adjustment = d->decorationViewAdjustmentForRow(*view, *this, r, s).value_or(ui::Point {});
                size = d->referenceSizeForDecorationViewForRow(*view, *this, r, s);
            }
            rows[{ s, r }] = { adjustment.x, y + adjustment.y, size.width, size.height };
            if (r < count - 1)
                y += minimumLineSpacing;
        }
        y += B + footerReferenceSize.height;
    }
    if (height)
        *height = y;
    return rows;
}

void BookShelfViewLayout::prepareLayout()
{
    CollectionViewFlowLayout::prepareLayout();
    if (scrollDirection != ui::CollectionViewScrollDirection::Vertical) {
        m_rows.clear();
        return;
    }
    double y = 0;
    m_rows = computeRows(std::nullopt, &y);
    double W = ui::Screen::main().bounds().width(), H = ui::Screen::main().bounds().height();
    // At least as high as the screen: with H at 568, rows ending at 400 give 568 and rows ending
    // at 600 give 664.
    m_contentSize = { W, y > H - 64 ? y + 64 : H };
}

std::vector<BookShelfViewLayout::Attributes> BookShelfViewLayout::layoutAttributesForElementsInRect(
    const ui::Rect& rect)
{
    auto attributes = DragMergeFlowLayout::layoutAttributesForElementsInRect(rect);
    for (const auto& [indexPath, frame] : m_rows)
        if (frame.intersects(rect))
            if (auto a = layoutAttributesForDecorationView(kDecorationViewKind, indexPath))
                attributes.push_back(*a);
    return attributes;
}

std::optional<BookShelfViewLayout::Attributes> BookShelfViewLayout::layoutAttributesForDecorationView(
    const std::string& kind, ui::IndexPath indexPath)
{
    auto a = Attributes::forDecorationView(kind, indexPath);
    if (auto it = m_rows.find(indexPath); it != m_rows.end()) {
        a.frame = it->second;
    } else {
        a.alpha = 0;
        a.hidden = true;
        a.frame = decorationFrameAtIndexPath(indexPath);
    }
    a.zIndex = -1;
    return a;
}

ui::Rect BookShelfViewLayout::decorationFrameAtIndexPath(ui::IndexPath indexPath)
{
    // Row 5 makes computeRows lay out six rows in every section, so the path is found whenever its
    // section exists.
    auto rows = computeRows(indexPath.row, nullptr);
    auto it = rows.find(indexPath);
    return it == rows.end() ? ui::Rect {} : it->second;
}

std::optional<BookShelfViewLayout::Attributes> BookShelfViewLayout::initialLayoutAttributesForAppearingItem(
    ui::IndexPath indexPath)
{
    auto a = DragMergeFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (!a)
        return a;
    a->zIndex = -1;
    a->transform3D = appearingItemTransform3D;
    a->alpha = appearingItemAlpha;
    return a;
}

std::optional<BookShelfViewLayout::Attributes> BookShelfViewLayout::finalLayoutAttributesForDisappearingItem(
    ui::IndexPath indexPath)
{
    auto a = DragMergeFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    // An item the layout no longer knows still needs attributes to shrink away with.
    if (!a)
        a = Attributes::forCell(indexPath);
    a->alpha = 0;
    a->transform3D = ui::Transform3D::scale(0.1, 0.1, 1);
    return a;
}

std::optional<BookShelfViewLayout::Attributes>
BookShelfViewLayout::finalLayoutAttributesForDisappearingDecorationElement(
    const std::string& kind, ui::IndexPath indexPath)
{
    auto a = layoutAttributesForDecorationView(kind, indexPath);
    if (a) {
        a->zIndex = -1;
        // Overrides the zero alpha given to a path outside m_rows.
        a->alpha = 1;
    }
    return a;
}
