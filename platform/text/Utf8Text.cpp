/*
 * Encodes the text in one pass and records the byte offset of each UTF-16 unit, so byteOfUnit() is
 * a plain lookup and unitOfByte() a binary search.
 */
#include "platform/text/Utf8Text.h"

#include <algorithm>

namespace text {

namespace {
    void append(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

Utf8Text::Utf8Text(const std::u16string& string)
{
    // Three bytes per unit is the most needed: a surrogate pair takes four bytes for two units.
    m_bytes.reserve(string.size() * 3);
    m_byteOfUnit.reserve(string.size() + 1);
    for (std::size_t i = 0; i < string.size(); ++i) {
        char16_t unit = string[i];
        m_byteOfUnit.push_back(static_cast<std::uint32_t>(m_bytes.size()));
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < string.size() && string[i + 1] >= 0xDC00
            && string[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            char32_t c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(string[i + 1]) - 0xDC00);
            // The low surrogate gets the offset of the high one, so the map never decreases. An
            // "a", a pair and a "b" give 0, 1, 1, 5 and the end 6; byte 1 finds unit 1, the start
            // of the pair.
            m_byteOfUnit.push_back(static_cast<std::uint32_t>(m_bytes.size()));
            append(m_bytes, c);
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            append(m_bytes, 0xFFFD);
        } else {
            append(m_bytes, unit);
        }
    }
    m_byteOfUnit.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

std::int64_t Utf8Text::unitOfByte(std::size_t byte) const
{
    auto it = std::lower_bound(m_byteOfUnit.begin(), m_byteOfUnit.end(), byte);
    return it - m_byteOfUnit.begin();
}

} // namespace text
