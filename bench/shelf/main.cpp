// Measures the shelf with 500 books at scale 2: its first frame (read the
// books from the store, build the grid with its boards, lay it out, draw the
// whole 750 x 1334 screen) against reading the same rows with raw SQLite plus
// drawing only the visible covers and titles, and one scroll frame (move the
// offset, lay out, reuse cells, draw the screen) against drawing only the
// visible covers and titles into the same surface, in the same run (the first
// frame and its baseline in paired rounds, wall and processor time). It also
// splits the first frame, and times the wooden back wall copied to the screen
// alone: every frame of the whole screen pays at least that.
#include "bench/support/Median.h"
#include "bench/support/ScreenSurface.h"
#include "bookdata/BookModal.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextDrawing.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shelf/ShelfLinks.h"
#include "shelf/ShelfMetrics.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <algorithm>
#include <cairo.h>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <sqlite3.h>
#include <stdlib.h>
#include <string>
#include <vector>

int main()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Error);
    foundation::RunLoop::useManualClock();
    std::string pattern = (std::filesystem::temp_directory_path() / "shelf-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path home = pattern;
    foundation::AppHome::setRoot(home);
    ui::Screen::main().setSize({ 375, 667 });
    ui::Screen::main().setScale(2);
    ShelfLinks::shared().reset();

    static const char* titles[] = { "雾港来信", "长夜行舟", "青石巷", "北风之歌", "星河旧梦", "山海拾遗",
        "白塔镇", "归途", "纸上江湖", "月下书" };
    foundation::Value books = foundation::Value::array();
    for (int i = 0; i < 500; ++i)
        books.push_back({ { "id", 1 + i }, { "url_id", 60000 + i }, { "title", titles[i % 10] },
            { "image_link", "/pic/common/default_big.jpg" }, { "is_new", i % 5 == 0 ? 1 : 0 } });
    RCBookInfoManager::createBooksWithParams(books);
    std::promise<void> stored;
    RCCoreDataManager::defaultManager().writerQueue().async([&] { stored.set_value(); });
    stored.get_future().wait();
    foundation::RunLoop::drain();

    benchsupport::ScreenSurface screen;
    auto drawScreen = [&] { screen.drawScreen(); };

    host::HeadlessHost host;
    std::shared_ptr<DUVOBookshelfViewController> shelf;
    auto open = [&] {
        shelf = std::make_shared<DUVOBookshelfViewController>();
        auto tabs = std::make_shared<ui::TabBarController>();
        tabs->setViewControllers({ DUVOBaseNavCtrl::make(shelf) });
        host.keyWindow()->setRootViewController(tabs);
        host.keyWindow()->layoutIfNeeded();
        drawScreen();
    };

    // The baseline: the covers and titles the shelf shows, drawn alone.
    open();
    struct Cover {
        std::shared_ptr<ui::Image> image;
        ui::Rect rect;
        std::string title;
        ui::TextStyle style;
        ui::Rect titleRect;
    };
    auto visibleCovers = [&] {
        std::vector<Cover> covers;
        auto grid = shelf->shelfView()->collectionView();
        grid->layoutIfNeeded();
        for (auto& cell : grid->visibleCells()) {
            auto book = std::static_pointer_cast<BookShelfCell>(cell);
            auto cover = book->imageView();
            ui::Rect rect = cover->superview()->convertRectTo(cover->frame(), nullptr);
            auto label = book->titleLable();
            ui::Rect titleRect = label->superview()->convertRectTo(label->frame(), nullptr);
            covers.push_back({ cover->image(), rect, label->text(), label->style(), titleRect });
        }
        return covers;
    };
    auto first = visibleCovers();
    auto baseline = [&](const std::vector<Cover>& covers) {
        cairo_t* cr = screen.context();
        for (const auto& c : covers) {
            if (c.image)
                c.image->draw(cr, c.rect);
            ui::TextDrawing::draw(cr, c.title, c.style, c.titleRect);
        }
        cairo_destroy(cr);
    };

    // The first frame's baseline: the 500 book rows read with raw SQLite
    // from the same file, in the shelf's order, plus the covers and titles.
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_open_v2(
        (home / "Documents" / RCCoreDataManager::kStoreFileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM BookInfo ORDER BY bookOpenTime DESC", -1, &select, nullptr);
    struct RawValue {
        int type = SQLITE_NULL;
        long long integer = 0;
        double real = 0;
        std::string text;
    };
    std::size_t rowsRead = 0;
    auto readRows = [&] {
        std::vector<std::vector<RawValue>> rows;
        while (select && sqlite3_step(select) == SQLITE_ROW) {
            std::vector<RawValue> row(static_cast<std::size_t>(sqlite3_column_count(select)));
            for (int i = 0; i < static_cast<int>(row.size()); ++i) {
                RawValue& value = row[static_cast<std::size_t>(i)];
                value.type = sqlite3_column_type(select, i);
                if (value.type == SQLITE_INTEGER)
                    value.integer = sqlite3_column_int64(select, i);
                else if (value.type == SQLITE_FLOAT)
                    value.real = sqlite3_column_double(select, i);
                else if (value.type != SQLITE_NULL)
                    value.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, i)),
                        static_cast<std::size_t>(sqlite3_column_bytes(select, i)));
            }
            rows.push_back(std::move(row));
        }
        if (select)
            sqlite3_reset(select);
        rowsRead = rows.size();
    };

    const int runs = 21;
    // Paired rounds: each round opens the shelf once and reads the rows once,
    // so a machine busier for a while weighs on both sides alike.
    // The thread's processor time is kept beside the wall time: on a shared
    // machine it leaves out the time the thread waited for a processor.
    auto processorMilliseconds = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    std::vector<double> openings, raws, openingsProcessor, rawsProcessor;
    for (int i = 0; i < runs; ++i) {
        double start = processorMilliseconds();
        openings.push_back(benchsupport::medianMilliseconds(open, 1));
        double middle = processorMilliseconds();
        raws.push_back(benchsupport::medianMilliseconds(
            [&] {
                readRows();
                baseline(first);
            },
            1));
        openingsProcessor.push_back(middle - start);
        rawsProcessor.push_back(processorMilliseconds() - middle);
    }
    using benchsupport::median;
    double opening = median(openings);
    double rawFirst = median(raws);
    double coversAlone = benchsupport::medianMilliseconds([&] { baseline(first); }, runs);
    std::printf(
        "shelf of 500 books to its first frame: %.3f ms (median of %d paired rounds)\n", opening, runs);
    std::printf("%zu rows read with raw SQLite + visible covers and titles: %.3f ms\n", rowsRead, rawFirst);
    std::printf("ratio: %.2fx (goal <= 1.5x)\n", opening / rawFirst);
    std::printf("  in processor time: %.3f ms vs %.3f ms, %.2fx\n", median(openingsProcessor),
        median(rawsProcessor), median(openingsProcessor) / median(rawsProcessor));
    sqlite3_finalize(select);
    sqlite3_close(db);

    // The shelf reads its books as rows; they must be what the records give.
    auto records = RCBookInfoManager::getAllBooks();
    bool same = records && shelf->booksArray() == RCBookInfoManager::parseEntityToDictionary(*records);
    std::printf("  the shelf's %zu books are the records' dictionaries: %s\n", shelf->booksArray().size(),
        same ? "yes" : "NO");

    // Where the first frame goes: the books read and modelled, the back wall
    // read from its file, and the screen drawn once all is made.
    double reading = benchsupport::medianMilliseconds(
        [&] {
            auto books = RCBookInfoManager::getShelfBooks();
            std::vector<BookModal> models; // the first screenful's
            for (std::size_t i = 0; i < books.size() && i < 12; ++i)
                models.push_back(BookModal::initModalWithParams(books.dictionary(i)));
        },
        runs);
    auto wallFile = [&] {
        for (const auto& folder : ui::Image::resourceFolders())
            for (const char* type : { ".jpg", ".png" })
                if (auto file = folder / (ShelfMetrics::current().backgroundImage + type);
                    std::filesystem::is_regular_file(file))
                    return file;
        return std::filesystem::path {};
    }();
    std::shared_ptr<ui::Image> wall;
    double decoding = benchsupport::medianMilliseconds([&] { wall = ui::Image::fromFile(wallFile); }, runs);
    double drawing = benchsupport::medianMilliseconds(
                         [&] {
                             open();
                             host.keyWindow()->layoutIfNeeded();
                         },
                         runs)
        - benchsupport::medianMilliseconds(
            [&] {
                shelf = std::make_shared<DUVOBookshelfViewController>();
                auto tabs = std::make_shared<ui::TabBarController>();
                tabs->setViewControllers({ DUVOBaseNavCtrl::make(shelf) });
                host.keyWindow()->setRootViewController(tabs);
                host.keyWindow()->layoutIfNeeded();
            },
            runs);
    std::printf("  of which: 500 books read (12 modelled) %.3f ms, back wall from its file %.3f ms"
                " (once in the process: the shelf keeps it decoded), first draw %.3f ms\n",
        reading, decoding, drawing);
    // The least any frame of the whole screen costs: the wall copied to it.
    double wallCopy = benchsupport::medianMilliseconds(
        [&] {
            cairo_t* cr = screen.context();
            if (wall)
                wall->draw(cr, { { 0, 64 }, wall->size() });
            cairo_destroy(cr);
        },
        runs);
    std::printf("back wall copied to the screen alone: %.3f ms (%.2fx the covers and titles)\n", wallCopy,
        wallCopy / coversAlone);

    // Scrolling: each frame moves the grid a little further down the shelf.
    auto grid = shelf->shelfView()->collectionView();
    double y = 0, step = 37;
    // The frame as the hosts draw it: the kept screen brought up to date.
    auto frame = [&] {
        y += step;
        if (y > grid->contentSize().height - grid->bounds().height())
            y = 0;
        grid->setContentOffset({ 0, y });
        grid->layoutIfNeeded();
        screen.composeFrame();
    };
    auto wholeFrame = [&] {
        y += step;
        if (y > grid->contentSize().height - grid->bounds().height())
            y = 0;
        grid->setContentOffset({ 0, y });
        grid->layoutIfNeeded();
        drawScreen();
    };
    for (int i = 0; i < 40; ++i) // every cell made once
        frame();
    double whole = benchsupport::medianMilliseconds(wholeFrame, runs * 3);
    double scrolling = benchsupport::medianMilliseconds(frame, runs * 3);
    auto now = visibleCovers();
    double alone = benchsupport::medianMilliseconds([&] { baseline(now); }, runs * 3);
    ui::Size pixels = ui::Screen::main().pixelSize();
    std::printf("scroll frame of the shelf: %.3f ms (median of %d; %.0f%% of the screen drawn)\n", scrolling,
        runs * 3, 100 * screen.compositor().lastReport().damagedPixels / (pixels.width * pixels.height));
    std::printf(
        "  the whole screen drawn instead: %.3f ms (%.2fx the covers and titles)\n", whole, whole / alone);
    std::printf("visible covers and titles alone: %.3f ms\n", alone);
    std::printf("ratio: %.2fx (goal <= 1.3x)\n", scrolling / alone);

    shelf.reset();
    host.keyWindow()->setRootViewController(nullptr);
    ui::Application::shared().reset();
    std::filesystem::remove_all(home);
    return 0;
}
