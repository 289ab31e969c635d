/*
 * Converts whole strings with encode and decode, and streams with Gb18030Decoder, all through
 * ICU's GB18030 converter and UTF-16. decode is the streaming decoder fed once and then finished.
 * feed and finish both go through convert, which keeps a count of consumed bytes across chunks so
 * that an error can be placed in the whole stream. The decoder owns its converter from
 * construction to destruction.
 */
#include "platform/foundation/Gb18030.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace foundation {

namespace {

    UConverter* openConverter()
    {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("GB18030", &status);
        if (U_FAILURE(status))
            return nullptr;
        status = U_ZERO_ERROR;
        // ICU's default is to put a substitute character in place of bad bytes and go on. Stopping
        // is what lets convert see the error and report its offset.
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        return converter;
    }

    void appendUtf8(const UChar* units, int32_t length, std::string& out)
    {
        if (length <= 0)
            return;
        size_t at = out.size();
        // One UTF-16 unit needs at most 3 UTF-8 bytes, and a surrogate pair needs 4 for its 2
        // units, so 3 per unit is enough: 2 units reserve 6 bytes. The surplus is cut off after
        // the conversion.
        out.resize(at + static_cast<size_t>(length) * 3);
        int32_t written = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8WithSub(out.data() + at, length * 3, &written, units, length, 0xfffd, nullptr, &status);
        // On failure the string goes back to its earlier length, so no zero bytes are left behind.
        out.resize(at + (U_SUCCESS(status) ? static_cast<size_t>(written) : 0));
    }

} // namespace

std::string Gb18030::encode(std::string_view utf8)
{
    icu::UnicodeString text
        = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("GB18030", &status);
    if (U_FAILURE(status))
        return {};
    // Sized for the longest possible result, so one conversion call is enough; the string is cut
    // to the real length below.
    std::string out(static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(text.length(), 4)), '\0');
    status = U_ZERO_ERROR;
    int32_t length = ucnv_fromUChars(
        converter, out.data(), static_cast<int32_t>(out.size()), text.getBuffer(), text.length(), &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        return {};
    out.resize(static_cast<size_t>(length));
    return out;
}

TextDecodeResult Gb18030::decode(std::string_view bytes)
{
    TextDecodeResult result;
    Gb18030Decoder decoder;
    // finish is needed after a good feed, since only flushing shows that the input ends inside a
    // character.
    if (decoder.feed(bytes, result.text))
        decoder.finish(result.text);
    result.errorOffset = decoder.errorOffset();
    return result;
}

Gb18030Decoder::Gb18030Decoder()
    : m_converter(openConverter())
{
    // An error at offset 0 makes convert return before it would use the null converter.
    if (!m_converter)
        m_errorOffset = 0;
}

Gb18030Decoder::~Gb18030Decoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

bool Gb18030Decoder::feed(std::string_view chunk, std::string& out) { return convert(chunk, false, out); }

bool Gb18030Decoder::finish(std::string& out) { return convert({}, true, out); }

bool Gb18030Decoder::convert(std::string_view chunk, bool flush, std::string& out)
{
    if (m_errorOffset)
        return false;
    const char* source = chunk.data();
    const char* sourceLimit = chunk.data() + chunk.size();
    char16_t buffer[8192];
    int32_t carried = 0; // a lead surrogate whose trail did not fit last round
    for (;;) {
        UChar* target = buffer + carried;
        UErrorCode status = U_ZERO_ERROR;
        const char* before = source;
        ucnv_toUnicode(
            m_converter, &target, buffer + std::size(buffer), &source, sourceLimit, nullptr, flush, &status);
        m_consumed += static_cast<size_t>(source - before);
        int32_t produced = static_cast<int32_t>(target - buffer);
        carried = 0;
        // A surrogate pair must reach appendUtf8 whole, or each half would become U+FFFD. When a
        // full buffer of 8192 units ends in a lead, 8191 are written now, and the lead moves to
        // slot 0 with the next round's output behind it.
        if (status == U_BUFFER_OVERFLOW_ERROR && produced > 0 && U16_IS_LEAD(buffer[produced - 1]))
            carried = 1;
        appendUtf8(buffer, produced - carried, out);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            if (carried)
                buffer[0] = buffer[produced - 1];
            continue;
        }
        if (U_FAILURE(status)) {
            // The converter has consumed the bad sequence; point at its first
            // byte. Bytes after it that came in an earlier chunk are held in the
            // converter to be read again, not given back: count them out too.
            char bad[8];
            int8_t badLength = static_cast<int8_t>(sizeof bad);
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidChars(m_converter, bad, &badLength, &ignored);
            size_t badBytes = U_SUCCESS(ignored) ? static_cast<size_t>(badLength) : 0;
            ignored = U_ZERO_ERROR;
            int32_t held = ucnv_toUCountPending(m_converter, &ignored);
            if (U_SUCCESS(ignored) && held > 0)
                badBytes += static_cast<size_t>(held);
            // With 10 bytes consumed, 2 of them bad and 1 held, the error is at offset 7. The
            // comparison keeps the unsigned subtraction from wrapping below zero.
            m_errorOffset = m_consumed >= badBytes ? m_consumed - badBytes : 0;
            return false;
        }
        return true;
    }
}

} // namespace foundation
