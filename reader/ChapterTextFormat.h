// ChapterTextFormat turns stored text into what pagination lays out. Chapter
// texts lose their paragraph tags and line breaks and get one paragraph per
// line, each starting with a tab, under a title line; a local text file's runs
// of line breaks collapse the same way, without a title. Local text files are
// decoded as UTF-8, else GB18030, else UTF-16; a UTF-8 byte-order mark is
// dropped, so it never counts as a character of the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class ChapterTextFormat {
public:
    // What an undecodable or unreadable local text file reads as.
    static constexpr const char* kUndecodableText = "  ";

    // The whole file, decoded in the first encoding that takes it.
    static std::string stringEncodingWithContentsOfFile(const std::string& path);
    static std::string decodeLocalText(std::string_view bytes);

    // A chapter of an online novel or printed book: the title, a line feed
    // and the paragraphs; the title line alone when there is no text.
    static std::u16string normaliseChapter(const std::string& title, const std::optional<std::string>& text);
    // A local text file, in one pass (files run to many MB).
    static std::u16string normaliseLocalText(std::string_view utf8);
};
