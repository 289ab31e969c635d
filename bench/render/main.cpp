// Measures drawing the reader's screen: a full 750 x 1334 frame with a page
// of text, its background and both menu bars (warm), against drawing the same
// page's text alone with Pango into the same surface, in the same run.
#include "account/DUVOApplication.h"
#include "bench/support/Median.h"
#include "bookdata/Model.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/text/Font.h"
#include "platform/text/TypefaceContexts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "reader/controls/ReaderSettingManager.h"
#include "tools/screenshot/ReaderScene.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

// Builds one reader scene in a temporary home and times two closures that draw into the same image
// surface: one renders the whole screen, the other shows a prepared Pango layout. The layout comes
// after the scene because it takes its text range and width from the scene's text view. Both
// closures run untimed first, and the full frame is timed a second time with page rasterizing off.
// Both full-frame medians are divided by the one text median.
int main()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-render-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so from here on pattern holds the real directory: the
    // home's root, deleted at the end.
    if (!::mkdtemp(pattern.data()))
        return 1;
    foundation::AppHome::setRoot(pattern);
    foundation::RunLoop::useManualClock();
    auto user = std::make_shared<User>();
    user->passid = 1;
    DUVOApplication::sharedApplication().setUser(user);

    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    ReaderScene::connectSettings();
    ReaderScene scene = ReaderScene::build(*window);
    scene.showBars();
    // The clock is manual, so the 0.3 has to be stepped here, after the bars are shown and before
    // any frame is drawn.
    foundation::RunLoop::advance(0.3);

    const double scale = ui::Screen::main().scale();
    ui::Size points = ui::Screen::main().bounds().size;
    // The surface is sized in pixels: 375 x 667 points at scale 2 give 750 x 1334.
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, int(points.width * scale), int(points.height * scale));

    auto full = [&] {
        // A fresh context for each run keeps the scale below from multiplying from one frame to
        // the next.
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        ui::Renderer::drawScreen(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };

    // The same text, font and width, laid out once with Pango in the shared context.
    auto row = ReaderSettingManager::shareUserDataManager().readerSetting();
    auto& contexts = text::TypefaceContexts::shared();
    PangoLayout* layout = nullptr;
    {
        std::lock_guard lock(contexts.lock());
        layout = pango_layout_new(contexts.contextFor(text::Font::systemFamily));
        // Only the part of the sample that the page shows.
        std::u16string all = ReaderScene::sampleText();
        text::Range shown
            = scene.text->textFrame() ? scene.text->textFrame()->visibleRange() : text::Range { 0, 0 };
        // The range is cut while the text is still UTF-16, before conversion changes the offsets.
        // The length is clamped to the text's end: location 900 and length 200 in 1000 units give
        // 100.
        std::string utf8 = foundation::Unicode::toUtf8(std::u16string_view(all).substr(
            std::size_t(shown.location),
            std::size_t(std::min<std::int64_t>(shown.length, std::int64_t(all.size()) - shown.location))));
        // Pango copies the text, so utf8 may go out of scope; the length is in bytes.
        pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
        PangoFontDescription* description = text::Font::systemFont(row->fontsize()).newDescription();
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        // Pango measures in 1/1024 of a unit, so a width of 300 is passed as 307200.
        pango_layout_set_width(layout, int(scene.text->bounds().width() * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    auto textOnly = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, scene.text->frame().x(), scene.text->frame().y());
        {
            std::lock_guard lock(contexts.lock());
            // Pango computes the lines lazily, so the first call also pays for layout; the warm-up
            // absorbs that.
            pango_cairo_show_layout(cr, layout);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };

    for (int i = 0; i < 5; ++i) { // warm both paths: fonts, glyph caches
        full();
        textOnly();
    }
    const int runs = 60;
    double fullMs = benchsupport::medianMilliseconds(full, runs);
    double textMs = benchsupport::medianMilliseconds(textOnly, runs);
    std::printf(
        "full screen, page and both bars, scale %.0f: %8.3f ms (median of %d)\n", scale, fullMs, runs);
    std::printf("page text alone with Pango, same surface:  %8.3f ms (median of %d)\n", textMs, runs);
    std::printf("ratio full / text: %.2fx (goal 1.5x at most)\n", fullMs / textMs);

    // The same frame with every view drawn again, the page's bitmap not kept.
    scene.page->setShouldRasterize(false);
    // One untimed frame takes the one-off cost of the switch.
    full();
    double redrawMs = benchsupport::medianMilliseconds(full, runs);
    std::printf(
        "full screen, page drawn anew each frame:   %8.3f ms, ratio %.2fx\n", redrawMs, redrawMs / textMs);

    g_object_unref(layout);
    cairo_surface_destroy(surface);
    scene = {};
    window.reset();
    ui::Application::shared().reset();
    foundation::RunLoop::cancelAllTimers();
    std::error_code error;
    // With the error_code overload, a failed removal does not throw.
    std::filesystem::remove_all(pattern, error);
    return 0;
}
