// DragMergeFlowLayout is a flow layout with a long-press and a pan
// recogniser on its collection view, the frames of the elements it laid out
// last, and an engine that moves one item through the grid by the position of
// a floating view: hovering an item covers it with a framed picture of itself
// (the merge view), a gap between items moves the selected item there, and a
// display link scrolls at a fixed speed taking the floating view along. The
// shelf never starts the engine: the pan does nothing and nothing makes the
// first floating view, so books are not dragged.
#pragma once

#include "platform/foundation/Observation.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GestureRecognizer.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {
class LongPressGestureRecognizer;
class PanGestureRecognizer;
} // namespace ui

class DragMergeFlowLayout;

// Optional answers: nothing means the data source does not implement it.
class DragMergeLayoutDataSource : public ui::CollectionViewDataSource {
public:
    virtual void willMoveToIndexPath(ui::CollectionView&, ui::IndexPath from, ui::IndexPath to)
    {
        (void)from, (void)to;
    }
    virtual void didMoveToIndexPath(ui::CollectionView&, ui::IndexPath from, ui::IndexPath to)
    {
        (void)from, (void)to;
    }
    virtual std::optional<bool> canMoveItemAtIndexPath(ui::CollectionView&, ui::IndexPath)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> canMoveToIndexPath(ui::CollectionView&, ui::IndexPath from, ui::IndexPath to)
    {
        (void)from, (void)to;
        return std::nullopt;
    }
    virtual std::optional<bool> mergeToIndexPath(ui::CollectionView&, ui::IndexPath from, ui::IndexPath to)
    {
        (void)from, (void)to;
        return std::nullopt;
    }
};

class DragMergeLayoutDelegate : public ui::CollectionViewDelegate {
public:
    // A long press began over `indexPath` (nothing between items).
    virtual void didBeginEditItemAtIndexPath(
        ui::CollectionView&, DragMergeFlowLayout&, std::optional<ui::IndexPath> indexPath)
    {
        (void)indexPath;
    }
};

class DragMergeFlowLayout : public ui::CollectionViewFlowLayout,
                            public ui::GestureRecognizerDelegate,
                            public std::enable_shared_from_this<DragMergeFlowLayout> {
public:
    static constexpr const char* kApplicationWillResignActiveNotification
        = "UIApplicationWillResignActiveNotification";
    static constexpr int kMergeFrameTag = 10086;
    static constexpr int kMergePictureTag = 10085;
    enum ScrollingDirection { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

    DragMergeFlowLayout();
    ~DragMergeFlowLayout() override;

    double scrollingSpeed = 300; // points a second
    ui::EdgeInsets scrollingTriggerEdgeInsets { 50, 50, 50, 50 };

    std::shared_ptr<ui::LongPressGestureRecognizer> longPressGestureRecognizer() const { return m_longPress; }
    std::shared_ptr<ui::PanGestureRecognizer> panGestureRecognizer() const { return m_pan; }
    const std::vector<ui::Rect>& cellsIndexArray() const { return m_cellsIndexArray; }

    std::shared_ptr<DragMergeLayoutDataSource> dataSource() const;
    std::shared_ptr<DragMergeLayoutDelegate> delegate() const;

    std::vector<Attributes> layoutAttributesForElementsInRect(const ui::Rect& rect) override;
    std::optional<Attributes> layoutAttributesForItemAtIndexPath(ui::IndexPath indexPath) override;
    // A point query: leaves cellsIndexArray with the frames of the last pass.
    std::optional<ui::IndexPath> indexPathForItemAtPoint(ui::Point point) override;
    // Leaves the attributes of a cell as they are.
    virtual void applyLayoutAttributes(Attributes& attributes) { (void)attributes; }

    void handleLongPressGesture(ui::GestureRecognizer& recognizer);
    void handlePanGesture(ui::GestureRecognizer& recognizer) { (void)recognizer; }
    void handleApplicationWillResignActive();

    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(
        ui::GestureRecognizer&, ui::GestureRecognizer&) override;

    // ---- The engine ----
    std::optional<ui::IndexPath> selectedItemIndexPath;
    std::shared_ptr<ui::View> currentView;
    ui::Point currentViewCenter;
    ui::Point panTranslationInCollectionView;
    std::shared_ptr<ui::View> mergeView;
    std::optional<ui::IndexPath> mergeIndex;

    void invalidateLayoutIfNecessary();
    std::optional<ui::IndexPath> newIndexCellWillMove();
    void reloadCurrentView();
    void setupScrollTimerInDirection(int direction);
    void invalidatesScrollTimer();
    void handleScroll();
    bool isScrolling() const { return m_displayLink != nullptr; }
    int scrollingDirection() const { return m_scrollDirection; }
    // A picture of a cell as it looks, for the floating and merge views.
    static std::shared_ptr<ui::Image> rasterizedImage(ui::View& cell);

protected:
    void collectionViewDidChange() override;

private:
    void setupCollectionView();
    void takeDownMergeView();

    std::shared_ptr<ui::LongPressGestureRecognizer> m_longPress;
    std::shared_ptr<ui::PanGestureRecognizer> m_pan;
    ui::View* m_recognizerHost = nullptr;
    foundation::Observation m_resignActive;
    std::vector<ui::Rect> m_cellsIndexArray;
    bool m_pointQuery = false;
    std::unique_ptr<ui::DisplayLink> m_displayLink;
    int m_scrollDirection = None;
};
