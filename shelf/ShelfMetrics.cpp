/*
 * Picks one of three fixed size tables from the main screen's pixel size and returns it as a plain
 * value. current() reads the screen and hands everything to forClass, which depends only on its
 * arguments and so can be asked about any class or width. Nothing is cached.
 */
#include "shelf/ShelfMetrics.h"

#include "platform/ui/Screen.h"

ShelfScreenClass ShelfMetrics::screenClass()
{
    auto pixels = ui::Screen::main().pixelSize();
    double w = pixels.width, h = pixels.height;
    // Both sides must match in this order: 2208 x 1242 falls through to Small.
    if (w == 1242 && h == 2208)
        return ShelfScreenClass::Large;
    if (w == 750 && h == 1334)
        return ShelfScreenClass::Medium;
    return ShelfScreenClass::Small;
}

ShelfMetrics ShelfMetrics::current()
{
    auto& screen = ui::Screen::main();
    return forClass(screenClass(), screen.bounds().width(), screen.pixelSize());
}

ShelfMetrics ShelfMetrics::forClass(ShelfScreenClass screenClass, double screenWidth, ui::Size pixelSize)
{
    ShelfMetrics m;
    switch (screenClass) {
    case ShelfScreenClass::Large:
        m.itemSize = { 113.3, 148.5 };
        m.sectionInset = { 38.5, 22, 38.5, 22 };
        m.interitemSpacing = 11;
        m.lineSpacing = 44;
        // The board is inset by half of what is taken off its width: at 414 wide it is 392, with
        // 11 on the left from boardAdjustment.
        m.boardSize = { screenWidth - 22, 17.6 };
        m.boardAdjustment = { 11, 0 };
        m.coverSize = { 103.4, 143 };
        m.backgroundImage = "wood_bookshelf_bg_5.5@3x";
        break;
    case ShelfScreenClass::Medium:
        m.itemSize = { 103, 135 };
        m.sectionInset = { 35, 20, 35, 20 };
        m.interitemSpacing = 10;
        m.lineSpacing = 40;
        m.boardSize = { screenWidth - 20, 16 };
        m.boardAdjustment = { 10, 0 };
        m.coverSize = { 94, 130 };
        m.backgroundImage = "wood_bookshelf_bg_4.7@2x";
        break;
    case ShelfScreenClass::Small:
        m.itemSize = { 87.55, 114.75 };
        m.sectionInset = { 29.75, 17, 29.75, 17 };
        m.interitemSpacing = 8.5;
        m.lineSpacing = 34;
        m.boardSize = { screenWidth - 17, 13.6 };
        m.boardAdjustment = { 8.5, 0 };
        m.coverSize = { 79.9, 110.5 };
        // Small takes every unmatched size, so the background needs the pixel size as well: 640 x
        // 1136 has its own image and the rest share the other.
        m.backgroundImage = pixelSize.width == 640 && pixelSize.height == 1136 ? "wood_bookshelf_bg_4.0"
                                                                               : "wood_bookshelf_bg_3.5@2x";
        break;
    }
    return m;
}
