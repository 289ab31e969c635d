// BookShelfViewLayout is the shelf grid's layout: a vertical flow layout
// that puts a wooden board (a decoration view) under every row of books,
// always at least three rows, lets books fade and grow in when they appear
// and shrink away when they disappear, and reports a long press as the start
// of editing. Item size, insets and spacings are the grid's to set.
#pragma once

#include "shelf/DragMergeFlowLayout.h"

#include <map>

class BookShelfViewLayout;

class BookShelfViewLayoutDelegate : public DragMergeLayoutDelegate {
public:
    // The size of a shelf row; every delegate answers it.
    virtual ui::Size referenceSizeForDecorationViewForRow(
        ui::CollectionView&, BookShelfViewLayout&, int row, int section)
        = 0;
    // Offset of a shelf row; nothing for a delegate that does not say.
    virtual std::optional<ui::Point> decorationViewAdjustmentForRow(
        ui::CollectionView&, BookShelfViewLayout&, int row, int section)
    {
        (void)row, (void)section;
        return std::nullopt;
    }
};

class BookShelfViewLayout : public DragMergeFlowLayout {
public:
    static constexpr const char* kDecorationViewKind = "BookShelfLayoutDecorationViewKind";
    static constexpr int kMinimumRows = 3;

    BookShelfViewLayout();

    // The collection view's delegate as a shelf-layout delegate.
    std::shared_ptr<BookShelfViewLayoutDelegate> shelfDelegate() const;

    const std::map<ui::IndexPath, ui::Rect>& bookShelfRectanges() const { return m_rows; }
    ui::Size bookShelfContentSize() const { return m_contentSize; }
    double appearingItemAlpha = 0;
    ui::Transform3D appearingItemTransform3D = ui::Transform3D::scale(0.8, 0.8, 1);

    void prepareLayout() override;
    ui::Size collectionViewContentSize() const override { return m_contentSize; }
    std::vector<Attributes> layoutAttributesForElementsInRect(const ui::Rect& rect) override;
    std::optional<Attributes> layoutAttributesForDecorationView(
        const std::string& kind, ui::IndexPath indexPath) override;
    ui::Rect decorationFrameAtIndexPath(ui::IndexPath indexPath);

    std::optional<Attributes> initialLayoutAttributesForAppearingItem(ui::IndexPath indexPath) override;
    std::optional<Attributes> finalLayoutAttributesForDisappearingItem(ui::IndexPath indexPath) override;
    std::optional<Attributes> finalLayoutAttributesForDisappearingDecorationElement(
        const std::string& kind, ui::IndexPath indexPath) override;

private:
    // The rows of every section; `rowsUpTo` fixes the row count of each section instead.
    std::map<ui::IndexPath, ui::Rect> computeRows(std::optional<int> rowsUpTo, double* height);

    std::map<ui::IndexPath, ui::Rect> m_rows;
    ui::Size m_contentSize;
};
