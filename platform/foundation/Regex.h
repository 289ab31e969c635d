// Regex runs ICU regular expressions on UTF-8 text. A pattern that does not
// compile is a failure value (nothing, or false), never an exception. A Regex
// object is not shared between threads; make one per thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class Regex {
public:
    enum Option { None = 0, CaseInsensitive = 1, DotMatchesAll = 2, Multiline = 4 };

    // Nothing when the pattern does not compile.
    static std::optional<Regex> make(std::string_view pattern, int options = None);

    // Somewhere in the text.
    bool find(std::string_view text) const;
    // The whole text.
    bool matches(std::string_view text) const;
    // Groups of the first match (group 0 is the match), nothing when none.
    std::optional<std::vector<std::string>> firstMatch(std::string_view text) const;
    // Every match replaced; "$1" in the replacement names a group.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;
    int matchCount(std::string_view text) const;

    // One-off forms; a bad pattern answers false or the text unchanged.
    static bool find(std::string_view text, std::string_view pattern, int options = None);
    static bool matches(std::string_view text, std::string_view pattern, int options = None);
    static std::string replaceAll(
        std::string_view text, std::string_view pattern, std::string_view replacement, int options = None);

private:
    struct Compiled;
    explicit Regex(std::shared_ptr<const Compiled> compiled)
        : m_compiled(std::move(compiled))
    {
    }
    std::shared_ptr<const Compiled> m_compiled;
};

} // namespace foundation
