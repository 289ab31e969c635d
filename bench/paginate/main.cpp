// Measures the reader's text path against raw baselines, in one run:
//  1. paginating a 20,000-character CJK chapter (warm) against shaping the
//     same text with HarfBuzz directly, at font sizes 12, 18 and 30;
//  2. opening a 50 MB GB18030 text file to its first page drawn against
//     decoding the file with ICU alone, with the peak resident size of each
//     above the app's before it;
//  3. reading that file from start to end, slice by slice, with the peak
//     resident size above the app's before it.
// Goals: pagination <= 1.5x; the first page <= 0.2x and at most 60 MB above
// the app; the whole read at most 60 MB above the app.
#include "bench/support/Median.h"
#include "bench/support/Resident.h"
#include "bench/support/ScreenSurface.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/text/Font.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/Screen.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOReaderView.h"
#include "reader/PaginateManager.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Summed over the process's threads, so that the layout's helpers count.
double processMilliseconds()
{
    // Only the difference of two readings means something. Seconds and nanoseconds are joined into
    // milliseconds, so 2 s and 500,000,000 ns give 2500.
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The ratios are medians over the rounds, not the quotient of the two times. Rounds of 2 and 1, 4
// and 4, 9 and 3 ms give the times 4 and 3, yet the ratio 2, the median of 2, 1 and 3.
struct Paired {
    double first = 0; // median wall milliseconds
    double second = 0;
    double wallRatio = 0; // median of the rounds' ratios
    double cpuRatio = 0;
};

// Runs the two jobs in turn, `rounds` times each.
Paired pairedRounds(const std::function<void()>& first, const std::function<void()>& second, int rounds)
{
    std::vector<double> firsts, seconds, wallRatios, cpuRatios;
    // Gives the wall time back as its result and the processor time through `cpu`. The job is
    // called between both pairs of clock readings, so neither figure includes storing the results.
    auto timed = [](const std::function<void()>& job, double& cpu) {
        const double cpuStart = processMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        job();
        cpu = processMilliseconds() - cpuStart;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < rounds; ++i) {
        double cpuFirst = 0;
        double cpuSecond = 0;
        firsts.push_back(timed(first, cpuFirst));
        seconds.push_back(timed(second, cpuSecond));
        // Both `back()` values belong to this round, as each list has just grown by one. Pushing
        // anything else in between would pair times of different rounds.
        wallRatios.push_back(firsts.back() / seconds.back());
        cpuRatios.push_back(cpuFirst / cpuSecond);
    }
    using benchsupport::median;
    return { median(firsts), median(seconds), median(wallRatios), median(cpuRatios) };
}

// Hands the same in-memory text to every pagination, so neither a file nor the book store takes
// part in the timing. `readChapterContent` copies the text on each call, and a reading position
// passed to `persistentOffset` is dropped.
class FixedText : public PageTextSource {
public:
    std::u16string text;
    std::optional<std::u16string> readChapterContent() override { return text; }
    BookType bookType() const override { return BookType::LocalText; }
    std::optional<std::string> currentChapterName() override { return std::nullopt; }
    std::uint32_t txtMarkId() const override { return 0; }
    void persistentOffset(std::int64_t) override { }
};

// The text depends on `length` alone, so runs are comparable. The sentence has 50 UTF-16 units and
// paragraphs repeat it 3, 4, 5 and 6 times in turn, which with tab and newline makes 152, 202, 252
// and 302 units.
std::u16string cjkChapter(std::size_t length)
{
    const std::u16string sentence = u"天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。寒来暑往，秋收冬藏。闰余成岁，"
                                    u"律吕调阳。云腾致雨，露结为霜。";
    std::u16string text;
    std::size_t paragraph = 0;
    while (text.size() < length) {
        text += u"\t";
        for (std::size_t i = 0; i < 3 + paragraph % 4; ++i)
            text += sentence;
        text += u"\n";
        ++paragraph;
    }
    // The loop stops at or past the length, and this cuts to it exactly. For 20,000 units, 88
    // paragraphs fill 19,976 and the last keeps its tab and 23 characters, without a newline. Each
    // character is a single unit, so the cut can't split one.
    text.resize(length);
    return text;
}

// Plain handles without a destructor, so copying the struct copies pointers only. `font` stays
// null when no font file was matched, and the caller has to check that before shaping.
struct HarfBuzzFont {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
};

// Looks up the family that `text::Font` names, so that the baseline asks fontconfig for the same
// family as the text code.
HarfBuzzFont openSystemFont()
{
    HarfBuzzFont result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text::Font::systemFamily));
    // Fontconfig expects both substitutions before a match: they add the configured aliases and
    // the default values that the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status;
    FcPattern* match = FcFontMatch(nullptr, pattern, &status);
    // Points into `match` once filled in and is not a copy, so the blob has to be made before
    // `match` is destroyed.
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // One file may hold several faces, as font collections do; the index picks the matched one
        // and stays 0 if the pattern has none.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        result.blob = hb_blob_create_from_file(reinterpret_cast<const char*>(file));
        result.face = hb_face_create(result.blob, static_cast<unsigned>(index));
        result.font = hb_font_create(result.face);
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return result;
}

// Shapes each paragraph as one run: the least a layout has to do.
void shapeParagraphs(hb_font_t* font, const std::u16string& text, double size)
{
    // HarfBuzz takes the scale as integers, so 64 steps per point keep fractions of a point: size
    // 18 becomes 1152. It is set on every call because all sizes share the one font.
    hb_font_set_scale(font, static_cast<int>(size * 64), static_cast<int>(size * 64));
    hb_buffer_t* buffer = hb_buffer_create();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        hb_buffer_clear_contents(buffer);
        // Passes the whole text with the paragraph as a range in it, so HarfBuzz can see the
        // characters around the run. For "ab\ncd" the ranges are 0 to 2 and 3 to 5; the newline is
        // never shaped.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()),
            static_cast<int>(text.size()), static_cast<unsigned>(start), static_cast<int>(end - start));
        // Clearing the buffer also drops its script, direction and language, so they are guessed
        // anew for each paragraph, after its text is in.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        start = end + 1;
    }
    hb_buffer_destroy(buffer);
}

// Writes whole copies only, so no character is cut and the file ends up to one copy over `bytes`.
// In GB18030 the chapter's characters take two bytes and its tabs and newlines one, which makes
// 39,823 bytes a copy and 1,317 copies for 50 MB.
void writeLargeGb18030File(const fs::path& path, std::size_t bytes)
{
    const std::u16string chapter = cjkChapter(20000);
    const std::string encoded = foundation::Gb18030::encode(foundation::Unicode::toUtf8(chapter));
    std::ofstream file(path, std::ios::binary);
    std::size_t written = 0;
    while (written < bytes) {
        file.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
        written += encoded.size();
    }
}

// Holds the file's bytes and the decoded text at once, about 50 MB and 100 MB here, which makes up
// most of its peak. Any ICU failure gives 0, including a converter that could not be opened.
std::size_t icuDecode(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("GB18030", &error);
    // One unit per byte is always enough: GB18030 spends one or two bytes on a character of one
    // unit, and four on a character of at most two.
    std::u16string out(bytes.size(), u'\0');
    error = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
        static_cast<int32_t>(bytes.size()), &error);
    ucnv_close(converter);
    return U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0;
}

// Draws page `page` of the current layout as the reader does, at the screen's scale.
void drawPage(const benchsupport::ScreenSurface& surface, std::int64_t page)
{
    // Needs a finished `paginate()`, because the page's range, its frame and the box all come from
    // that layout.
    PaginateManager& pages = PaginateManager::sharePaginateManager();
    const text::Rect box = pages.pageBox();
    DUVOReaderView view({ 20, 45, box.width, box.height + 25 });
    view.setContentText(pages.subStringWithRange(pages.rangeOfPage(page)));
    view.setPageFrame(pages.frameOfPage(page));
    cairo_t* cr = surface.context();
    // The view draws in its own coordinates, so the context is moved to the origin given in its
    // frame. The two pairs of numbers must stay equal.
    cairo_translate(cr, 20, 45);
    view.draw(cr, view.bounds());
    cairo_destroy(cr);
}

} // namespace

int main()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    const fs::path home = fs::temp_directory_path() / "bench-paginate-home";
    // Clears what an interrupted run may have left, so that the benchmark starts from an empty
    // home.
    fs::remove_all(home);
    foundation::AppHome::setRoot(home);

    std::printf("Pagination of a 20,000-character CJK chapter (median of 31 alternating rounds, warm)\n");
    FixedText source;
    source.text = cjkChapter(20000);
    PaginateManager& pages = PaginateManager::sharePaginateManager();
    // The manager gets a pointer to a local object, so it is taken off again below, before the
    // book file is paginated.
    pages.setSource(&source);
    HarfBuzzFont font = openSystemFont();
    if (!font.font) {
        std::printf("no system font found\n");
        return 1;
    }
    const text::TextLayout::Threads layoutThreads = text::TextLayout::threads();
    std::printf("  layout on the calling thread and %d helpers from %lld UTF-16 units on\n",
        layoutThreads.helpers, static_cast<long long>(layoutThreads.minimumLength));
    for (double size : { 12.0, 18.0, 30.0 }) {
        pages.setSettingsProvider([size] { return ReaderTextSettings { size, 0 }; });
        pages.paginate(); // warm the context and the font at this size
        shapeParagraphs(font.font, source.text, size);
        // The two alternate, so a busy machine slows both alike; the processor
        // time is what a loaded machine disturbs least.
        Paired paired = pairedRounds(
            [&] { pages.paginate(); }, [&] { shapeParagraphs(font.font, source.text, size); }, 31);
        std::printf("  size %2.0f: paginate %6.2f ms (%zu pages), HarfBuzz %6.2f ms, ratio %5.2fx (goal <= "
                    "1.5x); processor time ratio %5.2fx\n",
            size, paired.first, pages.pageCount(), paired.second, paired.wallRatio, paired.cpuRatio);
        // The same with the layout on the calling thread alone.
        Paired serial = pairedRounds(
            [&] {
                // No helpers and an unreachable minimum length keep the layout on this thread. The
                // saved setting is restored inside the job, so the rounds and sizes that follow
                // start with the helpers again.
                text::TextLayout::setThreads({ 0, std::numeric_limits<std::int64_t>::max() });
                pages.paginate();
                text::TextLayout::setThreads(layoutThreads);
            },
            [&] { shapeParagraphs(font.font, source.text, size); }, 31);
        std::printf(
            "           on one thread %6.2f ms, HarfBuzz %6.2f ms, ratio %5.2fx; processor time ratio "
            "%5.2fx\n",
            serial.first, serial.second, serial.wallRatio, serial.cpuRatio);
    }
    pages.setSettingsProvider(nullptr);
    pages.setSource(nullptr);

    // The variable's presence counts, not its value; even an empty one ends the run here.
    if (std::getenv("BENCH_PAGINATION_ONLY"))
        return 0;
    std::printf("Opening a 50 MB GB18030 text file to its first page drawn (median of 5)\n");
    const std::string name = "large.txt";
    // `ChapterManager` is given only the file's name below, so the file has to lie in this folder
    // under the home.
    fs::create_directories(home / "Documents" / "WiFiBook");
    const fs::path file = home / "Documents" / "WiFiBook" / name;
    writeLargeGb18030File(file, 50u << 20);
    ChapterManager& chapters = ChapterManager::shareChapterManager();
    pages.setSettingsProvider([] { return ReaderTextSettings { 18, 0 }; });
    benchsupport::ScreenSurface surface;
    // Peaks above the resident size just before each run.
    std::vector<double> openPeaks;
    std::size_t pageCount = 0;
    double open = benchsupport::medianMilliseconds(
        [&] {
            // The previous run's book is closed before the resident size is read, so that it
            // doesn't count as part of the app, and each run opens the file afresh.
            chapters.closeBook();
            const double before = benchsupport::residentMegabytes();
            benchsupport::resetPeakResident();
            chapters.setBookType(ChapterManager::LocalText);
            chapters.setTxtBookName(name);
            chapters.setTxtMarkId(0);
            pages.paginate();
            drawPage(surface, 0);
            pageCount = pages.pageCount();
            openPeaks.push_back(benchsupport::peakResidentMegabytes() - before);
        },
        5);
    const auto scanStart = std::chrono::steady_clock::now();
    // Relies on the book that the last opening run left open.
    const long long units = static_cast<long long>(chapters.txtContentLenght());
    const double scan
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - scanStart).count();
    std::vector<double> decodePeaks;
    std::size_t decoded = 0;
    double decode = benchsupport::medianMilliseconds(
        [&] {
            const double before = benchsupport::residentMegabytes();
            benchsupport::resetPeakResident();
            decoded = icuDecode(file);
            decodePeaks.push_back(benchsupport::peakResidentMegabytes() - before);
        },
        5);
    // The largest of the runs: the first, which finds nothing of the others left.
    const double openPeak = *std::max_element(openPeaks.begin(), openPeaks.end());
    const double decodePeak = *std::max_element(decodePeaks.begin(), decodePeaks.end());
    std::printf("  open to first page drawn %7.1f ms, peak +%.1f MB (%zu pages in the first slice)\n", open,
        openPeak, pageCount);
    std::printf("  rest of the file scanned %7.1f ms after it (%lld units in the file)\n", scan, units);
    std::printf(
        "  ICU decode               %7.1f ms, peak +%.1f MB (%zu units)\n", decode, decodePeak, decoded);
    // Here the ratio is one median divided by the other, since the openings and the decodings ran
    // one after the other and not in pairs.
    std::printf("  ratio %5.2fx (goal <= 0.2x), peak +%.1f MB above the app (goal <= 60 MB)\n", open / decode,
        openPeak);

    std::printf("Reading the file from start to end, slice by slice (first and last page of each drawn)\n");
    chapters.closeBook();
    const double before = benchsupport::residentMegabytes();
    benchsupport::resetPeakResident();
    const auto readStart = std::chrono::steady_clock::now();
    chapters.setBookType(ChapterManager::LocalText);
    chapters.setTxtBookName(name);
    chapters.setTxtMarkId(0);
    std::size_t slices = 0;
    std::size_t turned = 0;
    // The first slice is already selected by mark 0, so the body runs before the first move. Any
    // result other than `Moved` ends the reading.
    do {
        pages.paginate();
        drawPage(surface, 0);
        // The count is made signed before 1 is taken off. A slice of a single page has page 0
        // drawn twice.
        drawPage(surface, static_cast<std::int64_t>(pages.pageCount()) - 1);
        turned += pages.pageCount();
        ++slices;
    } while (chapters.nextTxtMark() == ChapterManager::Moved);
    const double read
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readStart).count();
    std::printf("  %zu slices, %zu pages in %.0f ms, peak +%.1f MB above the app (goal <= 60 MB)\n", slices,
        turned, read, benchsupport::peakResidentMegabytes() - before);
    // The book is closed before its file is deleted with the home.
    chapters.closeBook();
    pages.setSettingsProvider(nullptr);
    fs::remove_all(home);
    return 0;
}
