// PaginateManager cuts the current chapter (or text slice) into pages.
// pageOffsets() always describes the text that the last paginate() saw, and
// the page queries answer from that same text, so they read nothing anew;
// callers repaginate after any change of chapter, slice, font or spacing.
// Its attribute rules are the only copy: the page view draws with them too.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/text/Frame.h"
#include "platform/text/Geometry.h"
#include "reader/PageTextSource.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The reader settings that shape the text: font size 12 to 30, line spacing 0 to 2.
struct ReaderTextSettings {
    double fontSize = 18;
    int rowspace = 0;
};

class PaginateManager {
public:
    static constexpr std::int64_t kRelayoutWindow = 50000;

    static PaginateManager& sharePaginateManager();

    void paginate();
    std::size_t pageCount() const { return m_pageOffsets.size(); }
    const std::vector<std::uint32_t>& pageOffsets() const { return m_pageOffsets; }
    // Stores the page's start as the reading position; "" and nothing stored
    // for a page that does not exist.
    std::u16string stringOfPage(std::int64_t page);
    // (notFound, 0) for a page that does not exist, negative indices included.
    text::Range rangeOfPage(std::int64_t page);
    std::u16string subStringWithRange(text::Range range);
    void setChapterOffset(std::int64_t page);
    // The lines the page was cut with, in their places in the page box, so the
    // page is drawn with the line breaks and base direction it was measured
    // with; nothing for a page that does not exist.
    std::optional<text::Frame> frameOfPage(std::int64_t page) const;

    // The body and title rules, for any font size and line spacing.
    static text::Attributes bodyAttributes(double fontSize, int rowspace);
    static text::Attributes titleAttributes(double fontSize);
    // Title attributes over the title and its line break, body attributes
    // after it; body throughout for a local text file.
    static text::AttributedString attributedPage(const std::u16string& string, bool withTitle,
        std::int64_t titleLength, const ReaderTextSettings& settings);

    // The screen the pages are cut for: the main screen unless a size is set.
    // The page box is 40 points narrower and 90 points lower.
    void setScreenSize(double width, double height);
    void useMainScreen() { m_screenSize.reset(); }
    text::Rect pageBox() const;

    // The app's sources are ChapterManager and ReaderSettingManager; tests
    // and other callers may set their own.
    void setSource(PageTextSource* source) { m_source = source; }
    void setSettingsProvider(std::function<ReaderTextSettings()> provider)
    {
        m_settings = std::move(provider);
    }
    ReaderTextSettings currentSettings() const;

private:
    PaginateManager();
    PageTextSource& source();
    // Reads the source's text and keeps it as the text pages are cut from.
    const std::u16string& readCurrentText();

    std::vector<std::uint32_t> m_pageOffsets;
    std::vector<std::optional<text::Frame>> m_pageFrames; // one per page offset
    std::u16string m_text; // what the last paginate() read
    PageTextSource* m_source = nullptr;
    std::function<ReaderTextSettings()> m_settings;
    std::optional<std::pair<double, double>> m_screenSize;
};
