/*
 * Turns the bytes of a text, handed over in chunks, into UTF-16 and refuses malformed bytes
 * instead of substituting for them. decode picks the routine for the encoding; a character cut by
 * the chunk's end waits in m_held, or inside the ICU converter for GB18030, until a later call
 * completes it. Chunks must therefore come in order, with last set on the final one so that an
 * unfinished character counts as an error. After one failure the decoder stays failed.
 */
#include "reader/LocalTextDecoder.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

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
    // ICU's default callback would put U+FFFD in place of malformed bytes; stopping makes
    // ucnv_toUnicode report an error, which decodeGb18030 turns into a failure.
    ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
}

LocalTextDecoder::~LocalTextDecoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

std::optional<std::size_t> LocalTextDecoder::decode(std::string_view bytes, bool last, char16_t* out)
{
    if (m_failed)
        return std::nullopt;
    std::optional<std::size_t> written;
    switch (m_encoding) {
    case Encoding::Utf8:
        written = decodeUtf8(bytes, last, out);
        break;
    case Encoding::Gb18030:
        written = decodeGb18030(bytes, last, out);
        break;
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian:
        written = decodeUtf16(bytes, last, out);
        break;
    }
    m_failed = !written;
    return written;
}

std::size_t LocalTextDecoder::pendingBytes() const
{
    // Only GB18030 has a converter, and it keeps cut bytes to itself, so ICU has to be asked for
    // their number.
    if (!m_converter)
        return m_held.size();
    UErrorCode status = U_ZERO_ERROR;
    const int32_t pending = ucnv_toUCountPending(m_converter, &status);
    return U_SUCCESS(status) && pending > 0 ? static_cast<std::size_t>(pending) : 0;
}

std::optional<std::size_t> LocalTextDecoder::decodeUtf8(std::string_view bytes, bool last, char16_t* out)
{
    char16_t* write = out;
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
        // Takes only the bytes the held character still lacks: with E4 B8 held and a chunk
        // starting with AD, length is 3, take is 1, and U+4E2D is written before the rest is
        // decoded. A chunk too short to finish the character is held whole and yields 0 units.
        const std::size_t take = std::min(length - m_held.size(), bytes.size());
        m_held.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_held.size() < length) {
            if (last)
                return std::nullopt;
            return 0;
        }
        int32_t at = 0;
        UChar32 c = 0;
        U8_NEXT(m_held.data(), at, static_cast<int32_t>(m_held.size()), c);
        if (c < 0 || at != static_cast<int32_t>(m_held.size()))
            return std::nullopt;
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
            // U8_NEXT reports an error for a cut sequence too, so the position decides: reaching
            // size means a valid beginning, stopping earlier means a wrong trail byte, as in E4
            // 41.
            if (c >= 0 || at < size)
                return std::nullopt;
            m_held.assign(data + i, static_cast<std::size_t>(size - i));
            break;
        }
        UChar32 c = 0;
        U8_NEXT(data, i, size, c);
        if (c < 0)
            return std::nullopt;
        append(c);
    }
    return static_cast<std::size_t>(write - out);
}

std::optional<std::size_t> LocalTextDecoder::decodeGb18030(std::string_view bytes, bool last, char16_t* out)
{
    const char* source = bytes.data();
    UChar* target = out;
    UErrorCode status = U_ZERO_ERROR;
    // The out buffer needs room for maxUnits(bytes.size()) units, the limit given to ICU here.
    // Passing last as the flush flag makes a sequence cut at the end of the text an error.
    ucnv_toUnicode(m_converter, &target, out + maxUnits(bytes.size()), &source, bytes.data() + bytes.size(),
        nullptr, last, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    const auto written = static_cast<std::size_t>(target - out);
    // Whole-file reading turned any unpaired surrogate into U+FFFD.
    for (std::size_t i = 0; i < written; ++i) {
        if (U16_IS_LEAD(out[i]) && i + 1 < written && U16_IS_TRAIL(out[i + 1]))
            ++i;
        else if (U16_IS_SURROGATE(out[i]))
            out[i] = 0xFFFD;
    }
    return written;
}

std::optional<std::size_t> LocalTextDecoder::decodeUtf16(std::string_view bytes, bool last, char16_t* out)
{
    // A byte or a lead surrogate held from the chunk before goes first.
    std::string joined;
    if (!m_held.empty()) {
        joined.reserve(m_held.size() + bytes.size());
        joined.append(m_held).append(bytes);
        m_held.clear();
        // The view now points into joined, which lives until the return; the leftover is copied
        // into m_held before that.
        bytes = joined;
    }
    const bool little = m_encoding == Encoding::Utf16LittleEndian;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t k) {
        const unsigned a = data[2 * k];
        const unsigned b = data[2 * k + 1];
        return static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
    };
    char16_t* write = out;
    std::size_t i = 0;
    for (; i < units; ++i) {
        const char16_t unit = unitAt(i);
        if (!U16_IS_SURROGATE(unit)) {
            *write++ = unit;
            continue;
        }
        if (!U16_IS_LEAD(unit))
            return std::nullopt;
        if (i + 1 == units)
            break; // its trail comes with the next chunk
        const char16_t trail = unitAt(i + 1);
        if (!U16_IS_TRAIL(trail))
            return std::nullopt;
        *write++ = unit;
        *write++ = trail;
        ++i;
    }
    // The leftover is an odd byte, a lead surrogate or both, so at most 3 bytes. Little-endian 3D
    // D8 00 leaves i at 0 and holds all three; when DE follows, the joined bytes give the pair
    // D83D DE00.
    m_held.assign(bytes.substr(2 * i));
    if (last && !m_held.empty())
        return std::nullopt;
    return static_cast<std::size_t>(write - out);
}
