// Decoding a large GB18030 chapter file: the app's streaming decoder (1 MB
// chunks, UTF-8 out) against one raw ICU call over the whole buffer (UTF-16
// out), on the same ~50 MB text in the same run.
#include "platform/foundation/Allocator.h"
#include "platform/foundation/Gb18030.h"

#include <unicode/ucnv.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Uses the steady clock, which a change of the system time cannot move during a run.
double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

} // namespace

int main()
{
    foundation::configureAllocator();
    const std::string line
        = "第一章 少年。天色已晚，他推开木门，走进了安静的院子里，月光洒在青石板上 abc 123。\n";
    std::string text;
    // The text is built in UTF-8, where a Chinese character here takes three bytes against two in
    // GB18030, so 75 MB of it encodes to about 50 MB.
    while (text.size() < 75u * 1024 * 1024)
        text += line;
    const std::string bytes = foundation::Gb18030::encode(text);
    const double megabytes = static_cast<double>(bytes.size()) / (1024 * 1024);

    // Shortest time of the rounds, raw ICU at 0 and the app's decoder at 1; the large start value
    // gives way to the first round.
    double best[2] = { 1e9, 1e9 };
    bool same = true;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("GB18030", &status);
        // One unit per input byte is enough, since a four-byte GB18030 character becomes at most
        // two UTF-16 units; the extra 16 leave room for the terminator.
        std::vector<UChar> utf16(bytes.size() + 16);
        status = U_ZERO_ERROR;
        ucnv_toUChars(converter, utf16.data(), static_cast<int32_t>(utf16.size()), bytes.data(),
            static_cast<int32_t>(bytes.size()), &status);
        ucnv_close(converter);
        best[0] = std::min(best[0], seconds(start));

        start = std::chrono::steady_clock::now();
        // A new decoder each round, as it carries state between feeds: a chunk's end can fall
        // inside a character, whose remaining bytes come with the next chunk.
        foundation::Gb18030Decoder decoder;
        std::string out;
        constexpr size_t chunk = 1 << 20;
        for (size_t at = 0; at < bytes.size(); at += chunk)
            decoder.feed(std::string_view(bytes).substr(at, chunk), out);
        decoder.finish(out);
        best[1] = std::min(best[1], seconds(start));
        // Compared after the time is taken, so the check costs the decoder nothing.
        same = same && out == text;
    }
    std::printf("GB18030 file: %.1f MB\n", megabytes);
    std::printf("raw ICU, whole buffer to UTF-16: %7.1f MB/s\n", megabytes / best[0]);
    std::printf("Gb18030Decoder, 1 MB chunks to UTF-8: %7.1f MB/s  (%.2fx the raw time)%s\n",
        megabytes / best[1], best[1] / best[0], same ? "" : "  OUTPUT DIFFERS");
    return same ? 0 : 1;
}
