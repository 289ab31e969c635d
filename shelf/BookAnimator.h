// BookAnimator draws the transition between the shelf and the reading screen.
// Opening: the tapped book's cover turns open on its spine while it and a page
// of the reading theme grow from the book's place to the whole screen.
// Closing: a picture of the reading screen shrinks into the first shelf slot
// while the cover turns shut into that slot. Both take 0.45 s; the shelf's
// top bar is shown as a picture with a brown shadow during both. Pictures of
// an opening are kept for the closing that follows it.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

class BookShelfCell;
class DUVOBookshelfViewController;

class BookAnimator {
public:
    static constexpr double kDuration = 0.45;
    // The turn's perspective entry, as the transition has always used it.
    static constexpr double kPerspective = 0.001;

    bool isPush = false;
    std::shared_ptr<ui::Image> bookContextImage;
    std::shared_ptr<ui::Image> maskImage;

    double transitionDuration() const { return kDuration; }
    void animateTransition(ui::View& container, ui::ViewController& from, ui::ViewController& to,
        std::function<void(bool)> complete);

    // The cover of a grid cell, in window coordinates.
    static ui::Rect originFrameWithBook(const ui::View& cell);
    // The cover of the first slot of a grid 64 points from the top, scrolled to its top.
    static ui::Rect targetFrame();
    static void openBookShadow(ui::View& view);
    static void closeBookShadow(ui::View& view);
    static std::shared_ptr<ui::Image> imageWithView(ui::View& view, bool opaque);

private:
    void open(ui::View& container, DUVOBookshelfViewController& shelf, ui::ViewController& reader,
        std::function<void(bool)> complete);
    void close(ui::View& container, ui::ViewController& reader, DUVOBookshelfViewController& shelf,
        std::function<void(bool)> complete);
};
