// The monkey driver: random taps, drags and swipes against whatever is on
// screen, from a seed, so a run that breaks can be replayed. A crash or a
// sanitizer report ends the process; the death callback names the seed and
// the event, and the run stops early when `check` answers false.
#pragma once

#include "platform/host/HeadlessHost.h"

#include <functional>
#include <optional>
#include <string>

namespace host {

struct MonkeyOptions {
    unsigned seed = 1;
    int events = 1000;
    // Relative weights of the kinds of event.
    int taps = 6;
    int drags = 3;
    int swipes = 1; // quick drags from the left edge or across
    // While it answers a rectangle (in window points), three taps and drags in
    // four land inside it: a sheet that any tap beside it closes gets its
    // share. Empty or answering nothing: anywhere on the screen, the same
    // events a seed always gave.
    std::function<std::optional<ui::Rect>()> aim;
    // Called after every event; answering false stops the run as failed.
    std::function<bool(int event)> check;
};

struct MonkeyReport {
    int events = 0;
    int taps = 0;
    int drags = 0;
    int swipes = 0;
    bool ok = true;
    std::string failure;
};

MonkeyReport runMonkey(HeadlessHost& host, const MonkeyOptions& options);

} // namespace host
