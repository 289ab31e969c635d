/*
 * Draws the change between the shelf and a reading screen with temporary image views laid over the
 * key window, which are taken away when the animation ends. animateTransition() looks for the
 * shelf on the side where it is expected and hands over to open() or close(); anything else
 * finishes at once. open() stores its two pictures in the animator and close() shows them again,
 * so a pair needs the same object. An animated path calls complete last, after the temporary views
 * are gone.
 */
#include "shelf/BookAnimator.h"

#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TurnAnimation.h"
#include "platform/ui/Window.h"
#include "reader/controls/ReadingThemeManager.h"
#include "shelf/BookShelfCell.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shelf/ShelfMetrics.h"

#include <cairo.h>
#include <cmath>

namespace {

ui::Turn shut() { return {}; }

// A quarter turn about the vertical axis, which leaves the cover edge-on. open() ends in this
// state and close() starts from it.
ui::Turn turnedOpen()
{
    ui::Turn turn;
    turn.angle = M_PI / 2;
    turn.axisX = 0, turn.axisY = -1, turn.axisZ = 0;
    turn.perspective = BookAnimator::kPerspective;
    return turn;
}

// Does nothing for a shelf outside a tab bar controller. The layout is forced at once instead of
// being left to the next pass.
void hideRootTabBar(ui::ViewController& shelf)
{
    if (auto* tabs = shelf.tabBarController()) {
        tabs->tabBar()->setHidden(true);
        // The pages take the room the bar leaves.
        tabs->view()->setNeedsLayout();
        tabs->view()->layoutIfNeeded();
    }
}

} // namespace

// Repeats the cover placing of BookShelfCell::build(), centred and standing on the cell's bottom
// edge, so the two must change together. With a 100 by 150 item and an 80 by 110 cover, a cell at
// (200, 300) gives (210, 340, 80, 110).
ui::Rect BookAnimator::originFrameWithBook(const ui::View& cell)
{
    auto m = ShelfMetrics::current();
    ui::Rect r = cell.frame();
    if (auto parent = cell.superview())
        r = parent->convertRectTo(r, nullptr);
    return { r.x() + (m.itemSize.width - m.coverSize.width) / 2,
        r.y() + m.itemSize.height - m.coverSize.height, m.coverSize.width, m.coverSize.height };
}

// The same placing counted from the section insets: with left 10, top 20, a 100 by 150 item and an
// 80 by 110 cover, x is 10 + 10 = 20 and y is 64 + 20 + 40 = 124.
ui::Rect BookAnimator::targetFrame()
{
    auto m = ShelfMetrics::current();
    return { m.sectionInset.left + (m.itemSize.width - m.coverSize.width) / 2,
        64 + m.sectionInset.top + m.itemSize.height - m.coverSize.height, m.coverSize.width,
        m.coverSize.height };
}

namespace {

// The brown shadow a book casts on the wall, softer as it opens.
void setBookShadow(ui::View& view, double radius, double opacity)
{
    ui::Shadow shadow;
    shadow.color = ui::Color::rgb(67, 27, 0);
    shadow.offset = { 0, 0 };
    shadow.radius = radius;
    shadow.opacity = opacity;
    view.setShadow(shadow);
}

} // namespace

void BookAnimator::openBookShadow(ui::View& view) { setBookShadow(view, 3, 0.6); }

void BookAnimator::closeBookShadow(ui::View& view) { setBookShadow(view, 0.5, 0.5); }

std::shared_ptr<ui::Image> BookAnimator::imageWithView(ui::View& view, bool opaque)
{
    return ui::Renderer::snapshot(view, ui::Screen::main().scale(), opaque);
}

void BookAnimator::animateTransition(
    ui::View& container, ui::ViewController& from, ui::ViewController& to, std::function<void(bool)> complete)
{
    // isPush picks the side that is tested. A push that does not start at the shelf is not tried
    // as a closing, even when it leads to the shelf.
    if (isPush) {
        if (auto* shelf = dynamic_cast<DUVOBookshelfViewController*>(&from)) {
            open(container, *shelf, to, std::move(complete));
            return;
        }
    } else if (auto* shelf = dynamic_cast<DUVOBookshelfViewController*>(&to)) {
        close(container, from, *shelf, std::move(complete));
        return;
    }
    // Only transitions with the shelf on one side are drawn; any other ends at once.
    to.view()->setAlpha(1);
    complete(true);
}

void BookAnimator::open(ui::View& container, DUVOBookshelfViewController& shelf, ui::ViewController& reader,
    std::function<void(bool)> complete)
{
    (void)container;
    auto window = ui::Application::shared().keyWindow();
    auto cell = shelf.lastReadingBook();
    // Tested before the reader's alpha is touched, so giving up here leaves the reader view as it
    // was.
    if (!window || !cell) {
        complete(true);
        return;
    }
    ui::Rect screen = ui::Screen::main().bounds();
    double W = screen.width(), H = screen.height();
    auto readerView = reader.view();
    readerView->setAlpha(0);

    auto bar = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, W, 64 });
    maskImage = shelf.bookShelfSnapshot();
    bar->setImage(maskImage);
    openBookShadow(*bar);

    ui::Rect r = originFrameWithBook(*cell);
    auto cover = std::make_shared<ui::ImageView>(r);
    // Only the cover's image view is pictured: the title is its subview and comes along, while the
    // cell's shadow, new-chapter mark and veil are siblings and stay out.
    bookContextImage = cell->imageView() ? imageWithView(*cell->imageView(), true) : nullptr;
    cover->setImage(bookContextImage);

    auto page = std::make_shared<ui::ImageView>(r);
    auto theme = ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
    page->setImage(theme ? theme->backgroundImage : nullptr);
    // The page's shape goes from the cover's to the screen's, so the picture fills it without
    // being distorted and the overflow is cut off.
    page->setContentMode(ui::ContentMode::ScaleAspectFill);
    page->setClipsToBounds(true);

    // The views go on the window and not in the container, which is why the start frame has to be
    // in window coordinates.
    window->addSubview(bar);
    window->addSubview(cover);
    window->addSubview(page);
    // The cover keeps its place and turns about its left edge, the spine.
    cover->setAnchorPoint({ 0, 0.5 });
    ui::TurnAnimation::run(cover, shut(), turnedOpen(), kDuration);

    auto weakShelf = std::weak_ptr<ui::ViewController>(shelf.shared_from_this());
    std::weak_ptr<ui::View> weakReaderView = readerView;
    // The first block captures W and H by reference, so it has to run before open() returns. The
    // completion runs later and holds copies, with the shelf and the reader view held weakly so
    // that the animation does not keep them alive.
    ui::View::animate(
        kDuration,
        [&] {
            cover->setFrame({ 0, 0, W, H });
            page->setFrame({ 0, 0, W, H });
        },
        [cover, page, bar, weakReaderView, weakShelf, complete](bool finished) {
            cover->removeFromSuperview();
            page->removeFromSuperview();
            if (auto view = weakReaderView.lock())
                view->setAlpha(1);
            bar->removeFromSuperview();
            if (auto shelf = weakShelf.lock())
                hideRootTabBar(*shelf);
            complete(finished);
        });
}

// The cover lands in targetFrame() whichever book was open, so the shelf argument is not needed.
void BookAnimator::close(ui::View& container, ui::ViewController& reader, DUVOBookshelfViewController& shelf,
    std::function<void(bool)> complete)
{
    (void)container;
    (void)shelf;
    auto window = ui::Application::shared().keyWindow();
    if (!window) {
        complete(true);
        return;
    }
    ui::Rect screen = ui::Screen::main().bounds();
    double W = screen.width(), H = screen.height();

    auto bar = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, W, 64 });
    bar->setImage(maskImage);
    closeBookShadow(*bar);

    ui::Rect t = targetFrame();
    auto cover = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, W, H });
    cover->setImage(bookContextImage);
    cover->setAnchorPoint({ 0, 0.5 });
    cover->setTransform3D(turnedOpen().matrix()); // edge-on: not seen at first

    auto readerView = reader.view();
    auto page = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, W, H });
    // Taken before the reader's alpha goes to 0 below, so the picture shows the screen as the
    // reader left it.
    page->setImage(imageWithView(*readerView, true));
    page->setClipsToBounds(true);

    window->addSubview(bar);
    window->addSubview(cover);
    window->addSubview(page);
    readerView->setAlpha(0);
    ui::TurnAnimation::run(cover, turnedOpen(), shut(), kDuration);
    ui::View::animate(
        kDuration,
        [&] {
            // The page shrinks to nothing at the slot's top left corner, for example (20, 124, 0,
            // 0), while the cover keeps the slot's size and is what remains at the end.
            page->setFrame({ t.x(), t.y(), 0, 0 });
            cover->setFrame(t);
        },
        [cover, page, bar, complete](bool finished) {
            page->setAlpha(0);
            bar->removeFromSuperview();
            page->removeFromSuperview();
            cover->removeFromSuperview();
            complete(finished);
        });
}
