// Measures one frame of scrolling a 5,000-row table in a navigation stack
// above a tab bar (move the offset, lay out, reuse cells, draw the whole
// 750 x 1334 screen) against drawing only the visible rows' texts into the
// same surface, in the same run. Then opens the chapter list of a
// 5,000-chapter book to its first frame (read the chapters from the store,
// build the list, present it, draw the screen) against reading the same
// chapters from the store and drawing the visible rows' texts alone.
#include "bench/support/Median.h"
#include "bench/support/Resident.h"
#include "bench/support/ScreenSurface.h"
#include "bookdata/RCChapterInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"
#include "reader/ChapterManager.h"
#include "reader/controls/BookCatalogVCtrl.h"
#include "tools/monkey/Gallery.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <stdlib.h>
#include <time.h>
#include <vector>

namespace {

// Opening the chapter list of a 5,000-chapter book; prints its line.
void catalogueOpening(const benchsupport::ScreenSurface& screen)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lists-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    const std::filesystem::path home = pattern;
    foundation::AppHome::setRoot(home);
    const std::string book = "90001";
    foundation::Value list = foundation::Value::array();
    for (int i = 0; i < 5000; ++i)
        list.push_back({ { "id", 100000 + i }, { "title", "第" + std::to_string(i + 1) + "章 山中来信" },
            { "is_vip", i > 20 ? 1 : 0 } });
    std::promise<void> stored;
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        std::move(list), 0, book, [&] { stored.set_value(); });
    stored.get_future().wait();
    foundation::RunLoop::drain();

    ChapterManager& chapters = ChapterManager::shareChapterManager();
    chapters.setBookEnterType(ChapterManager::BookStore);
    chapters.bookStoreBookName = "山居笔记";
    chapters.setBookId(book);
    chapters.changeCurrentChapterIDWithIndex(2500);

    ui::Application::shared().reset();
    host::HeadlessHost host;
    auto root = std::make_shared<ui::ViewController>();
    host.keyWindow()->setRootViewController(root);
    host.advance(0);
    auto drawScreen = [&] { screen.drawScreen(); };
    auto open = [&] {
        root->presentViewController(BookCatalogVCtrl::make(), true);
        drawScreen();
    };
    auto close = [&] {
        host.advance(1); // let the slide end first
        root->dismissViewController(false);
        foundation::RunLoop::drain();
    };
    // The baseline draws the rows the list shows once it is open; this first
    // opening also gives the peak resident size above the app before it.
    const double residentBefore = benchsupport::residentMegabytes();
    benchsupport::resetPeakResident();
    std::vector<std::pair<std::string, ui::TextStyle>> titles;
    {
        auto catalog = BookCatalogVCtrl::make();
        root->presentViewController(catalog, false);
        host.advance(1);
        for (auto& cell : catalog->tableView()->visibleCells()) {
            auto row = std::static_pointer_cast<BookCatalogCell>(cell);
            titles.push_back({ row->titleLable()->text(), row->titleLable()->style() });
            titles.push_back({ row->vipLable()->text(), row->vipLable()->style() });
        }
        close();
    }
    const double openPeak = benchsupport::peakResidentMegabytes() - residentBefore;
    std::size_t fetched = 0;
    auto baseline = [&] {
        fetched += RCChapterInfoManager::getAllChapterInfosByBookID(book).size();
        cairo_t* cr = screen.context();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            double y = 64 + double(i / 2) * 42;
            ui::Rect r = i % 2 ? ui::Rect { 330, y, 30, 42 } : ui::Rect { 15, y, 310, 42 };
            ui::TextDrawing::draw(cr, titles[i].first, titles[i].second, r);
        }
        cairo_destroy(cr);
    };
    const int runs = 31;
    // Wall and processor time of each side, and the ratio of each round: the
    // two sides alternate, so a round's ratio sees the same machine load.
    struct Times {
        double wall = 0, cpu = 0;
    };
    auto thread = [] {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    auto timed = [&](const std::function<void()>& job) {
        auto start = std::chrono::steady_clock::now();
        double cpu = thread();
        job();
        return Times {
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            thread() - cpu
        };
    };
    std::vector<double> opening, fetching, wallRatios, cpuRatios;
    for (int i = 0; i < runs + 3; ++i) { // the first three warm caches
        Times a = timed(open);
        close();
        Times b = timed(baseline);
        if (i >= 3) {
            opening.push_back(a.wall), fetching.push_back(b.wall);
            wallRatios.push_back(a.wall / b.wall), cpuRatios.push_back(a.cpu / b.cpu);
        }
    }
    using benchsupport::median;
    double o = median(opening), f = median(fetching);
    std::printf("chapter list of 5,000 chapters to its first frame: %.3f ms (median of %d)\n", o, runs);
    std::printf(
        "fetching them plus the visible rows' texts alone:  %.3f ms (%zu rows fetched)\n", f, fetched);
    std::printf("ratio, median of the rounds: %.2fx wall, %.2fx processor time (goal <= 1.1x)\n",
        median(wallRatios), median(cpuRatios));
    std::printf("peak resident of the first opening: +%.1f MB above the app before it\n", openPeak);
    root.reset();
    host.keyWindow()->setRootViewController(nullptr);
    chapters.closeBook();
    std::filesystem::remove_all(home);
}

} // namespace

int main()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Error);
    foundation::RunLoop::useManualClock();
    monkey::Gallery gallery(5000);
    auto table = gallery.table();
    benchsupport::ScreenSurface screen;

    // One frame: the list moves on by a few points and the screen is brought
    // up to date as the hosts do (the list's pixels moved, the strip it
    // uncovers drawn); the whole screen drawn each frame, as before, beside it.
    double y = 0;
    auto step = [&] {
        y += 7.3;
        if (y > 4000 * 60)
            y = 0;
        table->setContentOffset({ 0, y });
    };
    auto frame = [&] {
        step();
        screen.composeFrame();
    };
    auto shownFrame = [&] {
        frame();
        screen.showFrame();
    };
    auto wholeFrame = [&] {
        step();
        screen.drawScreen();
    };
    // The same rows' texts alone, where the table shows them.
    auto textsOnly = [&] {
        cairo_t* cr = screen.context();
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
    double whole = benchsupport::medianMilliseconds(wholeFrame, runs);
    double scroll = benchsupport::medianMilliseconds(frame, runs);
    double damaged = screen.compositor().lastReport().damagedPixels;
    double shown = benchsupport::medianMilliseconds(shownFrame, runs);
    double texts = benchsupport::medianMilliseconds(textsOnly, runs);
    ui::Size pixels = ui::Screen::main().pixelSize();
    std::printf("scroll frame of a 5,000-row table: %.3f ms (median of %d; %.0f%% of the screen drawn)\n",
        scroll, runs, 100 * damaged / (pixels.width * pixels.height));
    std::printf("  the whole screen drawn instead:  %.3f ms (%.2fx the texts)\n", whole, whole / texts);
    std::printf("  the frame painted to a window:   %.3f ms (%.2fx the texts)\n", shown, shown / texts);
    std::printf("visible rows' texts alone:         %.3f ms\n", texts);
    std::printf("ratio: %.2fx (goal <= 1.3x)\n", scroll / texts);
    catalogueOpening(screen);
    return 0;
}
