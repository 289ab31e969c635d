#include "platform/foundation/Gb18030.h"
#include "platform/foundation/Unicode.h"
#include "reader/ChapterTextFormat.h"
#include "reader/LocalTextFile.h"
#include "reader/LocalTextSlicer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <unicode/regex.h>

namespace {

std::string utf16Bytes(const std::u16string& text, bool little, bool byteOrderMark)
{
    std::string bytes;
    if (byteOrderMark)
        bytes += little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += little ? std::string { low, high } : std::string { high, low };
    }
    return bytes;
}

std::string repeated(std::string_view piece, std::size_t bytes)
{
    std::string out;
    while (out.size() < bytes)
        out += piece;
    return out;
}

// Our own lines: Chinese, a character outside the basic plane, line breaks
// of every kind and white space after them.
const std::string kLines
    = "渡口的灯亮了一夜，𠀀河上的雾慢慢散开。\r\n\r\n　　老人把船撑到石阶下。\n  \tThe ferry "
      "comes back at dawn.\r";

class LocalTextFileTest : public testsupport::TestHome {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes)
    {
        auto path = home() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The whole text as reading the file at once gives it.
    static std::u16string wholeText(const std::string& bytes)
    {
        return ChapterTextFormat::normaliseLocalText(ChapterTextFormat::decodeLocalText(bytes));
    }
    static std::vector<std::int64_t> sliceStarts(const std::u16string& text)
    {
        std::vector<std::int64_t> starts { 0 };
        const auto length = static_cast<std::int64_t>(text.size());
        while (starts.back() + LocalTextSlicer::kSliceLength < length) {
            const auto cut = static_cast<std::size_t>(starts.back() + LocalTextSlicer::kSliceLength);
            starts.push_back(LocalTextSlicer::nextSliceStart(starts.back(), text[cut - 1], text[cut]));
        }
        return starts;
    }
};

// Every encoding and its fallbacks, read in chunks small enough to split
// characters, line-break runs and byte-order marks, and with the whole file
// scanned at opening or not at all: the same text, slices and offsets as
// reading the whole file at once.
TEST_F(LocalTextFileTest, slicesAreThoseOfTheWholeFileReadAtOnce)
{
    // The clean-up of a local text, written here from its rule: three
    // case-insensitive replacements of every match, in this order.
    auto byTheRule = [](const std::u16string& text) {
        icu::UnicodeString out(text.data(), static_cast<std::int32_t>(text.size()));
        const std::pair<const char16_t*, const char16_t*> steps[] = {
            { u"((\\r\\n)+)|(\\r+)|(\\n+)", u"\n\t" },
            { u"(?:^\\s*)", u"\t" },
            { u"(?:\\n\\s*)", u"\n\t" },
        };
        for (const auto& [pattern, replacement] : steps) {
            UErrorCode status = U_ZERO_ERROR;
            icu::RegexMatcher matcher(icu::UnicodeString(pattern), out, UREGEX_CASE_INSENSITIVE, status);
            icu::UnicodeString replaced = matcher.replaceAll(icu::UnicodeString(replacement), status);
            EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
            out = replaced;
        }
        return std::u16string(out.getBuffer(), static_cast<std::size_t>(out.length()));
    };
    // Random texts of line breaks, white space of every kind (the ideographic
    // space and the line separators among them), a zero-width space that is
    // none, letters and a character outside the basic plane, read at once and
    // in chunks of a few bytes.
    const std::u16string pieces[] = { u"\r", u"\n", u"\r\n", u" ", u"\t", u"\u3000", u"\u00A0", u"\v", u"\f",
        u"\u0085", u"\u2028", u"\u2029", u"\u200B", u"a", u"P", u"渡", u"\U00020000" };
    std::mt19937 random(20240611);
    for (int n = 0; n < 3000; ++n) {
        std::u16string text;
        const auto length = std::uniform_int_distribution<int>(0, 24)(random);
        for (int i = 0; i < length; ++i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
        const std::string utf8 = foundation::Unicode::toUtf8(text);
        const std::u16string expected = byTheRule(text);
        ASSERT_EQ(ChapterTextFormat::normaliseLocalText(utf8), expected) << "case " << n;
        if (n % 10 == 0) {
            LocalTextFile file(write("random.txt", utf8), 3, 0);
            ASSERT_EQ(file.slice(0), expected) << "case " << n;
        }
    }

    const std::string gbLines = foundation::Gb18030::encode(kLines);
    auto oddLength = [](std::string bytes) { return bytes.size() % 2 ? bytes : bytes + "x"; };
    const std::u16string units = foundation::Unicode::toUtf16(kLines);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "empty", "" },
        { "whiteSpaceOnly", " \r\n\t \n" },
        { "utf8", repeated(kLines, 70000) },
        { "utf8ByteOrderMark", "\xEF\xBB\xBF" + repeated(kLines, 50000) },
        { "gb18030", repeated(gbLines, 70000) },
        { "utf16LittleEndian", utf16Bytes(units + units + units, true, true) },
        { "utf16BigEndian", utf16Bytes(units, false, true) },
        { "utf16Guessed", utf16Bytes(units + units, true, false) },
        // Valid UTF-8 for longer than the opening scan, then GB18030.
        { "utf8ThenGb18030", repeated("plain ascii line\n", 300 * 1024) + gbLines },
        // GB18030 until a byte it does not take; an odd length is no UTF-16.
        { "undecodable", oddLength(repeated(gbLines, 30000) + "\xFF") },
        { "loneSurrogate", utf16Bytes(u"ab", true, true) + std::string("\x00\xD8", 2) },
    };
    for (const Case& c : cases) {
        const auto path = write(c.name, c.bytes);
        const std::u16string whole = wholeText(c.bytes);
        EXPECT_EQ(whole, byTheRule(foundation::Unicode::toUtf16(ChapterTextFormat::decodeLocalText(c.bytes))))
            << c.name;
        const std::vector<std::int64_t> starts = sliceStarts(whole);
        for (std::size_t chunk : { std::size_t(17), LocalTextFile::kChunkBytes })
            for (std::uint64_t opening : { std::uint64_t(0), LocalTextFile::kOpeningScanBytes }) {
                SCOPED_TRACE(std::string(c.name) + " chunk " + std::to_string(chunk) + " opening "
                    + std::to_string(opening));
                LocalTextFile file(path, chunk, opening);
                std::u16string joined;
                for (std::size_t n = 0; n < starts.size(); ++n) {
                    EXPECT_EQ(file.sliceStart(static_cast<std::int64_t>(n)), starts[n]);
                    EXPECT_EQ(file.sliceContaining(starts[n]), static_cast<std::int64_t>(n));
                    auto slice = file.slice(static_cast<std::int64_t>(n));
                    ASSERT_TRUE(slice);
                    joined += *slice;
                }
                EXPECT_EQ(joined, whole);
                EXPECT_EQ(file.slice(static_cast<std::int64_t>(starts.size())), std::nullopt);
                EXPECT_EQ(file.slice(-1), std::nullopt);
                EXPECT_EQ(file.sliceContaining(static_cast<std::int64_t>(whole.size())), std::nullopt);
                EXPECT_EQ(file.length(), static_cast<std::int64_t>(whole.size()));
                EXPECT_EQ(file.sliceCount(), static_cast<std::int64_t>(starts.size()));
                EXPECT_EQ(file.estimatedLength(), static_cast<std::int64_t>(whole.size()));
            }
    }
    EXPECT_EQ(wholeText(""), u"\t");
}

// Lengths around the slice size: whole 20,000-unit slices, the last shorter.
TEST_F(LocalTextFileTest, sliceCountsAreWholeNumbers)
{
    const std::pair<std::size_t, std::int64_t> cases[]
        = { { 0, 1 }, { 19999, 1 }, { 20000, 2 }, { 39999, 2 }, { 40000, 3 } };
    for (auto [letters, slices] : cases) {
        SCOPED_TRACE(letters);
        LocalTextFile file(write("letters.txt", std::string(letters, 'a')));
        EXPECT_EQ(file.length(), static_cast<std::int64_t>(letters) + 1); // the tab in front
        EXPECT_EQ(file.sliceCount(), slices);
        EXPECT_EQ(file.sliceStart(slices - 1), (slices - 1) * 20000);
    }
}

// A character outside the basic plane across the 20,000th unit was cut in
// two and drawn as two replacement marks; the cut now moves one unit back.
TEST_F(LocalTextFileTest, characterStraddlingASliceCutIsNotSplit)
{
    // The tab in front, 19,998 letters, then a pair at units 19,999 and 20,000.
    std::string text = std::string(19998, 'a') + "𠀀" + std::string(30000, 'b') + "𠀀𠀀";
    LocalTextFile file(write("pair.txt", text));
    auto first = file.slice(0);
    auto second = file.slice(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 19999u);
    EXPECT_EQ(second->substr(0, 2), u"𠀀");
    EXPECT_EQ(file.sliceStart(1), 19999);
    EXPECT_EQ(file.sliceContaining(19998), 0);
    EXPECT_EQ(file.sliceContaining(19999), 1);
    EXPECT_EQ(file.sliceContaining(20000), 1);
    for (std::int64_t n = 0; n < file.sliceCount(); ++n) {
        const std::u16string slice = *file.slice(n);
        EXPECT_EQ(foundation::Unicode::toUtf16(foundation::Unicode::toUtf8(slice)), slice)
            << "slice " << n << " holds half a pair";
    }
}

// A file that reads as UTF-8 as far as the opening scan went but is GB18030
// further on: slices read before the scan found out are reported stale.
TEST_F(LocalTextFileTest, slicesReadInAnEncodingTheFileTurnsOutNotToBeInAreStale)
{
    const std::string bytes
        = repeated("plain ascii line\n", 300 * 1024) + foundation::Gb18030::encode(repeated(kLines, 4096));
    const auto path = write("late.txt", bytes);
    {
        LocalTextFile file(path);
        EXPECT_FALSE(file.scanned());
        ASSERT_TRUE(file.slice(0));
        while (file.scanStep()) { }
        EXPECT_TRUE(file.staleTextHandedOut());
        EXPECT_EQ(file.length(), static_cast<std::int64_t>(wholeText(bytes).size()));
    }
    {
        LocalTextFile file(path);
        EXPECT_EQ(file.length(), static_cast<std::int64_t>(wholeText(bytes).size()));
        ASSERT_TRUE(file.slice(0));
        EXPECT_FALSE(file.staleTextHandedOut());
    }
}

TEST_F(LocalTextFileTest, missingFileReadsAsUndecodable)
{
    LocalTextFile file(home() / "missing.txt");
    EXPECT_EQ(file.slice(0), u"\t");
    EXPECT_EQ(file.sliceCount(), 1);
}

} // namespace
