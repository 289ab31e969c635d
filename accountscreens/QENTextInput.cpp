/*
 * Trims, measures and tests typed text with static functions that share no state. The pattern
 * tests go through whole(), which demands a match of the complete text, so their patterns need no
 * anchors. Two functions use Regex directly instead: isURL() has to find a link inside longer
 * text, and passwordLevel() counts matches.
 */
#include "accountscreens/QENTextInput.h"

#include "platform/foundation/Regex.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/TextDrawing.h"

#include <algorithm>

using foundation::Regex;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool whole(std::string_view text, std::string_view pattern) { return Regex::matches(text, pattern); }

} // namespace

bool QENTextInput::isEmptyText(std::string_view text) { return deleteAllSpace(text).empty(); }

bool QENTextInput::spaceCharacterExist(std::string_view text)
{
    return text.find(' ') != std::string_view::npos;
}

std::string QENTextInput::deleteAllSpace(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

double QENTextInput::widthOfStringByfont(const std::string& text, double fontSize)
{
    // The huge box keeps the text from wrapping, so the width is the natural one.
    ui::TextStyle style;
    style.font = ui::Font::systemFont(fontSize);
    style.numberOfLines = 0;
    return ui::TextDrawing::boundingSize(text, style, { 1e9, 1e9 }).width;
}

bool QENTextInput::isMatchesRegex(std::string_view text, const std::optional<std::string>& pattern)
{
    return pattern && whole(text, *pattern);
}

bool QENTextInput::isValidateEmail(std::string_view text)
{
    return whole(text, "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
}

bool QENTextInput::isValidateMobile(std::string_view text) { return whole(text, "1\\d{10}"); }

bool QENTextInput::isChineseWord(std::string_view text) { return whole(text, "[一-龥]"); }

bool QENTextInput::isHTMLLabel(std::string_view text)
{
    return whole(text, "<(\\S*?)[^>]*>.*?</\\1>|<.*? />");
}

bool QENTextInput::isURL(const std::optional<std::string>& text)
{
    if (!text)
        return false;
    // The first thing a link detector would take for a link: a scheme'd
    // address, or a bare "www." one.
    auto link = Regex::make("(?:[a-zA-Z][a-zA-Z0-9+.-]*://|www\\.)([^\\s/?#:]*)", Regex::CaseInsensitive);
    if (!link)
        return false;
    auto found = link->firstMatch(*text);
    if (!found)
        return false;
    std::string host = (*found)[1];
    if ((*found)[0].rfind("www.", 0) == 0 || (*found)[0].rfind("WWW.", 0) == 0)
        host = "www." + host;
    return whole(host, "[a-zA-Z0-9-.]+");
}

bool QENTextInput::isBarCode(std::string_view text)
{
    return text.size() == 13
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool QENTextInput::isStandardURL(std::string_view text)
{
    return whole(text,
        "(http[s]{0,1}|ftp)://[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/"
        "=<>]*)?");
}

bool QENTextInput::isChinesePhoneNumber(std::string_view text)
{
    return whole(text, "\\d{3}-\\d{8}|\\d{4}-\\d{8}");
}

bool QENTextInput::isChinesePhoneNumber2(std::string_view text)
{
    // Narrower than isValidateMobile() in its prefixes but open to a leading 0: a number starting
    // with 199 passes there and fails here.
    return whole(text, "^0?(13[0-9]|15[0-9]|18[0-9]|17[0-9]|14[0-9])[0-9]{8}");
}

bool QENTextInput::isTencentQQNumber(std::string_view text) { return whole(text, "[1-9][0-9]{4,}"); }

bool QENTextInput::isChinesePostCode(std::string_view text) { return whole(text, "[1-9]\\d{5}(?!\\d)"); }

bool QENTextInput::isChinesePersonalID(std::string_view text) { return whole(text, "\\d{15}|\\d{18}"); }

bool QENTextInput::isIPAddress(std::string_view text)
{
    return whole(text,
        "(http[s]{0,1}://|ftp://"
        "|)((?:(?:25[0-5]|2[0-4]\\d|((1\\d{2})|([1-9]?\\d)))\\.){3}(?:25[0-5]|2[0-4]\\d|(("
        "1\\d{2})|([1-9]?\\d))))");
}

int QENTextInput::passwordLevel(const std::optional<std::string>& text)
{
    if (!text)
        return 0;
    // Lengths and repeats count UTF-16 units, as the text's length does elsewhere in the app.
    const std::u16string characters = foundation::Unicode::toUtf16(*text);
    int score = static_cast<int>(std::min<std::size_t>(characters.size(), 18));
    // Each kind earns 4 points for its first match, 2 more from the second and 2 more from the
    // fifth. "1123" scores 4 for length and 6 for digits.
    for (const char* pattern : { "[0-9]", "[a-z]", "[A-Z]", "[^\\w_]" }) {
        auto kind = Regex::make(pattern, Regex::CaseInsensitive);
        const int count = kind ? kind->matchCount(*text) : 0;
        score += count >= 1 ? 4 : 0;
        score += count >= 2 ? 2 : 0;
        score += count >= 5 ? 2 : 0;
    }
    // Every character equal to the one before it costs a point, so "1123" ends at 9. There is no
    // floor: forty equal digits give 18 + 8 - 39 = -13.
    for (std::size_t i = 1; i < characters.size(); ++i)
        score -= characters[i] == characters[i - 1] ? 1 : 0;
    return score;
}
