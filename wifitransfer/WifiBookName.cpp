/*
 * Works on file names as raw UTF-8 bytes. Both validators walk the text through one strict
 * decoder, which moves the caller's position forward only when it accepts a character, so a
 * failure has to end the walk. The other functions never decode: they look at single bytes and
 * assume well-formed text, so utf16Length is exact only for a name that would pass isValidUtf8.
 */
#include "wifitransfer/WifiBookName.h"

#include <climits>
#include <unistd.h>

namespace WifiBookName {

namespace {

    // Decodes one UTF-8 sequence; nothing for an invalid or overlong one.
    std::optional<char32_t> next(std::string_view text, std::size_t& position)
    {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(position);
        int extra = lead < 0x80   ? 0
            : (lead >> 5) == 0x6  ? 1
            : (lead >> 4) == 0xE  ? 2
            : (lead >> 3) == 0x1E ? 3
                                  : -1;
        // Refuses a sequence cut short by the end of the text before its continuation bytes are
        // read: with E4 as the last byte, extra is 2 and position + 2 is past the end.
        if (extra < 0 || position + static_cast<std::size_t>(extra) >= text.size())
            return std::nullopt;
        // The mask keeps the lead's payload bits, 0x0F for a three-byte form. E4 BD A0 gives 4,
        // then 0x13D, then 0x4F60.
        char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            unsigned char continuation = byte(position + static_cast<std::size_t>(i));
            if ((continuation & 0xC0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (continuation & 0x3F);
        }
        // Indexed by the number of continuation bytes, the smallest value that needs that many. C0
        // AF decodes to 0x2F, below 0x80, so a slash cannot pass in a two-byte spelling.
        static const char32_t minimum[] = { 0, 0x80, 0x800, 0x10000 };
        if (value < minimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        position += static_cast<std::size_t>(extra) + 1;
        return value;
    }

} // namespace

std::string lastPathComponent(std::string_view path)
{
    if (path.empty())
        return {};
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return "/";
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isValidUtf8(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size()) {
        if (!next(text, position))
            return false;
    }
    return true;
}

bool isAcceptable(std::string_view name, std::size_t maxBytes)
{
    if (name.empty() || name.size() > maxBytes || name.front() == '.')
        return false;
    std::size_t position = 0;
    while (position < name.size()) {
        auto character = next(name, position);
        if (!character || *character < 0x20 || *character == 0x7F || (*character >= 0x80 && *character < 0xA0)
            || *character == '/' || *character == '\\')
            return false;
    }
    return true;
}

std::size_t maxNameBytes(const std::string& folder)
{
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 both on failure and when there is no limit; either way NAME_MAX applies.
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

std::string displayName(std::string_view name)
{
    std::string shown;
    for (std::size_t i = 0; i < name.size();) {
        // Matches anywhere and is case-sensitive: "a.txt.txt" becomes "a", while "a.TXT" stays
        // whole.
        if (name.substr(i, 4) == ".txt") {
            i += 4;
            continue;
        }
        shown += name[i++];
    }
    return shown;
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t length = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80)
            ++length;
        if ((byte & 0xF8) == 0xF0)
            ++length; // a character beyond the BMP takes two units
    }
    return length;
}

} // namespace WifiBookName
