#include "reader/LocalTextDecoder.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace {

// Room for the units of `bytes` more bytes after what `out` holds: no
// encoding here makes more units than bytes, but for a few held ones.
char16_t* grow(std::u16string& out, std::size_t bytes)
{
    const std::size_t at = out.size();
    out.resize(at + bytes + 8);
    return out.data() + at;
}

} // namespace

LocalTextDecoder::LocalTextDecoder(Encoding encoding)
    : m_encoding(encoding)
{
    if (encoding != Encoding::Gb18030)
        return;
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open("GB18030", &status);
    if (U_FAILURE(status)) {
        m_converter = nullptr;
        m_failed = true;
        return;
    }
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
}

LocalTextDecoder::~LocalTextDecoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

bool LocalTextDecoder::decode(std::string_view bytes, bool last, std::u16string& out)
{
    if (m_failed)
        return false;
    bool ok = false;
    switch (m_encoding) {
    case Encoding::Utf8:
        ok = decodeUtf8(bytes, last, out);
        break;
    case Encoding::Gb18030:
        ok = decodeGb18030(bytes, last, out);
        break;
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian:
        ok = decodeUtf16(bytes, last, out);
        break;
    }
    m_failed = !ok;
    return ok;
}

std::size_t LocalTextDecoder::pendingBytes() const
{
    if (!m_converter)
        return m_held.size();
    UErrorCode status = U_ZERO_ERROR;
    const int32_t pending = ucnv_toUCountPending(m_converter, &status);
    return U_SUCCESS(status) && pending > 0 ? static_cast<std::size_t>(pending) : 0;
}

bool LocalTextDecoder::decodeUtf8(std::string_view bytes, bool last, std::u16string& out)
{
    const std::size_t start = out.size();
    char16_t* write = grow(out, bytes.size());
    auto append = [&write](UChar32 c) {
        if (c <= 0xFFFF) {
            *write++ = static_cast<char16_t>(c);
        } else {
            *write++ = U16_LEAD(c);
            *write++ = U16_TRAIL(c);
        }
    };
    // First the character the last chunk ended inside.
    if (!m_held.empty()) {
        const auto length
            = static_cast<std::size_t>(1 + U8_COUNT_TRAIL_BYTES(static_cast<unsigned char>(m_held[0])));
        const std::size_t take = std::min(length - m_held.size(), bytes.size());
        m_held.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_held.size() < length) {
            out.resize(start);
            return !last;
        }
        int32_t at = 0;
        UChar32 c = 0;
        U8_NEXT(m_held.data(), at, static_cast<int32_t>(m_held.size()), c);
        if (c < 0 || at != static_cast<int32_t>(m_held.size()))
            return false;
        append(c);
        m_held.clear();
    }
    const char* data = bytes.data();
    const auto size = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < size;) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte < 0x80) {
            *write++ = byte;
            ++i;
            continue;
        }
        const int32_t length = 1 + U8_COUNT_TRAIL_BYTES(byte);
        if (length > size - i && !last && U8_IS_LEAD(byte)) {
            // Its trail bytes come with the next chunk, unless the ones here
            // already rule it out.
            int32_t at = i;
            UChar32 c = 0;
            U8_NEXT(data, at, size, c);
            if (c >= 0 || at < size)
                return false;
            m_held.assign(data + i, static_cast<std::size_t>(size - i));
            break;
        }
        UChar32 c = 0;
        U8_NEXT(data, i, size, c);
        if (c < 0)
            return false;
        append(c);
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    return !last || m_held.empty();
}

bool LocalTextDecoder::decodeGb18030(std::string_view bytes, bool last, std::u16string& out)
{
    const std::size_t start = out.size();
    const char* source = bytes.data();
    const char* const sourceLimit = source + bytes.size();
    std::size_t written = start;
    for (;;) {
        out.resize(written + static_cast<std::size_t>(sourceLimit - source) + 8);
        UChar* target = reinterpret_cast<UChar*>(out.data()) + written;
        UChar* const targetLimit = reinterpret_cast<UChar*>(out.data()) + out.size();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(m_converter, &target, targetLimit, &source, sourceLimit, nullptr, last, &status);
        written = static_cast<std::size_t>(target - reinterpret_cast<UChar*>(out.data()));
        out.resize(written);
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status))
            return false;
        break;
    }
    // Whole-file reading turned any unpaired surrogate into U+FFFD.
    for (std::size_t i = start; i < out.size(); ++i) {
        if (U16_IS_LEAD(out[i]) && i + 1 < out.size() && U16_IS_TRAIL(out[i + 1]))
            ++i;
        else if (U16_IS_SURROGATE(out[i]))
            out[i] = 0xFFFD;
    }
    return true;
}

bool LocalTextDecoder::decodeUtf16(std::string_view bytes, bool last, std::u16string& out)
{
    std::string joined;
    if (!m_held.empty()) {
        joined.reserve(m_held.size() + bytes.size());
        joined.append(m_held).append(bytes);
        m_held.clear();
        bytes = joined;
    }
    const bool little = m_encoding == Encoding::Utf16LittleEndian;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    char16_t* write = grow(out, units);
    std::size_t i = 0;
    auto unitAt = [&](std::size_t k) {
        const unsigned a = data[2 * k];
        const unsigned b = data[2 * k + 1];
        return static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
    };
    for (; i < units; ++i) {
        const char16_t unit = unitAt(i);
        if (!U16_IS_SURROGATE(unit)) {
            *write++ = unit;
            continue;
        }
        if (!U16_IS_LEAD(unit))
            return false;
        if (i + 1 == units)
            break; // its trail comes with the next chunk
        const char16_t trail = unitAt(i + 1);
        if (!U16_IS_TRAIL(trail))
            return false;
        *write++ = unit;
        *write++ = trail;
        ++i;
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    m_held.assign(bytes.substr(2 * i));
    return !last || m_held.empty();
}
