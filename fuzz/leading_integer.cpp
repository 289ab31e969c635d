// The integer readers of texts against a reference in 128 bits: blanks, an
// optional sign and the leading digits, the 64-bit range's ends reached and
// passed. The input is the text; each reader must give the reference's value.
#include "platform/foundation/ValueReading.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// Hand-scans the text into a Reading, from which the entry point derives what each library reader
// must return: a clamped number for leadingInteger, an optional for the integerOfText modes. It
// scans twice, since blanks may be skipped for the leading readers but not for the whole-text one.
// Any disagreement aborts, which the fuzzer records as a crash.
struct Reading {
    bool digits = false;
    bool inRange = false;
    std::size_t end = 0;
    __int128 value = 0; // capped just past the 64-bit range, keeping its sign
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

Reading reference(std::string_view text, bool skipBlanks)
{
    // 2^64 lies outside the 64-bit range with either sign, so a capped magnitude still reads as
    // out of range, and cap * 10 + 9 fits in 128 bits however many digits follow.
    constexpr __int128 cap = __int128(1) << 64;
    std::size_t i = 0;
    while (skipBlanks && i < text.size() && blank(text[i]))
        ++i;
    int sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        sign = text[i++] == '-' ? -1 : 1;
    Reading reading;
    __int128 magnitude = 0;
    const std::size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(cap, magnitude * 10 + (text[i] - '0'));
    reading.digits = i != first;
    reading.end = i;
    reading.value = sign * magnitude;
    // Tested after the sign is applied because the ends differ: 9223372036854775808 is out of
    // range, -9223372036854775808 is not.
    reading.inRange = reading.value >= std::numeric_limits<std::int64_t>::min()
        && reading.value <= std::numeric_limits<std::int64_t>::max();
    return reading;
}

std::int64_t clamped(__int128 value)
{
    if (value < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    if (value > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using foundation::IntegerText;

    const Reading leading = reference(text, true);
    if (foundation::leadingInteger(text) != (leading.digits ? clamped(leading.value) : 0))
        std::abort();

    std::optional<std::int64_t> expected;
    // Out of range means no value here, where leadingInteger gives the nearest end.
    if (leading.digits && leading.inRange)
        expected = static_cast<std::int64_t>(leading.value);
    if (foundation::integerOfText(text, IntegerText::Leading) != expected)
        std::abort();

    const Reading whole = reference(text, false);
    // Drops the leading result; otherwise " 12" would still expect 12.
    expected.reset();
    // "12x" fails on end (2 of 3), " 12" on digits.
    if (whole.digits && whole.inRange && whole.end == text.size())
        expected = static_cast<std::int64_t>(whole.value);
    if (foundation::integerOfText(text, IntegerText::Whole) != expected)
        std::abort();

    if (foundation::integerOfText(text, IntegerText::Refused))
        std::abort();
    return 0;
}
