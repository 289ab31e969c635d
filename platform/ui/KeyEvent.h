// A key press or release as the host's keyboard reported it, for a view that
// takes keys whole with its own input method (a web page). The codes are the
// host's own: X keysyms, hardware keycodes and GDK modifier bits.
#pragma once

#include <cstdint>

namespace ui {

struct KeyEvent {
    bool pressed = true;
    unsigned keyval = 0;
    unsigned keycode = 0; // 0: the view looks it up from keyval
    unsigned modifiers = 0;
    unsigned group = 0;
    bool isModifier = false;
    std::uint32_t time = 0; // milliseconds
};

} // namespace ui
