// Measures the reading screen at scale 2, each against a baseline in the
// same run:
// - one frame of the page curl (a 750 x 1334 page turning half over, from the
//   corner and from the middle of the edge), drawn from the two pages' kept
//   bitmaps, against copying one page bitmap onto the whole screen;
// - a page turn in the style without animation, from the tap to the new page
//   drawn on screen, against laying out and drawing that page's text alone;
// - a font-size change, from the notification to the new page drawn, against
//   paginating the chapter and drawing one page's text, the layout on one
//   thread (and, beside it, with the layout's helper threads).
#include "account/DUVOApplication.h"
#include "bench/support/Resident.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageCurl.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOFolivo.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/DUVOReaderView.h"
#include "reader/PaginateManager.h"
#include "reader/controls/OptionViewController.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Timing {
    double wall; // milliseconds
    double cpu; // milliseconds of all the process's threads
};

// Medians of `runs` timings. The processor time counts the pool's threads as
// well, and is what stays comparable on a busy machine. `between` runs before
// each timing, untimed.
Timing median(const std::function<void()>& job, int runs, const std::function<void()>& between = nullptr)
{
    auto cpuNow = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        if (between)
            between();
        double cpu = cpuNow();
        auto start = std::chrono::steady_clock::now();
        job();
        walls.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpus.push_back(cpuNow() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return { walls[walls.size() / 2], cpus[cpus.size() / 2] };
}

std::shared_ptr<ui::Image> page(const ui::Color& tint)
{
    auto label = std::make_shared<ui::Label>(ui::Rect { 0, 0, 375, 667 });
    label->setBackgroundColor(tint);
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "山风吹过竹林，远处传来几声鸟鸣。他停下脚步，回头望了一眼来时的路。";
    label->setText(text);
    label->setFont(ui::Font::systemFont(19));
    label->setNumberOfLines(0);
    return ui::Renderer::snapshot(*label, 2, true);
}

// A chapter of about 20,000 characters of our own prose.
std::string chapterText()
{
    static const char* const kLines[] = {
        "河湾里的灯坊开了三代，门口那盏铜灯从来没有熄过。",
        "阿岚每天天不亮就起来擦灯罩，一共四十九只，一只也不能漏。",
        "傍晚的时候，她坐在门槛上剥豆子，看着渡船一趟一趟地来回。",
        "雨下了整整三天，街上的青石板亮得能照出人影。",
    };
    std::string text;
    for (int i = 0; i < 220; ++i) {
        text += "<p>　　";
        for (int j = 0; j < 4; ++j)
            text += kLines[(i + j) % 4];
        text += "</p>";
    }
    return text;
}

void waitForStore()
{
    bool done = false;
    RCCoreDataManager::defaultManager().writerQueue().async([&done] { done = true; });
    foundation::RunLoop::runUntil([&] { return done; }, 60);
    foundation::RunLoop::drain();
}

// The reading screen in the style without animation, on one long chapter.
void measureReadingScreen()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-reader-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    foundation::AppHome::setRoot(pattern);
    foundation::RunLoop::useManualClock();
    auto user = std::make_shared<User>();
    user->passid = 1;
    DUVOApplication::sharedApplication().setUser(user);
    foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
    auto& settings = ReaderSettingManager::shareUserDataManager();
    auto row = settings.readerSetting();
    row->setPagemode(2);
    row->setFontsize(18);
    settings.persistentReaderSetting(row);
    RCBookInfoManager::createBookInfoWithParams({ { "id", "7" }, { "title", "长河灯影" } });
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        foundation::Value::array({ { { "id", "c0" }, { "title", "第1章 铜灯" } } }), 0, "7");
    waitForStore();
    if (!RCBookManager::defaultManager().writeBookTextWithBookID("7", "c0", chapterText()))
        return;
    const double residentBefore = benchsupport::residentMegabytes();
    benchsupport::resetPeakResident();
    auto& book = ChapterManager::shareChapterManager();
    book.setBookType(ChapterManager::OnlineNovel);
    book.setBookId("7");

    host::HeadlessHost host;
    auto window = host.keyWindow();
    auto screen = DUVOFolivo::init();
    window->setRootViewController(DUVOBaseNavCtrl::make(screen));
    host.advance(0.5);
    screen->updateViewAfterTransitionFinished();
    host.advance(0.1);

    const double scale = ui::Screen::main().scale();
    const ui::Rect bounds = ui::Screen::main().bounds();
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, int(bounds.width() * scale), int(bounds.height() * scale));
    auto drawScreen = [&] {
        window->layoutIfNeeded();
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        ui::Renderer::drawScreen(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };
    // A page's text alone: laid out in a page view's text view and drawn.
    auto drawText = [&](const std::u16string& text) {
        DUVOReaderView view({ 20, 40, bounds.width() - 40, bounds.height() - 65 });
        view.setContentText(text);
        view.renderView();
        ui::Renderer::snapshot(view, scale, false);
    };
    drawScreen();
    const double openPeak = benchsupport::peakResidentMegabytes() - residentBefore;
    auto& layout = PaginateManager::sharePaginateManager();
    const auto pages = static_cast<int>(layout.pageCount());
    std::u16string middle = screen->currentReaderPage()->textContent();

    bool forward = true;
    auto tap = [&] {
        auto page = screen->currentReaderPage();
        if (page->currentPage() >= pages - 2)
            forward = false;
        else if (page->currentPage() <= 1)
            forward = true;
        host.tap({ forward ? bounds.width() - 30 : 30, bounds.height() / 2 });
        window->layoutIfNeeded();
    };
    auto turn = [&] {
        tap();
        drawScreen();
    };
    // The reader reads a while between taps: what the screen does then (the
    // pages beside the one shown made ahead) is not part of the tap.
    auto read = [&] { host.advance(1); };
    for (int i = 0; i < 4; ++i)
        read(), turn();
    middle = screen->currentReaderPage()->textContent();
    const int runs = 40;
    Timing textAlone = median([&] { drawText(middle); }, runs);
    Timing turned = median(turn, runs, read);
    Timing screenOnly = median(drawScreen, runs);
    Timing tapped = median(tap, runs, [&] {
        read();
        drawScreen();
    });
    Timing drawAfterTap = median(drawScreen, runs, [&] {
        read();
        tap();
    });

    int size = 18;
    auto changeFont = [&] {
        size = size == 18 ? 20 : 18;
        auto r = settings.readerSetting();
        r->setFontsize(size);
        settings.persistentReaderSetting(r);
        foundation::NotificationCenter::defaultCenter().post(
            OptionViewController::kFontSizeDidChangeNotification);
        drawScreen();
    };
    auto paginateAndDraw = [&] {
        size = size == 18 ? 20 : 18;
        auto r = settings.readerSetting();
        r->setFontsize(size);
        settings.persistentReaderSetting(r);
        layout.paginate();
        drawText(middle);
    };
    // The baseline is that work on one thread; the same work with the
    // layout's helper threads, as the change does it, is printed beside it.
    const text::TextLayout::Threads layoutThreads = text::TextLayout::threads();
    auto paginateAndDrawOnOneThread = [&] {
        text::TextLayout::setThreads({ 0, std::numeric_limits<std::int64_t>::max() });
        paginateAndDraw();
        text::TextLayout::setThreads(layoutThreads);
    };
    auto changeFontOnOneThread = [&] {
        text::TextLayout::setThreads({ 0, std::numeric_limits<std::int64_t>::max() });
        changeFont();
        text::TextLayout::setThreads(layoutThreads);
    };
    // Between two changes the reader reads, as between two taps: the pages
    // a change takes off are let go of then (back to back, each change
    // would lay its pages out in memory never touched before).
    for (int i = 0; i < 3; ++i)
        read(), changeFont(), paginateAndDraw(), read(), paginateAndDrawOnOneThread(),
            changeFontOnOneThread();
    Timing relaid = median(changeFont, 15, read);
    Timing relaidOnOneThread = median(changeFontOnOneThread, 15, read);
    Timing baseline = median(paginateAndDrawOnOneThread, 15, read);
    Timing withHelpers = median(paginateAndDraw, 15, read);

    std::printf("\nreading screen, style without animation, %d pages of one chapter\n", pages);
    std::printf("  the book opened to its first page drawn: peak resident +%.1f MB above the app before it\n",
        openPeak);
    std::printf("                                      wall ms  ratio   cpu ms  ratio\n");
    auto line = [](const char* name, Timing t, Timing base, const char* goal) {
        std::printf("  %-34s  %7.3f %5.2fx  %7.3f %5.2fx  (goal %s)\n", name, t.wall, t.wall / base.wall,
            t.cpu, t.cpu / base.cpu, goal);
    };
    std::printf("  one page's text drawn (baseline)    %7.3f         %7.3f\n", textAlone.wall, textAlone.cpu);
    line("tap to the new page drawn", turned, textAlone, "<= 1.2x");
    std::printf(
        "    of which the tap %.3f ms, the screen drawn after it %.3f ms (the same screen again: %.3f ms)\n",
        tapped.wall, drawAfterTap.wall, screenOnly.wall);
    std::printf("  paginate + one page (baseline)      %7.3f         %7.3f  (layout on one thread)\n",
        baseline.wall, baseline.cpu);
    line("font size to the new page drawn", relaid, baseline, "<= 1.1x");
    std::printf(
        "  paginate + one page, %d layout helpers %6.3f %5.2fx  %7.3f %5.2fx  (the change against it: "
        "%.2fx wall)\n",
        layoutThreads.helpers, withHelpers.wall, withHelpers.wall / baseline.wall, withHelpers.cpu,
        withHelpers.cpu / baseline.cpu, relaid.wall / withHelpers.wall);
    line("font size, layout on one thread", relaidOnOneThread, baseline, "<= 1.1x");
    cairo_surface_destroy(surface);
    screen->goBack();
    foundation::RunLoop::drain();
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
}

// The curl's frames, and their ratios to a page copy.
void measureCurl()
{
    const double scale = 2;
    ui::Size size { 375, 667 };
    auto front = page(ui::Color::rgb(250, 240, 214));
    auto under = page(ui::Color::rgb(222, 236, 250));
    auto back = page(ui::Color::rgb(200, 196, 186));
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 750, 1334);

    auto copy = [&] {
        cairo_t* cr = cairo_create(out);
        cairo_set_source_surface(cr, front->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(out);
    };
    auto curl = [&](ui::Point corner, ui::Point finger) {
        auto geometry
            = ui::PageCurlGeometry::fromFinger(size, corner, finger, 375 * ui::PageCurl::kRadiusShare);
        return [=] {
            ui::PageCurl::render(out, front->surface(), back->surface(), under->surface(), scale, geometry);
        };
    };
    const int runs = 60;
    for (int i = 0; i < 5; ++i)
        copy(), curl({ 375, 667 }, { 187, 540 })();
    Timing baseline = median(copy, runs);
    Timing corner = median(curl({ 375, 667 }, { 187, 540 }), runs);
    Timing edge = median(curl({ 375, 333 }, { 187, 333 }), runs);
    cpu_set_t usable;
    int processors = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 0;
    std::printf("page curl frame, 750 x 1334, %d processors usable\n", processors);
    std::printf("                                      wall ms  ratio   cpu ms  ratio\n");
    std::printf("  copy of one page bitmap (baseline)  %7.3f         %7.3f\n", baseline.wall, baseline.cpu);
    auto line = [&](const char* name, Timing t) {
        std::printf("  %-34s  %7.3f %5.2fx  %7.3f %5.2fx  (goal <= 3x wall, <= 4x cpu)\n", name, t.wall,
            t.wall / baseline.wall, t.cpu, t.cpu / baseline.cpu);
    };
    line("curl from the corner, half way", corner);
    line("curl from the edge, half way", edge);
    cairo_surface_destroy(out);
}

// Keeps this process to the first `count` processors it may use, before any
// thread starts, so the curl's work has that many threads at most.
bool limitProcessors(int count)
{
    cpu_set_t allowed, kept;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    CPU_ZERO(&kept);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            CPU_SET(cpu, &kept), ++taken;
    return sched_setaffinity(0, sizeof kept, &kept) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    foundation::configureAllocator();
    // --curl-on N: only the curl, on N processors (the run below starts it
    // with 2 and 1).
    if (argc == 3 && std::string(argv[1]) == "--curl-on") {
        if (!limitProcessors(std::max(1, std::atoi(argv[2]))))
            return 1;
        foundation::RunLoop::initialize();
        std::printf("\nlimited to %s processors: ", argv[2]);
        measureCurl();
        return 0;
    }
    foundation::RunLoop::initialize();
    measureCurl();
    std::fflush(stdout);
    // The same frames with the work on two threads at most, then on the
    // calling thread alone, each in a process of its own, as the pool's
    // threads are made at its start.
    for (const char* processors : { "2", "1" }) {
        pid_t child = 0;
        char* const childArgv[]
            = { argv[0], const_cast<char*>("--curl-on"), const_cast<char*>(processors), nullptr };
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgv, environ) == 0) {
            int status = 0;
            waitpid(child, &status, 0);
        }
    }
    foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
    measureReadingScreen();
    return 0;
}
