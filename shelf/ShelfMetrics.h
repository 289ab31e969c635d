// ShelfMetrics holds the sizes of the shelf grid and of the book-opening
// transition per screen class. The class comes from the pixel size of the
// main screen: exactly 1242 x 2208 is large, exactly 750 x 1334 medium,
// anything else small; large values are medium x 1.1, small ones x 0.85.
#pragma once

#include "platform/ui/Geometry.h"

#include <string>

enum class ShelfScreenClass { Large, Medium, Small };

struct ShelfMetrics {
    ui::Size itemSize;
    ui::EdgeInsets sectionInset;
    double interitemSpacing = 0;
    double lineSpacing = 0;
    ui::Size boardSize; // for the screen's width
    ui::Point boardAdjustment;
    ui::Size coverSize;
    std::string backgroundImage;

    static ShelfScreenClass screenClass();
    static ShelfMetrics current();
    static ShelfMetrics forClass(ShelfScreenClass screenClass, double screenWidth, ui::Size pixelSize);
};
