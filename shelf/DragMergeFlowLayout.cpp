/*
 * Attaches a long press and a pan to the collection view, records the frames of each layout pass,
 * and holds the steps for dragging an item through the grid. invalidateLayoutIfNecessary is the
 * centre of the drag: from the floating view's position it either covers the item below with a
 * merge view or asks newIndexCellWillMove for a gap and moves the selected item there. These steps
 * share selectedItemIndexPath, currentView, mergeView and mergeIndex, and do nothing until a
 * floating view exists. The gap search also needs an earlier layout pass, since it reads the
 * recorded frames. Scrolling runs beside this on a display link and shifts the floating view's
 * base centre.
 */
#include "shelf/DragMergeFlowLayout.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "shellui/WeakCall.h"

#include <cmath>

DragMergeFlowLayout::DragMergeFlowLayout() = default;

// The recognisers are taken off m_recognizerHost and not collectionView(), since the former is the
// view they were added to.
DragMergeFlowLayout::~DragMergeFlowLayout()
{
    invalidatesScrollTimer();
    if (m_recognizerHost) {
        if (m_longPress)
            m_recognizerHost->removeGestureRecognizer(m_longPress.get());
        if (m_pan)
            m_recognizerHost->removeGestureRecognizer(m_pan.get());
    }
}

// A data source without the extended interface gives null, as does a layout with no view. Callers
// treat both as having nobody to ask.
std::shared_ptr<DragMergeLayoutDataSource> DragMergeFlowLayout::dataSource() const
{
    auto* view = collectionView();
    return view ? std::dynamic_pointer_cast<DragMergeLayoutDataSource>(view->dataSource()) : nullptr;
}

std::shared_ptr<DragMergeLayoutDelegate> DragMergeFlowLayout::delegate() const
{
    auto* view = collectionView();
    return view ? std::dynamic_pointer_cast<DragMergeLayoutDelegate>(view->delegate()) : nullptr;
}

// Losing the view stops the display link, which would otherwise go on ticking with nothing to
// scroll.
void DragMergeFlowLayout::collectionViewDidChange()
{
    if (collectionView())
        setupCollectionView();
    else
        invalidatesScrollTimer();
}

void DragMergeFlowLayout::setupCollectionView()
{
    auto* view = collectionView();
    // On a move to another view the old recognisers leave the former one. On the first call the
    // host is still null and there is nothing to remove.
    if (m_recognizerHost && m_recognizerHost != view) {
        m_recognizerHost->removeGestureRecognizer(m_longPress.get());
        m_recognizerHost->removeGestureRecognizer(m_pan.get());
    }
    m_recognizerHost = view;
    // The layout lives in a shared_ptr only once its owner made it; the
    // recognisers' actions hold it weakly.
    std::weak_ptr<DragMergeFlowLayout> weak = weak_from_this();
    m_longPress = std::make_shared<ui::LongPressGestureRecognizer>(
        weakCall(weak, &DragMergeFlowLayout::handleLongPressGesture));
    m_longPress->setDelegate(weak);
    view->addGestureRecognizer(m_longPress);
    m_pan
        = std::make_shared<ui::PanGestureRecognizer>(weakCall(weak, &DragMergeFlowLayout::handlePanGesture));
    m_pan->setDelegate(weak);
    view->addGestureRecognizer(m_pan);
    m_resignActive = foundation::NotificationCenter::defaultCenter().addObserver(
        kApplicationWillResignActiveNotification,
        weakCall(weak, &DragMergeFlowLayout::handleApplicationWillResignActive));
}

void DragMergeFlowLayout::handleApplicationWillResignActive()
{
    // Switching the recogniser off and on cancels a pan in progress.
    if (m_pan) {
        m_pan->setEnabled(false);
        m_pan->setEnabled(true);
    }
}

// A long press goes on to report changes and its end as well; passing on just the beginning gives
// the delegate one call per press. A press between items still arrives there, with an empty index
// path.
void DragMergeFlowLayout::handleLongPressGesture(ui::GestureRecognizer& recognizer)
{
    if (recognizer.state() != ui::GestureState::Began)
        return;
    auto* view = collectionView();
    if (!view)
        return;
    auto indexPath = view->indexPathForItemAtPoint(recognizer.locationIn(view));
    if (auto d = delegate())
        d->didBeginEditItemAtIndexPath(*view, *this, indexPath);
}

// The pan refuses to begin until an item is selected, which leaves ordinary drags to the view's
// own scrolling.
bool DragMergeFlowLayout::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer)
{
    if (&recognizer == m_pan.get())
        return selectedItemIndexPath.has_value();
    return true;
}

// The two recognisers may be handed over in either order, so both are tested. Pairs with a foreign
// recogniser are refused.
bool DragMergeFlowLayout::gestureRecognizerShouldRecognizeSimultaneously(
    ui::GestureRecognizer& a, ui::GestureRecognizer& b)
{
    return (&a == m_longPress.get() && &b == m_pan.get()) || (&a == m_pan.get() && &b == m_longPress.get());
}

std::vector<DragMergeFlowLayout::Attributes> DragMergeFlowLayout::layoutAttributesForElementsInRect(
    const ui::Rect& rect)
{
    auto attributes = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    // The gap search reads the frames of the last pass; a point query (the
    // engine's own among them) would leave it with at most one.
    if (!m_pointQuery)
        m_cellsIndexArray.clear();
    // Frames of all elements are recorded in the order the base class returns them, while
    // applyLayoutAttributes sees cells alone.
    for (auto& a : attributes) {
        if (!m_pointQuery)
            m_cellsIndexArray.push_back(a.frame);
        if (a.isCell())
            applyLayoutAttributes(a);
    }
    return attributes;
}

std::optional<ui::IndexPath> DragMergeFlowLayout::indexPathForItemAtPoint(ui::Point point)
{
    // The former value is put back instead of false, so a query made inside another one does not
    // end the outer one's protection of the recorded frames.
    bool outer = m_pointQuery;
    m_pointQuery = true;
    auto indexPath = CollectionViewFlowLayout::indexPathForItemAtPoint(point);
    m_pointQuery = outer;
    return indexPath;
}

// Passes through the same hook as the rectangle query, so an override of applyLayoutAttributes
// affects a cell alike on both ways.
std::optional<DragMergeFlowLayout::Attributes> DragMergeFlowLayout::layoutAttributesForItemAtIndexPath(
    ui::IndexPath indexPath)
{
    auto a = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (a)
        applyLayoutAttributes(*a);
    return a;
}

// ---- The engine ----

std::shared_ptr<ui::Image> DragMergeFlowLayout::rasterizedImage(ui::View& cell)
{
    return ui::Renderer::snapshot(cell, ui::Screen::main().scale(), false);
}

// Undoes a hover. The cell is looked up through mergeIndex, so the index is reset last; a cell
// that has no view at the moment is skipped.
void DragMergeFlowLayout::takeDownMergeView()
{
    auto* view = collectionView();
    if (!mergeView)
        return;
    if (auto frame = mergeView->viewWithTag(kMergeFrameTag))
        frame->setFrame(mergeView->bounds());
    if (view && mergeIndex) {
        if (auto cell = view->cellForItem(*mergeIndex)) {
            cell->setHidden(false);
            cell->setHighlighted(false);
            // The hover faded the cell out; leaving it must bring it back.
            cell->setAlpha(1);
        }
    }
    mergeView->removeFromSuperview();
    mergeView.reset();
    mergeIndex.reset();
}

// Decides by what lies under the floating view's centre. With item 2 selected, reaching item 5
// puts a merge view over 5; further calls over 5 return early, so the picture is not rebuilt each
// time. Being over item 2 itself changes nothing. Over no item, the merge view comes down and the
// selected item moves if a gap is found.
void DragMergeFlowLayout::invalidateLayoutIfNecessary()
{
    auto* view = collectionView();
    if (!view || !currentView)
        return;
    // The floating view may sit in another parent, as reloadCurrentView puts it beside the
    // collection view, so its centre is converted before items are looked up.
    ui::Point center = currentView->center();
    if (auto parent = currentView->superview(); parent && parent.get() != view)
        center = view->convertPointFrom(center, parent.get());
    auto ip = view->indexPathForItemAtPoint(center);
    auto prev = selectedItemIndexPath;
    if (ip && mergeIndex && *ip == *mergeIndex) {
        foundation::Log::info(
            "currentIndexPath = " + std::to_string(ip->row) + ", 当前位置index和合并的index一样");
        return;
    }
    if (ip && prev && *ip == *prev) {
        foundation::Log::info(
            "currentIndexPath = " + std::to_string(ip->row) + ", 当前位置index和手选的cell index一样");
        return;
    }
    if (ip) {
        // Must come before mergeIndex takes the new value: the take-down uses the old index to
        // find the cell it has to bring back.
        takeDownMergeView();
        mergeIndex = ip;
        auto cell = view->cellForItem(*ip);
        if (!cell)
            return;
        cell->setHighlighted(true);
        ui::Rect frame = cell->frame();
        mergeView = std::make_shared<ui::View>(frame);
        mergeView->setBackgroundColor(ui::Color::white(1));
        auto border = std::make_shared<ui::ImageView>(mergeView->bounds());
        border->setTag(kMergeFrameTag);
        if (auto image = ui::Image::named("bg_recommend.png"))
            border->setImage(image->resizable({ 8, 8, 8, 8 }));
        border->setBackgroundColor(ui::Color::black());
        border->setAlpha(0.4);
        mergeView->addSubview(border);
        auto picture = std::make_shared<ui::ImageView>(mergeView->bounds());
        picture->setTag(kMergePictureTag);
        // The picture is taken while the cell is still visible; the animation below fades the cell
        // to 0, and a later picture could come out empty.
        picture->setImage(rasterizedImage(*cell));
        mergeView->addSubview(picture);
        view->addSubview(mergeView);
        // The merge view was added last and would lie over the floating view.
        if (currentView->superview().get() == view)
            view->bringSubviewToFront(currentView.get());
        ui::View::animate(0.3, [&] {
            // The border grows by 14 to the right and downwards from a fixed corner, so a cell of
            // 100 by 140 gets a frame of 114 by 154.
            border->setFrame({ 0, 0, frame.width() + 14, frame.height() + 14 });
            cell->setAlpha(0);
        });
        invalidateLayout();
        return;
    }
    takeDownMergeView();
    auto target = newIndexCellWillMove();
    if (!target || !prev)
        return;
    auto source = dataSource();
    // An empty answer does not equal false, so a data source that does not implement the question
    // allows the move. Just an explicit false stops it.
    if (source && source->canMoveToIndexPath(*view, *prev, *target) == false)
        return;
    // The selection moves to the target first, while prev keeps the old place. The data source is
    // told before the batch update, so that its data can match the new order when the view asks
    // for it.
    selectedItemIndexPath = target;
    if (source)
        source->willMoveToIndexPath(*view, *prev, *target);
    std::weak_ptr<DragMergeFlowLayout> weak = weak_from_this();
    ui::IndexPath from = *prev, to = *target;
    // One item is deleted and one inserted, so the count stays the same. The paths are captured by
    // value because selectedItemIndexPath may have changed again by the time the completion runs.
    view->performBatchUpdates(
        [weak, from, to] {
            auto self = weak.lock();
            if (!self || !self->collectionView())
                return;
            self->collectionView()->deleteItems({ from });
            self->collectionView()->insertItems({ to });
        },
        [weak, from, to](bool) {
            auto self = weak.lock();
            if (!self || !self->collectionView())
                return;
            if (auto source = self->dataSource())
                source->didMoveToIndexPath(*self->collectionView(), from, to);
        });
}

// Finds the row number for a floating view that hovers over no item, or nothing if it is in no
// usable gap. Positions in the recorded frames serve as row numbers in section 0, which requires
// that the last pass began at the first item and listed cells in order.
std::optional<ui::IndexPath> DragMergeFlowLayout::newIndexCellWillMove()
{
    auto* view = collectionView();
    if (!view || !currentView)
        return std::nullopt;
    ui::Point c = currentView->center();
    if (auto parent = currentView->superview(); parent && parent.get() != view)
        c = view->convertPointFrom(c, parent.get());
    if (view->indexPathForItemAtPoint(c))
        return std::nullopt;
    double cw = collectionViewContentSize().width;
    double L = sectionInset.left, R = sectionInset.right, S = minimumInteritemSpacing, IW = itemSize.width;
    // Columns that fit, and then the real gap, which is usually wider than the minimum. With a
    // width of 400, insets of 20, a spacing of 10 and items of 100, n is floor(370 / 110) = 3 and
    // G is (360 - 300) / 2 = 30.
    int n = static_cast<int>(std::floor((cw - (L + R) + S) / (IW + S)));
    // With one column there is no gap between columns.
    double G = n > 1 ? (cw - (L + R) - n * IW) / (n - 1) : 0;
    int selected = selectedItemIndexPath ? selectedItemIndexPath->row : -1;
    long index = -1;
    // The horizontal tests do not depend on k, so the first frame that spans the centre's height
    // decides, and kk is that frame's position. With the numbers above, the first gap runs from x
    // = 120 to 150 and the second from 250 to 280.
    for (std::size_t k = 0; k < m_cellsIndexArray.size() && index == -1; ++k) {
        const ui::Rect& r = m_cellsIndexArray[k];
        if (!(r.minY() <= c.y && c.y <= r.maxY()))
            continue;
        long kk = static_cast<long>(k);
        if (c.x < L)
            index = kk;
        else if (L + IW < c.x && c.x < L + IW + G)
            index = kk + 1;
        else if (L + 2 * IW + G < c.x && c.x < L + 2 * IW + 2 * G)
            index = kk + 2 > selected ? kk + 1 : kk + 2;
        else if (L + 3 * IW + 2 * G < c.x && c.x < L + 3 * IW + 3 * G)
            index = kk + 2;
    }
    // With five recorded frames the rows 0 to 4 are accepted. The selected item's own row is
    // dropped, as that would be no move.
    if (index != -1 && index + 1 <= static_cast<long>(m_cellsIndexArray.size()) && index != selected)
        return ui::IndexPath { 0, static_cast<int>(index) };
    return std::nullopt;
}

// Replaces the floating view with a new picture of the selected cell at 1.1 times its size. It
// needs an existing floating view and so cannot start a drag.
void DragMergeFlowLayout::reloadCurrentView()
{
    auto* view = collectionView();
    if (!currentView || !view || !selectedItemIndexPath)
        return;
    auto cell = view->cellForItem(*selectedItemIndexPath);
    if (!cell)
        return;
    // Made opaque before the picture is taken, since the picture shows the cell as it looks.
    cell->setAlpha(1);
    auto fresh = std::make_shared<ui::View>(cell->frame());
    auto picture = std::make_shared<ui::ImageView>(fresh->bounds());
    picture->setImage(rasterizedImage(*cell));
    fresh->addSubview(picture);
    fresh->setTransform(ui::AffineTransform::scale(1.1, 1.1));
    if (auto parent = view->superview())
        parent->addSubview(fresh);
    currentViewCenter = fresh->center();
    currentView->removeFromSuperview();
    currentView = fresh;
}

// May be called repeatedly: a link already running in the same direction is kept. The direction
// stays stored after a stop, so it has to be checked together with isRunning.
void DragMergeFlowLayout::setupScrollTimerInDirection(int direction)
{
    if (m_displayLink && m_displayLink->isRunning() && m_scrollDirection == direction)
        return;
    invalidatesScrollTimer();
    m_scrollDirection = direction;
    std::weak_ptr<DragMergeFlowLayout> weak = weak_from_this();
    m_displayLink = std::make_unique<ui::DisplayLink>(weakCall(weak, &DragMergeFlowLayout::handleScroll));
    m_displayLink->start();
}

void DragMergeFlowLayout::invalidatesScrollTimer()
{
    if (m_displayLink)
        m_displayLink->invalidate();
    // isScrolling tests this pointer, so it has to be dropped and not just invalidated.
    m_displayLink.reset();
}

void DragMergeFlowLayout::handleScroll()
{
    auto* view = collectionView();
    if (!view || m_scrollDirection == None)
        return;
    ui::Size frame = view->bounds().size;
    ui::Size content = view->contentSize();
    ui::Point offset = view->contentOffset();
    ui::EdgeInsets inset = view->contentInset();
    // The speed is per second and the step per tick, counted at 60 ticks: 300 gives 5 points.
    double step = std::nearbyint(scrollingSpeed / 60);
    ui::Point t;
    switch (m_scrollDirection) {
    case Up:
        // The last step is cut to land exactly on the edge. With no inset and an offset of 3, a
        // step of 5 would pass the top, so t.y becomes -3. At the edge it is 0, and the link keeps
        // ticking until it is invalidated.
        t.y = offset.y - step <= -inset.top ? -offset.y - inset.top : -step;
        break;
    case Down: {
        // Taking the larger height keeps the limit from going negative when the content is shorter
        // than the view. With content 1000, view 600 and a bottom inset of 20 the limit is 420, so
        // an offset of 418 moves by 2.
        double maxY = std::max(content.height, frame.height) - frame.height + inset.bottom;
        t.y = offset.y + step >= maxY ? maxY - offset.y : step;
        break;
    }
    case Left:
        t.x = offset.x - step <= -inset.left ? -offset.x - inset.left : -step;
        break;
    case Right: {
        double maxX = std::max(content.width, frame.width) - frame.width + inset.right;
        t.x = offset.x + step >= maxX ? maxX - offset.x : step;
        break;
    }
    default:
        break;
    }
    // The base centre takes the same shift as the content offset. The pan translation is added for
    // the shown centre alone; stored in the base, it would be added again on each tick.
    currentViewCenter = { currentViewCenter.x + t.x, currentViewCenter.y + t.y };
    if (currentView)
        currentView->setCenter({ currentViewCenter.x + panTranslationInCollectionView.x,
            currentViewCenter.y + panTranslationInCollectionView.y });
    view->setContentOffset({ offset.x + t.x, offset.y + t.y });
}
