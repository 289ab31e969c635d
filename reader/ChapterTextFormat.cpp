/*
 * Decodes the bytes of local text files and reshapes text for layout. Decoding tries one encoding
 * after another and stops at the first that accepts the bytes. A chapter goes through a chain of
 * replacements whose order matters, while a local text goes through LocalTextNormaliser unit by
 * unit.
 */
#include "reader/ChapterTextFormat.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/CharsetDetector.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Unicode.h"
#include "reader/LocalTextNormaliser.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string replaceAllPlain(std::string_view text, std::string_view what, std::string_view with)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

} // namespace

std::string ChapterTextFormat::stringEncodingWithContentsOfFile(const std::string& path)
{
    auto bytes = foundation::AtomicFile::read(path);
    return bytes ? decodeLocalText(*bytes) : kUndecodableText;
}

std::string ChapterTextFormat::decodeLocalText(std::string_view bytes)
{
    // UTF-8 is tried first because its check is strict; GB18030 would accept much UTF-8 text as
    // other characters.
    if (foundation::Unicode::isValidUtf8(bytes)) {
        if (bytes.starts_with(kUtf8ByteOrderMark))
            bytes.remove_prefix(kUtf8ByteOrderMark.size());
        return std::string(bytes);
    }
    foundation::TextDecodeResult gb = foundation::Gb18030::decode(bytes);
    if (gb.ok())
        return std::move(gb.text);
    // Without a byte-order mark the detector's guess decides the byte order.
    auto guess = foundation::CharsetDetector::detect(bytes.substr(0, 64 * 1024));
    // No guess, or any guess other than UTF-16LE, means big-endian.
    const bool little = guess && guess->name == "UTF-16LE";
    if (auto utf16 = foundation::Unicode::decodeUtf16(bytes, little))
        return std::move(*utf16);
    return kUndecodableText;
}

std::u16string ChapterTextFormat::normaliseChapter(
    const std::string& title, const std::optional<std::string>& text)
{
    using foundation::Regex;
    if (!text)
        return foundation::Unicode::toUtf16(title + "\n");
    // With the title "T", "<p>a</p><p>b</p>" becomes "T\n\ta\n\tb". The closing tag at the end
    // goes first, or it would leave an empty last paragraph.
    std::string body
        = Regex::replaceAll(*text, "(</p>*$)|\xEF\xBC\x88(</P>*$)\xEF\xBC\x89", "", Regex::CaseInsensitive);
    // The stored line breaks must go before "</p>" becomes one, or the paragraph breaks would be
    // removed with them.
    body = Regex::replaceAll(body, "(\\r)|(\\n)|(<p>)|(<P>)", "", Regex::CaseInsensitive);
    body = replaceAllPlain(body, "</p>", "\n");
    body = replaceAllPlain(body, "</P>", "\n");
    // Also swallows blank space after a break, so empty paragraphs collapse and each line starts
    // with exactly one tab.
    body = Regex::replaceAll(body, "(?:\\n\\s*)", "\n\t", Regex::CaseInsensitive);
    body = Regex::replaceAll(body, "(?:^\\s*)", "\t", Regex::CaseInsensitive);
    return foundation::Unicode::toUtf16(title + "\n" + body);
}

std::u16string ChapterTextFormat::normaliseLocalText(std::string_view utf8)
{
    const std::u16string units = foundation::Unicode::toUtf16(utf8);
    std::u16string out;
    out.reserve(units.size() + 1);
    LocalTextNormaliser normaliser;
    normaliser.feed(units.data(), units.size(), [&out](char16_t unit) { out.push_back(unit); });
    return out;
}
