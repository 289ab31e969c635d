// UTF-8 copy of a UTF-16 text with the map between the two, so that Pango's
// byte indices can be answered as UTF-16 offsets. Unpaired surrogates become
// U+FFFD and keep their one unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace text {

class Utf8Text {
public:
    explicit Utf8Text(const std::u16string& string);

    const std::string& bytes() const { return m_bytes; }
    std::size_t byteOfUnit(std::int64_t unit) const { return m_byteOfUnit[static_cast<std::size_t>(unit)]; }
    // The first unit whose bytes start at or after `byte`.
    std::int64_t unitOfByte(std::size_t byte) const;

private:
    std::string m_bytes;
    std::vector<std::uint32_t> m_byteOfUnit; // one per unit, plus the end
};

} // namespace text
