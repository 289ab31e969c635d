// Cold start of the app to its first tab drawn (headless, a home whose store
// holds 100 books), against a process that opens the same store file and
// draws an empty window. The stand-in book service runs in the parent, so
// the app restores its session as it would at home (the first, unmeasured
// run registers). Each run is a fresh process of this program; the ratio
// (app / baseline) of the medians is printed.
//
//   bench_startup [--runs N]
#include "app/AppDelegate.h"
#include "app/RCBookViewController.h"
#include "bench/support/Median.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "tools/bookservice/BookService.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kBooks = 100;
// Nothing listens here: statistics requests fail at once and never hold it up.
constexpr const char* kDeadService = "http://127.0.0.1:9/";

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

// The app: start-up until the root's first tab is drawn.
int runApp()
{
    AppDelegate::initialize();
    auto delegate = AppDelegate::shared();
    delegate->didFinishLaunchingWithOptions(foundation::Value());
    foundation::RunLoop::runUntil([&] { return delegate->bookViewController() != nullptr; }, 10);
    host::HeadlessHost host;
    ui::Application::shared().layoutIfNeeded();
    auto shot = host.screenshot();
    return shot && delegate->bookViewController() ? 0 : 1;
}

// The baseline: the same store opened and an empty window drawn.
int runBaseline()
{
    auto context = RCCoreDataManager::defaultManager().managedObjectContext();
    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->setBackgroundColor(ui::Color::white(1));
    window->makeKeyAndVisible();
    host::HeadlessHost host;
    ui::Application::shared().layoutIfNeeded();
    auto shot = host.screenshot();
    return shot && context ? 0 : 1;
}

double timeChild(const std::string& self, const std::string& mode, const std::string& home)
{
    return benchsupport::medianMilliseconds(
        [&] {
            pid_t pid = fork();
            if (pid == 0) {
                execl(self.c_str(), self.c_str(), "--child", mode.c_str(), home.c_str(), (char*)nullptr);
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::fprintf(stderr, "%s run failed (status %d)\n", mode.c_str(), status);
        },
        1);
}

} // namespace

int main(int argc, char** argv)
{
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Error);
    setenv("READER_STATS_SERVICE_BASE_URL", kDeadService, 1);
    setenv("READER_ANALYTICS_PING_BASE_URL", kDeadService, 1);
    if (argc == 4 && std::string(argv[1]) == "--child") {
        foundation::AppHome::setRoot(argv[3]);
        return std::string(argv[2]) == "app" ? runApp() : runBaseline();
    }
    int runs = 9;
    if (argc == 3 && std::string(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));

    bookservice::BookService service(std::filesystem::path(READER_SOURCE_DIR) / "tools/bookservice/data");
    if (!service.start()) {
        std::fprintf(stderr, "the stand-in book service could not start\n");
        return 1;
    }
    setenv("READER_BOOK_SERVICE_BASE_URL", service.baseUrl().c_str(), 1);

    auto home = std::filesystem::temp_directory_path() / ("bench-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    prepare(home);
    std::string self = std::filesystem::read_symlink("/proc/self/exe");

    // Warm the file cache once each, then alternate so the machine's load falls on both.
    timeChild(self, "app", home);
    timeChild(self, "baseline", home);
    std::vector<double> app, baseline;
    for (int i = 0; i < runs; ++i) {
        app.push_back(timeChild(self, "app", home));
        baseline.push_back(timeChild(self, "baseline", home));
    }
    std::sort(app.begin(), app.end());
    std::sort(baseline.begin(), baseline.end());
    double a = app[app.size() / 2], b = baseline[baseline.size() / 2];
    std::printf(
        "cold start to the first tab drawn: %.1f ms; store opened and an empty window drawn: %.1f ms\n", a,
        b);
    std::printf("ratio (app / baseline): %.2fx (goal <= 1.5x)\n", a / b);
    std::filesystem::remove_all(home);
    return 0;
}
