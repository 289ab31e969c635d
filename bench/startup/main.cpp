// Cold start of the app to its first tab drawn (headless, a home whose store
// holds 100 books), against a process that opens the same store file and
// draws an empty window. The stand-in book service runs in the parent, so
// the app restores its session as it would at home (the first, unmeasured
// run registers). Each run is a fresh process of this program, timed from
// the fork to the moment its screen is drawn (the child reports the clock
// through a pipe), so what the process does on its way out is not counted;
// the time to its exit is printed beside it. The ratio (app / baseline) of
// the medians is printed.
//
//   bench_startup [--runs N]
#include "app/AppDelegate.h"
#include "app/RCBookViewController.h"
#include "bench/support/AppProcess.h"
#include "bench/support/Median.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "tools/bookservice/BookService.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

using benchsupport::median;

namespace {

constexpr int kBooks = 100;

void prepare(const std::filesystem::path& home)
{
    foundation::AppHome::setRoot(home);
    foundation::Value books = foundation::Value::array();
    for (int i = 0; i < kBooks; ++i)
        books.push_back({ { "id", std::to_string(50000 + i) }, { "name", "书名" + std::to_string(i) },
            { "author", "作者" }, { "cover", "" } });
    RCBookInfoManager::createBooksWithParams(books);
    foundation::RunLoop::runUntil([] { return RCBookInfoManager::getAllBooksCount() == kBooks; }, 30);
    std::printf("store: %d books\n", RCBookInfoManager::getAllBooksCount());
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setInteger(RCBookViewController::kFirstUseKey, 1);
    if (!defaults.synchronize())
        std::fprintf(stderr, "startup: the first-use flag was not saved; the intro may show\n");
}

// Tells the parent when the screen was drawn: the monotonic clock (the
// parent's steady clock) in milliseconds.
void reportDrawn(int fd)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    if (write(fd, &ms, sizeof ms) != sizeof ms)
        std::fprintf(stderr, "startup: the drawing time was not reported\n");
    close(fd);
}

// The app: start-up until the root's first tab is drawn.
int runApp(int reportFd)
{
    AppDelegate::initialize();
    auto delegate = AppDelegate::shared();
    delegate->didFinishLaunchingWithOptions(foundation::Value());
    foundation::RunLoop::runUntil([&] { return delegate->bookViewController() != nullptr; }, 10);
    host::HeadlessHost host;
    ui::Application::shared().layoutIfNeeded();
    auto shot = host.screenshot();
    reportDrawn(reportFd);
    return shot && delegate->bookViewController() ? 0 : 1;
}

// The baseline: the same store opened and an empty window drawn.
int runBaseline(int reportFd)
{
    auto context = RCCoreDataManager::defaultManager().managedObjectContext();
    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->setBackgroundColor(ui::Color::white(1));
    window->makeKeyAndVisible();
    host::HeadlessHost host;
    ui::Application::shared().layoutIfNeeded();
    auto shot = host.screenshot();
    reportDrawn(reportFd);
    return shot && context ? 0 : 1;
}

struct Run {
    double drawn = 0; // fork to the screen drawn, in ms
    double exited = 0; // fork to the process gone
};

Run timeChild(const std::string& self, const std::string& mode, const std::string& home)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        execl(self.c_str(), self.c_str(), "--child", mode.c_str(), home.c_str(),
            std::to_string(fds[1]).c_str(), (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    double drawnAt = 0;
    const bool reported = read(fds[0], &drawnAt, sizeof drawnAt) == sizeof drawnAt;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!reported || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s run failed (status %d)\n", mode.c_str(), status);
    const double startMs = std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
    return { drawnAt - startMs, std::chrono::duration<double, std::milli>(end - start).count() };
}

} // namespace

int main(int argc, char** argv)
{
    benchsupport::setUpAppProcess();
    if (argc == 5 && std::string(argv[1]) == "--child") {
        foundation::AppHome::setRoot(argv[3]);
        const int reportFd = std::atoi(argv[4]);
        return std::string(argv[2]) == "app" ? runApp(reportFd) : runBaseline(reportFd);
    }
    int runs = 9;
    if (argc == 3 && std::string(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));

    bookservice::BookService service(benchsupport::bookServiceData());
    if (!benchsupport::startBookService(service))
        return 1;

    auto home = std::filesystem::temp_directory_path() / ("bench-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    prepare(home);
    std::string self = benchsupport::selfPath();

    // Warm the file cache once each, then alternate so the machine's load falls on both.
    timeChild(self, "app", home);
    timeChild(self, "baseline", home);
    std::vector<Run> app, baseline;
    for (int i = 0; i < runs; ++i) {
        app.push_back(timeChild(self, "app", home));
        baseline.push_back(timeChild(self, "baseline", home));
    }
    auto drawn = [](const std::vector<Run>& all) {
        std::vector<double> values;
        for (const Run& run : all)
            values.push_back(run.drawn);
        return median(values);
    };
    auto exited = [](const std::vector<Run>& all) {
        std::vector<double> values;
        for (const Run& run : all)
            values.push_back(run.exited);
        return median(values);
    };
    const double a = drawn(app), b = drawn(baseline);
    std::printf(
        "cold start to the first tab drawn: %.1f ms; store opened and an empty window drawn: %.1f ms\n", a,
        b);
    std::printf("ratio (app / baseline): %.2fx (goal <= 1.5x)\n", a / b);
    std::printf("to the process's exit: app %.1f ms, baseline %.1f ms (%.2fx)\n", exited(app),
        exited(baseline), exited(app) / exited(baseline));
    std::filesystem::remove_all(home);
    return 0;
}
