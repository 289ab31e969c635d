// Measures one frame of scrolling a 5,000-row table in a navigation stack
// above a tab bar (move the offset, lay out, reuse cells, draw the whole
// 750 x 1334 screen) against drawing only the visible rows' texts into the
// same surface, in the same run.
#include "bench/support/Median.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Gallery.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

int main()
{
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Error);
    foundation::RunLoop::useManualClock();
    host::Gallery gallery(5000);
    auto table = gallery.table();
    double scale = ui::Screen::main().scale();
    ui::Size pixels = ui::Screen::main().pixelSize();
    cairo_surface_t* surface
        = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(pixels.width), int(pixels.height));

    auto drawScreen = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        ui::Renderer::drawScreen(cr);
        cairo_destroy(cr);
    };
    // One frame: the list moves on by a few points and the screen is drawn.
    double y = 0;
    auto frame = [&] {
        y += 7.3;
        if (y > 4000 * 60)
            y = 0;
        table->setContentOffset({ 0, y });
        drawScreen();
    };
    // The same rows' texts alone, where the table shows them.
    auto textsOnly = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        ui::Point origin = table->convertPointTo({ 0, 0 }, nullptr);
        for (auto& cell : table->visibleCells()) {
            ui::Rect f
                = cell->frame().offsetBy(origin.x - table->bounds().x(), origin.y - table->bounds().y());
            for (auto* label : { cell->textLabel().get(), cell->detailTextLabel().get() }) {
                ui::Rect r = label->frame().offsetBy(f.x() + cell->contentView()->frame().x(), f.y());
                ui::TextDrawing::draw(cr, label->text(), label->style(), r);
            }
        }
        cairo_destroy(cr);
    };
    for (int i = 0; i < 30; ++i) { // warm caches
        frame();
        textsOnly();
    }
    const int runs = 300;
    double scroll = benchsupport::medianMilliseconds(frame, runs);
    double texts = benchsupport::medianMilliseconds(textsOnly, runs);
    std::printf("scroll frame of a 5,000-row table: %.3f ms (median of %d)\n", scroll, runs);
    std::printf("visible rows' texts alone:         %.3f ms\n", texts);
    std::printf("ratio: %.2fx (goal <= 1.3x)\n", scroll / texts);
    cairo_surface_destroy(surface);
    return 0;
}
