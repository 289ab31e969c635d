// The app in the real GTK window, at scale 1 and 2, opening a book from the
// shelf, showing the reader's bars, leaving by its back button and switching
// tabs, over and over with real clicks. The closing transition shrinks the
// page's picture to nothing; its last frames are painted at a sweep of
// moments, so some land where the picture is a few thousandths of a point.
// No paint may fail (GTK's "drawing failure" warnings, the view layer's
// own), and the app's X resources and memory stay flat.
//
// Four rounds (four books, eight tab switches) in the suite, the first a
// warm-up that also visits every other tab; READER_SOAK_ROUNDS=<n> for a long
// run. What the app holds may not grow a round after the warm-up.
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionView.h"
#include "reader/DUVOFolivo.h"
#include "reader/controls/MenuTopView.h"
#include "shelf/BookAnimator.h"
#include "shelf/BookShelfView.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "tests/app/WindowFixture.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

// GCC says it builds with AddressSanitizer one way, clang another.
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_LIVE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_LIVE_HEAP 1
#endif
#endif
#ifdef SOAK_LIVE_HEAP
// The sanitizer's runtime (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace testsupport;

namespace {

// What the X server holds for one client, through its X-Resource extension.
struct XResources {
    bool known = false;
    std::map<std::string, unsigned> counts; // by resource type: PIXMAP, WINDOW, GC, PICTURE...
    unsigned long long pixmapBytes = 0;
    unsigned count(const std::string& type) const
    {
        auto it = counts.find(type);
        return it == counts.end() ? 0 : it->second;
    }
};

// A raw request of the extension on a connection of our own (the library
// that wraps it is not needed for two requests).
XResources xResourcesOf(std::uint32_t clientResource)
{
    XResources out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return out;
    }
    static xcb_extension_t extension = { "X-Resource", 0 };
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(c, &extension);
    auto ask = [&](std::uint8_t minor) -> std::vector<std::uint8_t> {
        struct {
            std::uint8_t major, minor;
            std::uint16_t length;
            std::uint32_t client;
        } request { 0, 0, 2, clientResource };
        iovec parts[3] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        xcb_protocol_request_t info {};
        info.count = 1;
        info.ext = &extension;
        info.opcode = minor;
        info.isvoid = 0;
        unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &info);
        xcb_generic_error_t* error = nullptr;
        auto* reply = static_cast<std::uint8_t*>(xcb_wait_for_reply(c, sequence, &error));
        std::free(error);
        if (!reply)
            return {};
        std::uint32_t words = 0;
        std::memcpy(&words, reply + 4, 4);
        std::vector<std::uint8_t> bytes(reply, reply + 32 + std::size_t(words) * 4);
        std::free(reply);
        return bytes;
    };
    if (present && present->present) {
        auto types = ask(2); // QueryClientResources
        auto pixmaps = ask(3); // QueryClientPixmapBytes
        if (types.size() >= 32 && pixmaps.size() >= 16) {
            std::uint32_t n = 0;
            std::memcpy(&n, types.data() + 8, 4);
            for (std::uint32_t i = 0; i < n && 32 + (i + 1) * 8 <= types.size(); ++i) {
                std::uint32_t atom = 0, count = 0;
                std::memcpy(&atom, types.data() + 32 + i * 8, 4);
                std::memcpy(&count, types.data() + 36 + i * 8, 4);
                auto* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
                if (name) {
                    out.counts[std::string(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name))]
                        = count;
                    std::free(name);
                }
            }
            std::uint32_t low = 0, high = 0;
            std::memcpy(&low, pixmaps.data() + 8, 4);
            std::memcpy(&high, pixmaps.data() + 12, 4);
            out.pixmapBytes = (std::uint64_t(high) << 32) | low;
            out.known = true;
        }
    }
    xcb_disconnect(c);
    return out;
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Bytes the program holds on the heap now; under the address sanitizer its
// own count, as freed blocks wait in its quarantine and keep the resident
// size up.
double liveHeapMegabytes()
{
#ifdef SOAK_LIVE_HEAP
    return double(__sanitizer_get_current_allocated_bytes()) / (1 << 20);
#else
    return double(mallinfo2().uordblks) / (1 << 20);
#endif
}

struct Sample {
    int round = 0;
    XResources x;
    long residentKb = 0;
    double heapMb = 0;
};

// What the process writes to its standard error while it lives (GTK's
// warnings, "drawing failure for widget" among them, go there), kept in a
// file and passed on when it ends.
class StandardErrorCopy {
public:
    explicit StandardErrorCopy(const std::filesystem::path& file)
        : m_file(file)
    {
        std::fflush(stderr);
        m_saved = dup(2);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
    }
    ~StandardErrorCopy() { text(); }
    // Everything written so far; standard error is its own again.
    const std::string& text()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
            std::ifstream in(m_file);
            std::ostringstream read;
            read << in.rdbuf();
            m_text = read.str();
            std::fwrite(m_text.data(), 1, m_text.size(), stderr);
        }
        return m_text;
    }

private:
    std::filesystem::path m_file;
    int m_saved = -1;
    std::string m_text;
};

class ReaderSoakWindowTest : public ScaledWindowFixture {
protected:
    void SetUp() override
    {
        ScaledWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        standardError.emplace(home() / "stderr.txt");
        // The reader's first-use guide would take the first tap.
        foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
        viewLayerLog
            = foundation::Log::addSink([this](foundation::Log::Level level, const std::string& line) {
                  if (level >= foundation::Log::Level::Warning
                      && (line.find("failed to draw") != std::string::npos
                          || line.find("paint failed") != std::string::npos))
                      failedPaints.push_back(line);
              });
    }

    void step(double seconds)
    {
        for (int i = 0; i < int(std::round(seconds * 10)); ++i)
            advance(0.1);
        ui::Application::shared().layoutIfNeeded();
    }
    bool until(const std::function<bool()>& done)
    {
        return waitFor([&] {
            step(0.1);
            return done();
        });
    }
    // The window paints the views as they are at the clock's time now.
    void paintNow()
    {
        const int painted = window.paintCount();
        ui::Application::shared().setNeedsDisplay();
        EXPECT_TRUE(waitFor(
            [&] {
                window.pump();
                return window.paintCount() > painted || !failedPaints.empty();
            },
            "the window's paint"));
    }
    std::shared_ptr<DUVOBookshelfViewController> shelf() const
    {
        return std::dynamic_pointer_cast<DUVOBookshelfViewController>(
            delegate->bookViewController()->bookshelfViewController());
    }
    std::shared_ptr<ui::NavigationController> shelfStack() const { return tabStack(0); }
    std::shared_ptr<DUVOFolivo> reader() const
    {
        return std::dynamic_pointer_cast<DUVOFolivo>(shelfStack()->topViewController());
    }
    bool onShelf() const { return shelfStack()->topViewController() == shelf(); }

    // One round: a book opened and left, and a trip to another tab. The
    // clock moves only as far as each slide needs; waits are for the click
    // to arrive. The window paints where the drawing is hardest: the reader,
    // the closing's frames, another tab.
    void round(int number)
    {
        SCOPED_TRACE("round " + std::to_string(number));
        const bool shots = number == 0;
        auto grid = shelf()->shelfView()->collectionView();
        grid->layoutIfNeeded();
        auto book = grid->cellForItem({ 0, 0 });
        ASSERT_TRUE(book) << "no book on the shelf";
        click(*book);
        ASSERT_TRUE(waitFor([&] { return reader() != nullptr; }, "the reader opened"));
        advance(BookAnimator::kDuration);
        ASSERT_TRUE(until([&] { return reader()->view()->alpha() >= 1; }));
        // A text book is laid out off the main thread, and till then the
        // reader takes no tap: a busy machine can make that outlast the opening.
        ASSERT_TRUE(waitFor(
            [&] { return !reader()->isLayingOut() && reader()->currentReaderPage(); }, "the book laid out"));
        paintNow();
        if (shots)
            shoot("soak_reader");
        click({ 187, 333 });
        // A tap waits out a double tap on the clock.
        ASSERT_TRUE(until([&] { return reader()->showMenuState(); }));
        advance(0.4);
        if (shots) {
            paintNow();
            shoot("soak_reader_bars");
        }
        // The closing lays its pictures over the window when the click
        // arrives; the clock stands still till then.
        auto key = ui::Application::shared().keyWindow();
        const std::size_t views = key->subviews().size();
        click(*reader()->topView()->backContrl());
        ASSERT_TRUE(
            waitFor([&] { return key->subviews().size() > views; }, "the closing's pictures laid over"));
        // Half way (the cover turned in perspective); its last frame before
        // the end, at a different share of a 60th of a second each round
        // (the golden ratio's steps cover it evenly); the first, a
        // millisecond before the end, and some later ones find the page a
        // few thousandths of a point wide. Then the frame after the end.
        constexpr double kFrame = 1.0 / 60;
        const double early = std::fmod(0.0618 + number * 0.6180339887, 1.0) * kFrame;
        advance(BookAnimator::kDuration / 2);
        paintNow();
        if (shots)
            shoot("soak_closing");
        advance(BookAnimator::kDuration / 2 - early);
        paintNow();
        advance(kFrame);
        paintNow();
        ASSERT_TRUE(until([&] { return onShelf(); }));
        if (shots) {
            paintNow();
            shoot("soak_shelf");
        }
        ASSERT_TRUE(failedPaints.empty()) << failedPaints.front();

        visitTab(1 + std::size_t(number) % (tabs()->viewControllers().size() - 1), number < 3);
    }
    // A trip to another tab and back to the shelf.
    void visitTab(std::size_t other, bool shot)
    {
        clickTab(other);
        ASSERT_TRUE(waitForTab(other));
        advance(0.3);
        paintNow();
        if (shot)
            shoot("soak_tab" + std::to_string(other));
        clickTab(0);
        ASSERT_TRUE(waitForTab(0));
        advance(0.3);
        ASSERT_TRUE(until([&] { return onShelf(); }));
    }

    void shoot(const std::string& name)
    {
        if (last)
            g_object_unref(last);
        last = grab();
        saveShot(name + "_at_" + std::to_string(GetParam()) + "x.png");
    }

    static void progress(const Sample& s)
    {
        std::printf("%5d  %7u  %9llu  %7u  %3u  %8u  %11ld  %7.1f\n", s.round, s.x.count("PIXMAP"),
            s.x.pixmapBytes / 1024, s.x.count("WINDOW"), s.x.count("GC"), s.x.count("PICTURE"), s.residentKb,
            s.heapMb);
        std::fflush(stdout);
    }
    // The app settled, so what the X server holds is what the app keeps:
    // every tab's page (a tab left remakes its page) has loaded and drawn, as
    // a page's picture is a pixmap made at its first drawing, and the server
    // has handled every request the app sent, the frees of a dropped page's
    // pixmap among them: they wait in the app's output buffer until the GLib
    // loop next turns, and a round can end on clock steps that never turn it.
    void settle()
    {
        ASSERT_TRUE(until([&] {
            for (std::size_t i = 1; i < tabs()->viewControllers().size(); ++i) {
                auto page = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(
                    tabStack(i)->viewControllers().front());
                if (page && page->isViewLoaded() && page->bookWebView() && !loaded(page))
                    return false;
            }
            return true;
        })) << "a tab's page did not finish loading";
        gdk_display_sync(gtk_widget_get_display(window.widget()));
    }
    Sample sample(int number)
    {
        Sample s;
        s.round = number;
        s.x = xResourcesOf(std::uint32_t(gdk_x11_window_get_xid(gtk_widget_get_window(window.widget()))));
        s.residentKb = residentKilobytes();
        s.heapMb = liveHeapMegabytes();
        return s;
    }

    // How much a count grows a round: the least-squares slope through the samples.
    static double slope(const std::vector<Sample>& samples, const std::function<double(const Sample&)>& value)
    {
        const double n = double(samples.size());
        double meanX = 0, meanY = 0;
        for (const auto& s : samples) {
            meanX += s.round / n;
            meanY += value(s) / n;
        }
        double covariance = 0, variance = 0;
        for (const auto& s : samples) {
            covariance += (s.round - meanX) * (value(s) - meanY);
            variance += (s.round - meanX) * (s.round - meanX);
        }
        return variance > 0 ? covariance / variance : 0;
    }

    std::optional<StandardErrorCopy> standardError;
    std::vector<std::string> failedPaints;
    foundation::Observation viewLayerLog;
};

TEST_P(ReaderSoakWindowTest, openingAndLeavingBooksAndSwitchingTabsNeverFailsAPaintNorGrows)
{
    const char* env = std::getenv("READER_SOAK_ROUNDS");
    const int rounds = std::max(4, env ? std::atoi(env) : 4);
    // Caches fill in the first rounds, and each other tab makes its page on
    // its first visit, which the warm-up pays for; growth is measured from
    // the sample after it on.
    const int warm = std::max(1, std::min(6, rounds / 4));
    std::vector<Sample> samples;
    for (int number = 0; number < rounds; ++number) {
        round(number);
        for (std::size_t other = 2; number == warm - 1 && other < tabs()->viewControllers().size(); ++other)
            if (!HasFatalFailure())
                visitTab(other, true);
        if (!HasFatalFailure())
            settle();
        if (HasFatalFailure())
            break;
        samples.push_back(sample(number));
        if (number % 10 == 9)
            progress(samples.back());
    }
    ASSERT_FALSE(HasFatalFailure());
    // The window still shows the shelf in colour (its wood, a cover), not a flat grey.
    paintNow();
    EXPECT_TRUE(screenShows([](GdkPixbuf* shot) {
        const int s = gdk_pixbuf_get_width(shot) / 375;
        auto [r, g, b] = pixel(shot, 187 * s, 400 * s);
        return std::max({ r, g, b }) - std::min({ r, g, b }) > 20;
    })) << describe({ { 187 * GetParam(), 400 * GetParam() } });
    const std::string& errors = standardError->text();
    std::istringstream lines(errors);
    int failures = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("drawing failure") != std::string::npos && failures++ < 3)
            ADD_FAILURE() << line;
    EXPECT_EQ(failures, 0) << "GTK's drawing failures";
    EXPECT_TRUE(failedPaints.empty())
        << failedPaints.size() << " failed, the first: " << failedPaints.front();

    // The figures, for the record.
    std::printf("round  pixmaps  pixmap-KB  windows  gcs  pictures  resident-KB  heap-MB\n");
    for (const auto& s : samples)
        if (s.round < warm + 3 || s.round % 10 == 0 || s.round == rounds - 1)
            progress(s);

    // Flat: from the warm-up's end on, no count grows a round (one thing
    // kept a round is a slope of one, whatever the number of rounds), and
    // what the last round holds is no more than the most the warm-up held
    // (the window's paint buffers come and go) and a little.
    const Sample& to = samples.back();
    ASSERT_TRUE(to.x.known) << "the X server answered no X-Resource query";
    const std::vector<Sample> measured(samples.begin() + (warm - 1), samples.end());
    for (const char* type : { "PIXMAP", "WINDOW", "GC", "PICTURE" })
        EXPECT_LT(slope(measured, [&](const Sample& s) { return s.x.count(type); }), 0.5)
            << type << " a round, after the warm-up";
    const unsigned long long window = 4ull * 375 * 667 * GetParam() * GetParam();
    unsigned long long mostBytes = 0;
    std::map<std::string, unsigned> most;
    for (int k = 0; k < warm; ++k) {
        mostBytes = std::max(mostBytes, samples[std::size_t(k)].x.pixmapBytes);
        for (const auto& [type, count] : samples[std::size_t(k)].x.counts)
            most[type] = std::max(most[type], count);
    }
    for (const char* type : { "PIXMAP", "WINDOW", "GC", "PICTURE" })
        EXPECT_LE(to.x.count(type), most[type] + 2) << type;
    EXPECT_LE(to.x.pixmapBytes, mostBytes + 2 * window) << "two window-sized bitmaps more at most";
    // One page's picture is 1 MB at scale 1 and 4 MB at scale 2. The web
    // engine keeps up to two window-sized bitmaps for each tab's web view
    // and drops those of a hidden view on its own timer, in real time, and
    // makes them again when the view draws: a sample may find them or not
    // (53 or 78 MB at scale 2 on one machine, four seconds apart, nothing
    // else done), so they are allowed beside the growth.
    const Sample& from = samples[std::size_t(warm - 1)];
    const double engineBitmapsMb
        = 2.0 * double(tabs()->viewControllers().size() - 1) * double(window) / (1 << 20);
    EXPECT_LT(to.heapMb - from.heapMb, 24 + engineBitmapsMb) << "live heap grew";
#ifndef SOAK_LIVE_HEAP
    EXPECT_LT(to.residentKb - from.residentKb, 48 * 1024) << "resident size grew";
#endif
}

INSTANTIATE_TEST_SUITE_P(AtScale, ReaderSoakWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
