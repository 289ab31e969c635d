// monkey [--events N] [--seed S] [--rows R] [--shot FILE]
// Runs the monkey driver against the gallery (a tab bar, a navigation stack
// over a long table, pushed pages with alerts, sheets and controls) on the
// manual clock. Exit status 0 when the run finished; a crash or a sanitizer
// report ends the process with the seed and event printed.
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Gallery.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/Monkey.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    host::MonkeyOptions options;
    options.events = 10000;
    int rows = 5000;
    std::string shot;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        std::string value = argv[i + 1];
        if (flag == "--events")
            options.events = std::atoi(value.c_str());
        else if (flag == "--seed")
            options.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (flag == "--rows")
            rows = std::atoi(value.c_str());
        else if (flag == "--shot")
            shot = value;
        else {
            std::fprintf(stderr, "usage: monkey [--events N] [--seed S] [--rows R] [--shot FILE]\n");
            return 2;
        }
    }
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Error);
    foundation::RunLoop::useManualClock();
    host::HeadlessHost headless;
    host::Gallery gallery(rows);
    auto report = host::runMonkey(headless, options);
    std::printf("monkey: %d events (%d taps, %d drags, %d swipes), seed %u: %s\n", report.events, report.taps,
        report.drags, report.swipes, options.seed, report.ok ? "ok" : report.failure.c_str());
    if (!shot.empty())
        headless.saveScreenshot(shot);
    return report.ok ? 0 : 1;
}
