// CharsetDetector guesses the encoding of imported text files (ICU's ucsdet).
// It only guesses: callers still decode with the named charset and handle a
// decoding error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class CharsetDetector {
public:
    struct Match {
        std::string name; // ICU's name, e.g. "UTF-8", "GB18030"
        int confidence = 0; // 0 to 100
    };

    // Nothing when ICU cannot name any charset.
    static std::optional<Match> detect(std::string_view bytes);
};

} // namespace foundation
