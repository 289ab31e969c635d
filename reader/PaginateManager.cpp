/*
 * Splits the text of the open chapter or slice into pages by laying it out frame after frame in
 * the page box. paginate() fills m_pageOffsets and m_pageFrames side by side, one entry a page,
 * with offsets in UTF-16 units from the start of the text. The page queries answer from those
 * lists and m_text, so paginate() has to run first, and again when the text, the settings or the
 * screen size change.
 */
#include "reader/PaginateManager.h"

#include "platform/foundation/Unicode.h"
#include "platform/text/Framesetter.h"
#include "platform/ui/Screen.h"
#include "reader/ChapterManager.h"
#include "reader/controls/ReaderSettingManager.h"

#include <algorithm>

namespace {
constexpr double kPageBoxHorizontalInset = 40;
constexpr double kPageBoxTopInset = 45;
constexpr double kPageBoxBottomInset = 45;
constexpr double kTitleSizeIncrease = 10;
}

PaginateManager& PaginateManager::sharePaginateManager()
{
    static PaginateManager manager;
    return manager;
}

PaginateManager::PaginateManager() = default;

PageTextSource& PaginateManager::source()
{
    return m_source ? *m_source : ChapterManager::shareChapterManager();
}

ReaderTextSettings PaginateManager::currentSettings() const
{
    if (m_settings)
        return m_settings();
    auto setting = ReaderSettingManager::shareUserDataManager().readerSetting();
    if (!setting)
        return {};
    return { static_cast<double>(setting->fontsize()), setting->rowspace() };
}

void PaginateManager::setScreenSize(double width, double height) { m_screenSize = { width, height }; }

text::Rect PaginateManager::pageBox() const
{
    ui::Rect screen = ui::Screen::main().bounds();
    double width = m_screenSize ? m_screenSize->first : screen.width();
    double height = m_screenSize ? m_screenSize->second : screen.height();
    // A screen of 375 by 667 leaves a box of 335 by 577.
    return { 0, 0, width - kPageBoxHorizontalInset, height - kPageBoxTopInset - kPageBoxBottomInset };
}

text::Attributes PaginateManager::bodyAttributes(double fontSize, int rowspace)
{
    text::Attributes attributes;
    attributes.font = text::Font::systemFont(fontSize);
    text::ParagraphStyle& style = attributes.paragraphStyle;
    style.alignment = text::TextAlignment::Justified;
    // At font size 18 the line spacing is 3, 6 or about 13.8 for rowspace 0, 1 or 2, and 9 for any
    // other value.
    switch (rowspace) {
    case 0:
        style.lineSpacing = fontSize / 6;
        style.paragraphSpacing = 1.5 * style.lineSpacing;
        break;
    case 1:
        style.lineSpacing = fontSize / 3;
        style.paragraphSpacing = 1.5 * style.lineSpacing;
        break;
    case 2:
        style.lineSpacing = fontSize / 1.3;
        style.paragraphSpacing = style.lineSpacing;
        break;
    default:
        style.lineSpacing = fontSize * 0.5;
        style.paragraphSpacing = 0;
        break;
    }
    return attributes;
}

text::Attributes PaginateManager::titleAttributes(double fontSize)
{
    text::Attributes attributes;
    attributes.font = text::Font::systemFont(fontSize + kTitleSizeIncrease);
    attributes.paragraphStyle.paragraphSpacing = 1.5 * attributes.font.pointSize;
    attributes.paragraphStyle.alignment = text::TextAlignment::Natural;
    return attributes;
}

text::AttributedString PaginateManager::attributedPage(const std::u16string& string, bool withTitle,
    std::int64_t titleLength, const ReaderTextSettings& settings)
{
    text::AttributedString attributed(string, bodyAttributes(settings.fontSize, settings.rowspace));
    if (withTitle)
        attributed.setAttributes(titleAttributes(settings.fontSize), { 0, titleLength + 1 });
    return attributed;
}

// Each call reads the source anew and overwrites m_text, so a reference kept from an earlier call
// shows the newer text. Missing content reads as empty.
const std::u16string& PaginateManager::readCurrentText()
{
    m_text = source().readChapterContent().value_or(std::u16string());
    return m_text;
}

void PaginateManager::paginate()
{
    m_pageOffsets.clear();
    m_pageFrames.clear();
    PageTextSource& text = source();
    const ReaderTextSettings settings = currentSettings();
    const std::u16string whole = readCurrentText();
    const bool withTitle = text.bookType() != BookType::LocalText;
    std::int64_t titleLength = 0;
    if (withTitle)
        if (auto name = text.currentChapterName())
            titleLength = static_cast<std::int64_t>(foundation::Unicode::toUtf16(*name).size());
    const text::Rect box = pageBox();

    auto framesetter
        = std::make_unique<text::Framesetter>(attributedPage(whole, withTitle, titleLength, settings));
    std::int64_t laidLength = static_cast<std::int64_t>(whole.size());
    // offset counts in the whole text and local in the string being laid out, whose length is
    // laidLength; the two differ after a relayout.
    std::int64_t offset = 0;
    std::int64_t local = 0;
    int zeros = 0;
    while (true) {
        zeros = offset == 0 ? zeros + 1 : 0;
        // A second round at offset 0 means the first page showed nothing or was dropped for a
        // relayout. The run ends here with one page, given an empty frame if it had been dropped.
        if (zeros > 1) {
            if (m_pageOffsets.empty() || m_pageOffsets.back() != offset) {
                m_pageOffsets.push_back(static_cast<std::uint32_t>(offset));
                m_pageFrames.emplace_back();
            }
            break;
        }
        m_pageOffsets.push_back(static_cast<std::uint32_t>(offset));
        const text::Range visible
            = m_pageFrames.emplace_back(framesetter->createFrame(local, box))->visibleRange();
        if (visible.end() != laidLength) {
            // A page that shows nothing would never move on.
            if (visible.length == 0 && offset > 0)
                break;
            local += visible.length;
            offset += visible.length;
            continue;
        }
        // Reads the source again to see whether the text changed meanwhile, and leaves m_text at
        // the length the last page's end is taken from.
        const auto currentLength = static_cast<std::int64_t>(readCurrentText().size());
        if (offset + visible.length == currentLength)
            break;
        // The text changed under the run. When it shrank there is nothing
        // further to lay out: keep the pages that still start inside it.
        if (offset + visible.length > currentLength || offset >= currentLength) {
            // If 1000 units became 600, offsets 0, 400 and 800 lose 800, and the page at 400 now
            // ends at 600. The first page stays even when the text is empty.
            while (m_pageOffsets.size() > 1 && m_pageOffsets.back() >= currentLength) {
                m_pageOffsets.pop_back();
                m_pageFrames.pop_back();
            }
            break;
        }
        // It grew: lay out the rest again from this page on.
        m_pageOffsets.pop_back();
        m_pageFrames.pop_back();
        // A piece is at most kRelayoutWindow units. If the text goes on beyond it, the piece's
        // last page comes back here and is laid out again with what follows.
        std::u16string rest = subStringWithRange({ offset, kRelayoutWindow });
        laidLength = static_cast<std::int64_t>(rest.size());
        framesetter = std::make_unique<text::Framesetter>(attributedPage(rest, false, 0, settings));
        local = 0;
    }
}

// The last page has no next offset and runs to the end of m_text: with 1000 units and offsets 0,
// 400 and 800, page 2 is 200 long.
text::Range PaginateManager::rangeOfPage(std::int64_t page)
{
    if (page < 0 || static_cast<std::uint64_t>(page) >= m_pageOffsets.size())
        return { text::Range::notFound, 0 };
    auto index = static_cast<std::size_t>(page);
    std::int64_t start = m_pageOffsets[index];
    if (index + 1 == m_pageOffsets.size())
        return { start, static_cast<std::int64_t>(m_text.size()) - start };
    return { start, static_cast<std::int64_t>(m_pageOffsets[index + 1]) - start };
}

std::u16string PaginateManager::subStringWithRange(text::Range range)
{
    auto length = static_cast<std::int64_t>(m_text.size());
    if (range.location == text::Range::notFound || range.location < 0 || range.location >= length)
        return {};
    // Cuts a range that runs over: location 900 and length 500 in 1000 units give the last 100.
    std::int64_t end = std::min(range.location + std::max<std::int64_t>(range.length, 0), length);
    return m_text.substr(
        static_cast<std::size_t>(range.location), static_cast<std::size_t>(end - range.location));
}

std::u16string PaginateManager::stringOfPage(std::int64_t page)
{
    if (page < 0 || static_cast<std::uint64_t>(page) >= m_pageOffsets.size())
        return {};
    // Fetching a page's text also reports its position to the source, so this is no plain getter.
    setChapterOffset(page);
    auto index = static_cast<std::size_t>(page);
    std::int64_t start = m_pageOffsets[index];
    std::int64_t end = index + 1 < m_pageOffsets.size() ? m_pageOffsets[index + 1]
                                                        : static_cast<std::int64_t>(m_text.size());
    return subStringWithRange({ start, end - start });
}

// Nothing also comes back for a page paginate() kept without a frame. After a relayout a frame
// counts its units from the start of the piece, not of m_text.
std::optional<text::Frame> PaginateManager::frameOfPage(std::int64_t page) const
{
    if (page < 0 || static_cast<std::uint64_t>(page) >= m_pageFrames.size())
        return std::nullopt;
    return m_pageFrames[static_cast<std::size_t>(page)];
}

void PaginateManager::setChapterOffset(std::int64_t page)
{
    text::Range range = rangeOfPage(page);
    if (range.location == text::Range::notFound)
        return;
    PageTextSource& text = source();
    std::int64_t location = range.location;
    // Page offsets count within the slice: one at 400 in a slice that starts at 40000 is reported
    // as 40400.
    if (text.bookType() == BookType::LocalText)
        location += text.currentSliceStart();
    text.persistentOffset(location);
}
