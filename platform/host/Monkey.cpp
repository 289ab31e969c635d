/*
 * Sends a seeded stream of random taps, drags and swipes through a HeadlessHost and counts them in
 * a report. Each turn of the loop picks a kind by weight, performs it, moves the clock by a random
 * pause and then asks the check. One generator feeds the choice of kind, the points and the
 * pauses, so adding or removing a single draw changes the events that follow it for a given seed.
 */
#include "platform/host/Monkey.h"

#include "platform/host/Driving.h"
#include "platform/ui/Screen.h"

#include <cstdio>
#include <random>

// The death callback exists only in a sanitizer's runtime, not in a plain build.
#if defined(__SANITIZE_ADDRESS__)
#define READER_HAS_SANITIZER_DEATH_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define READER_HAS_SANITIZER_DEATH_CALLBACK 1
#endif
#endif
#ifdef READER_HAS_SANITIZER_DEATH_CALLBACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace host {

namespace {

    // The sanitizer's callback takes no arguments, so the run leaves its place here; an event of
    // -1 means that no run is under way.
    unsigned g_seed = 0;
    int g_event = -1;

#ifdef READER_HAS_SANITIZER_DEATH_CALLBACK
    void sayWhere()
    {
        if (g_event >= 0)
            std::fprintf(stderr, "monkey: died at event %d of the run with seed %u\n", g_event, g_seed);
    }
#endif

} // namespace

MonkeyReport runMonkey(HeadlessHost& host, const MonkeyOptions& options)
{
    MonkeyReport report;
    std::mt19937 random(options.seed);
    g_seed = options.seed;
#ifdef READER_HAS_SANITIZER_DEATH_CALLBACK
    __sanitizer_set_death_callback(sayWhere);
#endif
    ui::Rect screen = ui::Screen::main().bounds();
    std::uniform_real_distribution<double> x(0, screen.width() - 0.01), y(0, screen.height() - 0.01);
    std::uniform_real_distribution<double> unit(0, 1);
    // With the default weights 6, 3 and 1 the total is 10: picks 0 to 5 tap, 6 to 8 drag and 9
    // swipes. The lower bound of 1 keeps the remainder below defined when all weights are zero.
    int total = std::max(1, options.taps + options.drags + options.swipes);
    for (int i = 0; i < options.events; ++i) {
        g_event = i;
        int pick = static_cast<int>(random() % total);
        // Inside the aimed-at rectangle, or anywhere.
        std::optional<ui::Rect> area = options.aim ? options.aim() : std::nullopt;
        if (area)
            area = area->intersection(screen);
        // The extra draw is made only when there is an area to hit, so a run without one keeps its
        // sequence.
        bool inside = area && !area->isEmpty() && random() % 4 != 0;
        auto point = [&]() -> ui::Point {
            if (inside)
                return { area->x() + unit(random) * area->width(),
                    area->y() + unit(random) * area->height() };
            double px = x(random);
            return { px, y(random) };
        };
        if (pick < options.taps) {
            host.tap(point());
            host.advance(unit(random) * 0.4);
            ++report.taps;
        } else if (pick < options.taps + options.drags) {
            ui::Point from = point();
            ui::Point to = point();
            int steps = 2 + static_cast<int>(random() % 10);
            host.drag(from, to, steps, 0.05 + unit(random) * 0.5);
            host.advance(unit(random) * 0.8);
            ++report.drags;
        } else {
            double row = y(random);
            if (random() % 2)
                edgeSwipe(host, row, 60 + unit(random) * 300, 0.1 + unit(random) * 0.3, random() % 4 != 0);
            else
                host.drag({ screen.width() - 20, row }, { 40, row + unit(random) * 20 }, 4, 0.08);
            host.advance(unit(random) * 0.6);
            ++report.swipes;
        }
        report.events = i + 1;
        if (options.check && !options.check(i)) {
            report.ok = false;
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "check failed after event %d (seed %u)", i, options.seed);
            report.failure = buffer;
            break;
        }
    }
    host.touchCancel();
    settle(host, 5);
    // Cleared only after settling, so a crash while things come to rest is still reported under
    // the last event.
    g_event = -1;
    return report;
}

} // namespace host
