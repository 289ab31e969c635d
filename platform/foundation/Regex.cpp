/*
 * Compiles patterns with ICU and runs them over UTF-8 text. A pattern is compiled once by make()
 * and then only read; each search converts the text to ICU's string type and builds a fresh
 * matcher, so no position or result carries over between calls. Results are converted back to
 * UTF-8. ICU reports errors through a status value, which every search turns into its plain "no
 * match" answer, the count so far or the unchanged text. The static forms compile the pattern on
 * each call, so a pattern used often is better kept as an object.
 */
#include "platform/foundation/Regex.h"

#include "platform/foundation/IcuString.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace foundation {

namespace {

    // A matcher over its own copy of the text; ICU keeps a pointer to the input,
    // so the two live and die together and never move.
    class Matching {
    public:
        Matching(const icu::RegexPattern& pattern, std::string_view text)
            : m_input(icuString(text))
        {
            UErrorCode status = U_ZERO_ERROR;
            m_matcher.reset(pattern.matcher(m_input, status));
            if (U_FAILURE(status))
                m_matcher.reset();
        }
        Matching(const Matching&) = delete;
        Matching& operator=(const Matching&) = delete;

        // Nullptr when ICU could not make the matcher.
        icu::RegexMatcher* matcher() const { return m_matcher.get(); }

    private:
        // Declared before the matcher so that it is built first and destroyed last; the matcher
        // refers to it throughout.
        icu::UnicodeString m_input;
        std::unique_ptr<icu::RegexMatcher> m_matcher;
    };

} // namespace

// Defined here to keep ICU's headers out of Regex.h. Copies of a Regex share one compiled pattern
// through the shared pointer.
struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

// Translates the option bits one by one into ICU's flags: 5, for example, is CaseInsensitive
// together with Multiline. Other bits are ignored.
std::optional<Regex> Regex::make(std::string_view pattern, int options)
{
    uint32_t flags = 0;
    if (options & CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & DotMatchesAll)
        flags |= UREGEX_DOTALL;
    if (options & Multiline)
        flags |= UREGEX_MULTILINE;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icuString(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return std::nullopt;
    auto holder = std::make_shared<Compiled>();
    holder->pattern = std::move(compiled);
    return Regex(std::move(holder));
}

// A failure during matching, such as ICU running out of backtracking stack, answers false just
// like text without a match.
bool Regex::find(std::string_view text) const
{
    Matching matching(*m_compiled->pattern, text);
    icu::RegexMatcher* matcher = matching.matcher();
    if (!matcher)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

// The match must span the text from start to end: "b" is found in "abc" but does not match it.
bool Regex::matches(std::string_view text) const
{
    Matching matching(*m_compiled->pattern, text);
    icu::RegexMatcher* matcher = matching.matcher();
    if (!matcher)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

// The result has one entry per group of the pattern plus the whole match, so indexes stay fixed
// even for groups that took no part. The pattern (a)|(b) on "b" gives "b", "", "b".
std::optional<std::vector<std::string>> Regex::firstMatch(std::string_view text) const
{
    Matching matching(*m_compiled->pattern, text);
    icu::RegexMatcher* matcher = matching.matcher();
    if (!matcher)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    std::vector<std::string> groups;
    // Runs up to and including groupCount(), which does not count group 0.
    for (int32_t group = 0; group <= matcher->groupCount(); ++group) {
        // ICU calls do nothing when handed a failed status, so without this reset one failing
        // group would blank all the later ones.
        status = U_ZERO_ERROR;
        icu::UnicodeString value = matcher->group(group, status);
        groups.push_back(U_SUCCESS(status) ? utf8String(value) : std::string());
    }
    return groups;
}

// The replacement is ICU syntax, so a literal $ or backslash in it needs a backslash in front. An
// error, such as naming a group the pattern does not have, returns the whole text unchanged and
// not a partial result.
std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    Matching matching(*m_compiled->pattern, text);
    icu::RegexMatcher* matcher = matching.matcher();
    if (!matcher)
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = matcher->replaceAll(icuString(replacement), status);
    if (U_FAILURE(status))
        return std::string(text);
    return utf8String(result);
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". After an empty match ICU moves
// on by itself, so the loop ends; an error ends it with the count reached so far.
int Regex::matchCount(std::string_view text) const
{
    Matching matching(*m_compiled->pattern, text);
    icu::RegexMatcher* matcher = matching.matcher();
    if (!matcher)
        return 0;
    int count = 0;
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        if (!matcher->find(status) || U_FAILURE(status))
            return count;
        ++count;
    }
}

bool Regex::find(std::string_view text, std::string_view pattern, int options)
{
    auto regex = make(pattern, options);
    return regex && regex->find(text);
}

bool Regex::matches(std::string_view text, std::string_view pattern, int options)
{
    auto regex = make(pattern, options);
    return regex && regex->matches(text);
}

std::string Regex::replaceAll(
    std::string_view text, std::string_view pattern, std::string_view replacement, int options)
{
    auto regex = make(pattern, options);
    return regex ? regex->replaceAll(text, replacement) : std::string(text);
}

} // namespace foundation
