// A local text file read a slice at a time: decoded (UTF-8, else GB18030,
// else UTF-16, else two spaces), normalised and cut into 20,000-unit slices,
// in chunks that split characters, byte-order marks and line-break runs. The
// slices, their starts and the length must be those of reading the whole file
// at once, and a slice handed out before the encoding was sure must be that
// text or be reported stale once the whole file is read. The first byte picks
// the chunk size, the second the opening scan, an early read and whether the
// rest is repeated past the first slice cut (one input in sixteen: those are
// the slow ones).
#include "reader/ChapterTextFormat.h"
#include "reader/LocalTextFile.h"
#include "reader/LocalTextSlicer.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::u16string wholeText(std::string_view bytes)
{
    return ChapterTextFormat::normaliseLocalText(ChapterTextFormat::decodeLocalText(bytes));
}

std::vector<std::int64_t> sliceStarts(const std::u16string& text)
{
    std::vector<std::int64_t> starts { 0 };
    const auto length = static_cast<std::int64_t>(text.size());
    while (starts.back() + LocalTextSlicer::kSliceLength < length) {
        const auto cut = static_cast<std::size_t>(starts.back() + LocalTextSlicer::kSliceLength);
        starts.push_back(LocalTextSlicer::nextSliceStart(starts.back(), text[cut - 1], text[cut]));
    }
    return starts;
}

// Names the rule that failed, so a finding reads without a debugger.
#define check(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "local text: %s\n", #condition);                                            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path path = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-localtext-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir / "book.txt";
    }();
    if (size < 2)
        return 0;
    const bool past = (data[1] & 0x0F) == 0x0F;
    const bool scanAtOpening = data[1] & 0x10;
    const bool readEarly = data[1] & 0x20;
    std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::size_t chunk = 16 + data[0] % 64;
    if (past) {
        // Enough copies to go past the first cut, and the chunks larger, as a book's are.
        const auto units = wholeText(bytes).size();
        if (units < 8)
            return 0;
        const std::size_t copies = LocalTextSlicer::kSliceLength / (units - 1) + 2;
        std::string body = std::move(bytes);
        for (std::size_t n = 0; n < copies; ++n)
            bytes += body;
        chunk = 1024 * (1 + data[0] % 8) + data[0] / 8;
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::u16string whole = wholeText(bytes);
    const std::vector<std::int64_t> starts = sliceStarts(whole);

    LocalTextFile file(path, chunk, scanAtOpening ? LocalTextFile::kOpeningScanBytes : 0);
    std::optional<std::u16string> early;
    if (readEarly) {
        early = file.slice(0);
        check(early.has_value());
    }
    // Slices read while the scan goes on; which encoding they came from is
    // sure only once it has read the whole file.
    auto readAll = [&] {
        std::u16string joined;
        for (std::size_t n = 0; n < starts.size(); ++n)
            joined += file.slice(static_cast<std::int64_t>(n)).value_or(u"");
        return joined;
    };
    const std::u16string during = readAll();
    check(file.length() == static_cast<std::int64_t>(whole.size()));
    const bool stale = file.staleTextHandedOut();
    check(during == whole || stale);
    if (early) {
        const std::size_t end = starts.size() > 1 ? static_cast<std::size_t>(starts[1]) : whole.size();
        check(*early == whole.substr(0, end) || stale);
    }
    for (std::size_t n = 0; n < starts.size(); ++n) {
        const auto slice = static_cast<std::int64_t>(n);
        check(file.sliceStart(slice) == starts[n]);
        check(file.sliceContaining(starts[n]) == slice);
    }
    check(readAll() == whole);
    check(!file.slice(static_cast<std::int64_t>(starts.size())));
    check(!file.slice(-1));
    check(!file.sliceContaining(static_cast<std::int64_t>(whole.size())));
    check(file.sliceCount() == static_cast<std::int64_t>(starts.size()));
    check(file.estimatedLength() == static_cast<std::int64_t>(whole.size()));
    return 0;
}
