// monkey [--screen NAME] [--events N] [--each] [--seed S] [--away A]
//        [--rows R] [--scale K] [--shot FILE] [--list]
// Random taps, drags and swipes from a seed on the app's screens, on the
// manual clock, with the stand-in services in-process and a home of its own.
// With --screen the run stays on that screen (coming back to it after A
// events away); left alone it spreads the events over every screen (or gives
// each all of them, with --each), each screen in a process of its own. A
// crash or a sanitizer report ends a run with its screen, seed and event
// printed. Exit status 0 when every run finished.
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/Monkey.h"
#include "platform/ui/Screen.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Options {
    std::string screen;
    int events = 10000;
    unsigned seed = 1;
    int rows = 5000;
    double scale = 1;
    std::string shot;
    bool list = false;
    // A left-alone run gives every screen all the events, not a share.
    bool each = false;
    // Events away from its screen before a run is brought back to it.
    int away = 20;
};

int usage()
{
    std::fprintf(stderr,
        "usage: monkey [--screen NAME] [--events N] [--each] [--seed S] [--away A] [--rows R] [--scale K] "
        "[--shot FILE] [--list]\n");
    return 2;
}

// The result line goes out at once: a sanitizer report at exit must not swallow it.
void say(const char* format, const std::string& a, const std::string& b = "")
{
    std::printf(format, a.c_str(), b.c_str());
    std::fflush(stdout);
}

int runOne(const Options& options, const monkey::MonkeyScreen& screen)
{
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Error);
    foundation::RunLoop::useManualClock();
    ui::Screen::main().setSize({ 375, 667 });
    ui::Screen::main().setScale(options.scale);
    host::HeadlessHost headless;
    monkey::Stage stage(headless);
    stage.galleryRows = options.rows;
    if (auto failure = screen.open(stage)) {
        say("monkey: %s: could not open the screen: %s\n", screen.name, *failure);
        if (!options.shot.empty())
            headless.saveScreenshot(options.shot);
        return 1;
    }
    // Named first: a crash or a sanitizer report names only the seed and the event.
    std::printf("monkey: %s: %d events, seed %u\n", screen.name.c_str(), options.events, options.seed);
    std::fflush(stdout);
    int away = 0, returns = 0, onScreen = 0;
    std::string failure;
    host::MonkeyOptions run;
    run.seed = options.seed;
    run.events = options.events;
    run.check = [&](int) {
        if (screen.isShown(stage)) {
            away = 0;
            ++onScreen;
        } else if (++away > options.away) {
            if (auto error = screen.open(stage)) {
                failure = "could not come back to the screen: " + *error;
                return false;
            }
            away = 0;
            ++returns;
        }
        if (screen.holds && !screen.holds(stage)) {
            failure = "what the screen keeps no longer holds";
            return false;
        }
        return true;
    };
    run.aim = [&]() -> std::optional<ui::Rect> { return screen.isShown(stage) ? stage.aim() : std::nullopt; };
    auto start = std::chrono::steady_clock::now();
    auto report = host::runMonkey(headless, run);
    // Wall time, for the table of runs; the app itself runs on the manual clock.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    std::printf(
        "monkey: %s: %d events (%d taps, %d drags, %d swipes; %d ended on the screen, %d returns to it) in "
        "%lld s, seed %u: %s%s%s\n",
        screen.name.c_str(), report.events, report.taps, report.drags, report.swipes, onScreen, returns,
        static_cast<long long>(seconds.count()), options.seed, report.ok ? "ok" : report.failure.c_str(),
        failure.empty() ? "" : ": ", failure.c_str());
    std::fflush(stdout);
    if (!options.shot.empty())
        headless.saveScreenshot(options.shot);
    return report.ok ? 0 : 1;
}

// Each screen in a child process of its own, with its share of the events.
int runAll(const Options& options, const char* program)
{
    const auto& all = monkey::screens();
    int share = options.each ? options.events : std::max(1, options.events / static_cast<int>(all.size()));
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::vector<std::string> args = { program, "--screen", all[i].name, "--events", std::to_string(share),
            "--seed", std::to_string(options.seed + i), "--away", std::to_string(options.away), "--rows",
            std::to_string(options.rows), "--scale", std::to_string(options.scale) };
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, program, nullptr, nullptr, argv.data(), environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed.push_back(all[i].name);
            if (WIFSIGNALED(status))
                say("monkey: %s: ended by signal %s\n", all[i].name, std::to_string(WTERMSIG(status)));
        }
    }
    std::string names;
    for (const auto& name : failed)
        names += (names.empty() ? "" : ", ") + name;
    std::printf("monkey: %zu screens, %d events each, seeds from %u: %s%s\n", all.size(), share, options.seed,
        failed.empty() ? "ok" : "failed on ", names.c_str());
    std::fflush(stdout);
    return failed.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // No accessibility bridge: GTK's start-up for the store's web views
    // otherwise looks for the accessibility bus and can block on it.
    setenv("NO_AT_BRIDGE", "1", 0);
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--list") {
            options.list = true;
            continue;
        }
        if (flag == "--each") {
            options.each = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (flag == "--screen")
            options.screen = value;
        else if (flag == "--events")
            options.events = std::atoi(value.c_str());
        else if (flag == "--seed")
            options.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (flag == "--rows")
            options.rows = std::atoi(value.c_str());
        else if (flag == "--scale")
            options.scale = std::atof(value.c_str());
        else if (flag == "--away")
            options.away = std::atoi(value.c_str());
        else if (flag == "--shot")
            options.shot = value;
        else
            return usage();
    }
    if (options.list) {
        for (const auto& screen : monkey::screens())
            std::printf("%-18s %s\n", screen.name.c_str(), screen.what.c_str());
        return 0;
    }
    if (options.events < 1 || options.rows < 1 || options.away < 1
        || (options.scale != 1 && options.scale != 2))
        return usage();
    if (options.screen.empty())
        return runAll(options, "/proc/self/exe");
    const auto* screen = monkey::findScreen(options.screen);
    if (!screen) {
        std::fprintf(stderr, "monkey: no screen \"%s\" (see --list)\n", options.screen.c_str());
        return 2;
    }
    try {
        return runOne(options, *screen);
    } catch (const std::exception& error) {
        say("monkey: %s: %s\n", screen->name, error.what());
        return 1;
    }
}
