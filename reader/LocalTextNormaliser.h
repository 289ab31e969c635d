// LocalTextNormaliser normalises a local text file's UTF-16 units as they
// stream by: every run of line breaks and the white space after it becomes
// one line feed and a tab, and the text starts with a tab instead of its
// leading white space. Its whole state is two flags, so it can stop and go
// on from any unit. White space is all in the basic plane, so a surrogate
// never is.
#pragma once

#include <unicode/uchar.h>

#include <cstddef>

struct LocalTextNormaliser {
    bool started = false;
    bool skippingWhiteSpace = true;

    // Hands the normalised units to `sink`; the leading tab comes with the
    // first call, also one with no units.
    template <typename Sink> void feed(const char16_t* units, std::size_t count, Sink&& sink)
    {
        if (!started) {
            started = true;
            sink(u'\t');
        }
        for (std::size_t i = 0; i < count; ++i) {
            const char16_t unit = units[i];
            if (skippingWhiteSpace) {
                if (u_isUWhiteSpace(unit))
                    continue;
                skippingWhiteSpace = false;
            }
            if (unit == u'\r' || unit == u'\n') {
                sink(u'\n');
                sink(u'\t');
                skippingWhiteSpace = true;
                continue;
            }
            sink(unit);
        }
    }
};
