/*
 * Checks GB18030 conversion in one call through Gb18030, and in pieces through Gb18030Decoder. The
 * decoder takes the chunks in order, appends text to the caller's string and keeps a character cut
 * by a chunk's end until the next feed; finish ends the stream. Both ways must agree on where bad
 * input starts.
 */
#include "platform/foundation/Gb18030.h"

#include <gtest/gtest.h>

using foundation::Gb18030;
using foundation::Gb18030Decoder;

TEST(Gb18030Test, encodesAndDecodesOneTwoAndFourByteCharacters)
{
    // The literal in the second row is split before b, because \xd0b would be read as a single hex
    // escape.
    struct Case {
        const char* utf8;
        std::string bytes;
    } cases[] = {
        { "中", "\xd6\xd0" },
        { "a中b",
            "a\xd6\xd0"
            "b" },
        { "€", "\xa2\xe3" },
        { "😀", "\x94\x39\xfc\x36" }, // outside the BMP: four bytes
        { "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Gb18030::encode(c.utf8), c.bytes) << c.utf8;
        auto decoded = Gb18030::decode(c.bytes);
        EXPECT_TRUE(decoded.ok()) << c.utf8;
        EXPECT_EQ(decoded.text, c.utf8);
    }
}

TEST(Gb18030Test, undecodableInputIsAnErrorWithItsOffset)
{
    struct Case {
        std::string bytes;
        size_t offset;
        const char* before;
    } cases[] = {
        { "ab\xd6\x20xyz", 2, "ab" }, // lead byte followed by a byte no trail can be
        { "\xff", 0, "" }, { "\xd6\xd0\x81\x30", 2, "中" }, // stream ends inside a character
    };
    for (const auto& c : cases) {
        auto decoded = Gb18030::decode(c.bytes);
        ASSERT_FALSE(decoded.ok());
        // The offset names the first byte of the broken character, not the byte that breaks it: in
        // the first row 2, where 0xd6 stands, and not 3.
        EXPECT_EQ(decoded.errorOffset, c.offset);
        EXPECT_EQ(decoded.text, c.before);
    }
}

TEST(Gb18030Test, streamSplitInsideCharactersDecodesRight)
{
    std::string text;
    // Each round is 23 bytes in GB18030, 69000 in all, so even the 65536-byte chunk size needs a
    // second feed.
    for (int i = 0; i < 3000; ++i)
        text += "第一章 abc 😀 中文。\n";
    const std::string bytes = Gb18030::encode(text);
    for (size_t chunkSize : { 1u, 3u, 7u, 4096u, 65536u }) {
        Gb18030Decoder decoder;
        std::string out;
        for (size_t at = 0; at < bytes.size(); at += chunkSize)
            ASSERT_TRUE(decoder.feed(std::string_view(bytes).substr(at, chunkSize), out)) << chunkSize;
        ASSERT_TRUE(decoder.finish(out));
        EXPECT_EQ(out, text) << "chunk size " << chunkSize;
    }
}

TEST(Gb18030Test, errorOffsetCountsFromTheFirstChunk)
{
    Gb18030Decoder decoder;
    std::string out;
    // Ending on a lead byte is no error yet, since the rest may come with the next chunk.
    EXPECT_TRUE(decoder.feed("abc\xd6", out));
    // 0x7f can't follow 0xd6, so the character fails. It began in the earlier chunk, hence offset
    // 3 and not 0.
    EXPECT_FALSE(decoder.feed("\x7f!", out));
    EXPECT_EQ(decoder.errorOffset(), 3u);
    // An error is final: even plain ASCII is refused afterwards.
    EXPECT_FALSE(decoder.feed("more", out));
}

TEST(Gb18030Test, streamErrorOffsetAgreesWithOneShotWhenAChunkEndsBeforeTheBreakingByte)
{
    // Four-byte sequences broken at their second, third or fourth byte; every
    // split point, including just before the byte that breaks the sequence.
    const std::string inputs[] = {
        "\x81\x30\x20",
        "\x81\x30\x81\x20",
        "ab\x81\x30\x81\x20xy",
        "\xd6\xd0\x81\x30\x81\x30\x81\x20",
    };
    for (const auto& bytes : inputs) {
        auto whole = Gb18030::decode(bytes);
        ASSERT_FALSE(whole.ok());
        for (size_t split = 1; split < bytes.size(); ++split) {
            Gb18030Decoder decoder;
            std::string out;
            // The second feed and finish run only while there is no error, so the offset read
            // below is that of the first failure.
            if (decoder.feed(bytes.substr(0, split), out) && decoder.feed(bytes.substr(split), out))
                decoder.finish(out);
            EXPECT_EQ(decoder.errorOffset(), whole.errorOffset)
                << "split at " << split << " of " << bytes.size();
        }
    }
}
