/*
 * Splits an attributed text into paragraphs at each newline and breaks them into lines at one
 * width. The constructor takes the typeface lock, lets layGlyphParagraphs() try every paragraph,
 * on helper threads if the text is long, then walks the results in text order and gives each
 * paragraph that came back null to layWithPango(). Both paths append to m_lines, so its lines stay
 * sorted by start, which lineStartingAt() needs. Line lengths are filled in last, since each
 * depends on where the next line starts.
 */
#include "platform/text/TextLayout.h"

#include "platform/text/ParagraphStyle.h"
#include "platform/text/TypefaceContexts.h"

#include "platform/foundation/Queue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace text {

namespace {

    // Font and colour attributes for the units from start up to end. Pango counts bytes from the
    // start of the layout's own text, so indices are taken relative to the paragraph's first byte.
    // The caller owns the list and must unref it.
    PangoAttrList* attributeList(
        const AttributedString& string, const Utf8Text& utf8, std::int64_t start, std::int64_t end)
    {
        PangoAttrList* list = pango_attr_list_new();
        std::size_t base = utf8.byteOfUnit(start);
        for (const AttributedString::Run& run : string.runs()) {
            // Clips the run to the paragraph: a run over units 5 to 14 in a paragraph over 10 to
            // 30 gives 10 to 14, so its startIndex is 0. In an empty paragraph every run is
            // skipped.
            std::int64_t from = std::max(run.range.location, start);
            std::int64_t to = std::min(run.range.end(), end);
            if (from >= to)
                continue;
            auto startIndex = static_cast<guint>(utf8.byteOfUnit(from) - base);
            auto endIndex = static_cast<guint>(utf8.byteOfUnit(to) - base);
            PangoFontDescription* description = run.attributes.font.newDescription();
            // The attribute keeps its own copy of the description, hence the free that follows.
            // Inserting an attribute hands it to the list.
            PangoAttribute* font = pango_attr_font_desc_new(description);
            pango_font_description_free(description);
            font->start_index = startIndex;
            font->end_index = endIndex;
            pango_attr_list_insert(list, font);
            if (const auto& color = run.attributes.color) {
                // Clamping first keeps the product inside 16 bits: 0.5 gives 32767, and 1.2 gives
                // 65535 instead of overflowing.
                auto channel
                    = [](double value) { return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535); };
                PangoAttribute* foreground = pango_attr_foreground_new(
                    channel(color->red), channel(color->green), channel(color->blue));
                foreground->start_index = startIndex;
                foreground->end_index = endIndex;
                pango_attr_list_insert(list, foreground);
                PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(color->alpha));
                alpha->start_index = startIndex;
                alpha->end_index = endIndex;
                pango_attr_list_insert(list, alpha);
            }
        }
        return list;
    }

    // A third helper made a chapter's layout at most 5% sooner and cost 5%
    // more processor time: each thread starts with cold caches and is woken.
    constexpr int kMostLayoutHelpers = 2;
    // Below this many UTF-16 units waking the helpers cost more than it saved.
    constexpr std::int64_t kParallelLayoutLength = 4000;

    // The default leaves one processor for the calling thread: 1 usable processor gives 0 helpers,
    // 2 give 1, and 8 give 2 because of the cap.
    std::atomic<int>& layoutHelpers()
    {
        static std::atomic<int> helpers { std::min(
            foundation::Queue::usableProcessors() - 1, kMostLayoutHelpers) };
        return helpers;
    }

    std::atomic<std::int64_t>& layoutMinimumLength()
    {
        static std::atomic<std::int64_t> length { kParallelLayoutLength };
        return length;
    }
}

// Paragraphs handed out one at a time to whichever thread asks next; the
// caller lays them too, so a busy pool only slows the layout down. Helpers
// that start late find nothing left and touch nothing else.
struct TextLayout::ParagraphWork {
    // These three point into the caller's data and are valid only until done reaches count. A
    // thread may follow them only after claiming an index below count.
    GlyphParagraph::Source* source = nullptr;
    const Paragraph* paragraphs = nullptr;
    std::unique_ptr<GlyphParagraph>* laid = nullptr;
    std::size_t count = 0;
    double width = 0;
    std::atomic<std::size_t> next { 0 };
    // Counts paragraphs finished, not claimed: next can pass count while another thread is still
    // laying its last paragraph.
    std::atomic<std::size_t> done { 0 };
    std::mutex mutex;
    std::condition_variable finished;

    // Run by the caller and each helper at once. fetch_add gives every index to one thread only,
    // so the threads write to different slots of laid and need no lock there.
    void layAll()
    {
        for (std::size_t p; (p = next.fetch_add(1)) < count;) {
            const Paragraph& paragraph = paragraphs[p];
            laid[p] = GlyphParagraph::lay(*source, paragraph.start, paragraph.end, width, paragraph.style);
            // Just one thread sees the count completed. It notifies under the mutex, as otherwise
            // the wake could fall between the waiter's test of done and its sleep, and be lost.
            if (done.fetch_add(1) + 1 == count) {
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }
};

TextLayout::Threads TextLayout::threads()
{
    return { layoutHelpers().load(std::memory_order_relaxed),
        layoutMinimumLength().load(std::memory_order_relaxed) };
}

// A negative helper count becomes 0; layGlyphParagraphs() casts it to an unsigned type, where -1
// would turn into a huge number. The two values are stored separately, so a layout starting
// meanwhile may see one old and one new.
void TextLayout::setThreads(Threads threads)
{
    layoutHelpers().store(std::max(0, threads.helpers), std::memory_order_relaxed);
    layoutMinimumLength().store(threads.minimumLength, std::memory_order_relaxed);
}

TextLayout::TextLayout(const AttributedString& string, double width)
    : m_width(width)
{
    const std::u16string& units = string.string();
    const std::int64_t length = string.length();
    std::vector<Paragraph> paragraphs;
    // "ab\ncd" gives the paragraphs 0 to 2 and 3 to 5; "ab\n" gives 0 to 2 and an empty one at 3.
    // An empty text still gives one paragraph, so the list is never empty.
    for (std::int64_t start = 0;;) {
        auto newline = units.find(u'\n', static_cast<std::size_t>(start));
        std::int64_t end = newline == std::u16string::npos ? length : static_cast<std::int64_t>(newline);
        paragraphs.push_back({ start, end, string.attributesAt(start).paragraphStyle });
        if (end >= length)
            break;
        start = end + 1;
    }
    std::unique_ptr<Utf8Text> utf8; // only for paragraphs Pango sets
    // Held to the end of the constructor, since the Pango path uses a shared context.
    std::lock_guard guard(TypefaceContexts::shared().lock());
    m_source = std::make_unique<GlyphParagraph::Source>(string);
    std::vector<std::unique_ptr<GlyphParagraph>> laid = layGlyphParagraphs(paragraphs, length);
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const Paragraph& piece = paragraphs[p];
        if (std::unique_ptr<GlyphParagraph>& paragraph = laid[p]) {
            for (std::size_t i = 0; i < paragraph->lines().size(); ++i) {
                const GlyphParagraph::Line& line = paragraph->lines()[i];
                // Filled in place rather than copied in.
                LaidLine& laidLine = m_lines.emplace_back();
                // This pointer outlives the move into m_paragraphs below: moving the unique_ptr
                // leaves the paragraph itself at the same address.
                laidLine.glyphs = paragraph.get();
                laidLine.glyphLine = i;
                laidLine.range.location = line.start;
                laidLine.ascent = line.ascent;
                laidLine.height = line.height;
                laidLine.style = piece.style;
            }
            m_lines.back().endsParagraph = true;
            m_paragraphs.push_back(std::move(paragraph));
        } else {
            // Converted once, for the whole text, and shared by all later Pango paragraphs.
            if (!utf8)
                utf8 = std::make_unique<Utf8Text>(units);
            layWithPango(string, *utf8, piece.start, piece.end, piece.style);
        }
    }
    // A line reaches to the start of the next, so it takes in the newline that both layout paths
    // leave out: in "ab\ncd" the lines start at 0 and 3 and get lengths 3 and 2.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        m_lines[i].range.length
            = (i + 1 < m_lines.size() ? m_lines[i + 1].range.location : length) - m_lines[i].range.location;
    // A text that ends with a line break has no empty line after it.
    if (m_lines.size() > 1 && length > 0 && units.back() == u'\n' && m_lines.back().range.location == length)
        m_lines.pop_back();
}

// Slot p of the result belongs to paragraph p, whichever thread laid it.
std::vector<std::unique_ptr<GlyphParagraph>> TextLayout::layGlyphParagraphs(
    const std::vector<Paragraph>& paragraphs, std::int64_t length)
{
    std::vector<std::unique_ptr<GlyphParagraph>> laid(paragraphs.size());
    const Threads settings = threads();
    // One paragraph fewer than there are, as the caller lays too: with 2 helpers allowed, 5
    // paragraphs use 2, 2 use 1, and a single one uses none.
    const int helpers = length >= settings.minimumLength ? static_cast<int>(std::min<std::size_t>(
                            static_cast<std::size_t>(settings.helpers), paragraphs.size() - 1))
                                                         : 0;
    if (helpers == 0) {
        for (std::size_t p = 0; p < paragraphs.size(); ++p)
            laid[p] = GlyphParagraph::lay(
                *m_source, paragraphs[p].start, paragraphs[p].end, m_width, paragraphs[p].style);
        return laid;
    }
    // Helpers touch no Pango object and take no lock the caller holds, so the
    // caller may wait for them with the typeface lock held.
    m_source->loadAll();
    // Shared with the helpers, because one may start after this function has returned and must
    // still be able to read next and count.
    auto work = std::make_shared<ParagraphWork>();
    work->source = m_source.get();
    work->paragraphs = paragraphs.data();
    work->laid = laid.data();
    work->count = paragraphs.size();
    work->width = m_width;
    for (int i = 0; i < helpers; ++i)
        foundation::Queue::global(foundation::Queue::Priority::High).async([work] { work->layAll(); });
    work->layAll();
    std::unique_lock lock(work->mutex);
    // Returning earlier would leave helpers writing into laid after it has gone. If all is done
    // already, the wait ends at once.
    work->finished.wait(lock, [&] { return work->done.load() == work->count; });
    return laid;
}

TextLayout::~TextLayout()
{
    std::lock_guard guard(TypefaceContexts::shared().lock());
    for (PangoLayout* layout : m_blocks)
        g_object_unref(layout);
}

// Sets one paragraph, without its newline, and appends its lines to m_lines. Call with the
// typeface lock held.
void TextLayout::layWithPango(const AttributedString& string, const Utf8Text& utf8, std::int64_t start,
    std::int64_t end, const ParagraphStyle& style)
{
    const Attributes& first = string.attributesAt(start);
    PangoLayout* layout = pango_layout_new(TypefaceContexts::shared().contextFor(first.font.family));
    // This reference keeps the layout, and with it the lines that m_lines points to, alive until
    // the destructor.
    m_blocks.push_back(layout);
    PangoFontDescription* description = first.font.newDescription();
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_width(layout, static_cast<int>(m_width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);
    // The position is in pixels, not Pango units. Pango repeats the last interval, so one stop at
    // 28 also gives 56, 84 and so on.
    PangoTabArray* tabs
        = pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, static_cast<int>(tabInterval));
    pango_layout_set_tabs(layout, tabs);
    pango_tab_array_free(tabs);
    PangoAttrList* attributes = attributeList(string, utf8, start, end);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    std::size_t base = utf8.byteOfUnit(start);
    pango_layout_set_text(layout, utf8.bytes().data() + base, static_cast<int>(utf8.byteOfUnit(end) - base));

    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    std::size_t firstLine = m_lines.size();
    // Even an empty text has one line in Pango, so the body runs before the first step and
    // m_lines.back() is valid after the loop.
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        int baseline = pango_layout_iter_get_baseline(iter);
        LaidLine laid;
        laid.line = line;
        // start_index counts from the paragraph's first byte: with base 6 and start_index 4, byte
        // 10 of the whole text is looked up.
        laid.range.location = utf8.unitOfByte(base + static_cast<std::size_t>(line->start_index));
        laid.x = static_cast<double>(logical.x) / PANGO_SCALE;
        // Both values are measured from the top of the layout, so their difference is the ascent
        // of this line alone.
        laid.ascent = static_cast<double>(baseline - logical.y) / PANGO_SCALE;
        laid.height = static_cast<double>(logical.height) / PANGO_SCALE;
        laid.style = style;
        // Pango also ends paragraphs at characters the constructor does not split on, such as
        // U+2029. The size test skips the first line, before which m_lines may be empty.
        if (m_lines.size() > firstLine && line->is_paragraph_start)
            m_lines.back().endsParagraph = true;
        m_lines.push_back(laid);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    m_lines.back().endsParagraph = true;
}

// With lines starting at 0, 3 and 7, location 3 gives 1, while 4 gives -1 because it lies inside a
// line.
std::int64_t TextLayout::lineStartingAt(std::int64_t location) const
{
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), location,
        [](const LaidLine& line, std::int64_t value) { return line.range.location < value; });
    if (it == m_lines.end() || it->range.location != location)
        return -1;
    return it - m_lines.begin();
}

} // namespace text
