/*
 * Keeps one laid-out frame and paints it when asked to draw. The frame is either built here from
 * the stored text, with the colour in its attributes, or passed in ready cut, with the theme
 * colour kept beside it. The text must be set before a render call, and setting it alone changes
 * nothing on screen. Settings and theme are read at layout time, so a change to them shows only
 * after another render or setPageFrame call.
 */
#include "reader/DUVOReaderView.h"

#include "platform/foundation/Unicode.h"
#include "platform/text/Framesetter.h"
#include "reader/ChapterManager.h"
#include "reader/PaginateManager.h"
#include "reader/controls/ReadingThemeManager.h"

namespace {
// Empty when there is no current theme or it has no article colour; the callers then pass on no
// colour at all.
std::optional<text::Color> articleColor()
{
    auto theme = ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
    if (!theme || !theme->articleColor)
        return std::nullopt;
    const ui::Color& color = *theme->articleColor;
    return text::Color { color.red, color.green, color.blue, color.alpha };
}
}

DUVOReaderView::DUVOReaderView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
}

text::Attributes DUVOReaderView::coreTextAttributes() const
{
    ReaderTextSettings settings = PaginateManager::sharePaginateManager().currentSettings();
    text::Attributes attributes = PaginateManager::bodyAttributes(settings.fontSize, settings.rowspace);
    attributes.color = articleColor();
    return attributes;
}

text::Attributes DUVOReaderView::coreTextAttributes2() const
{
    ReaderTextSettings settings = PaginateManager::sharePaginateManager().currentSettings();
    text::Attributes attributes = PaginateManager::titleAttributes(settings.fontSize);
    attributes.color = articleColor();
    return attributes;
}

void DUVOReaderView::renderView()
{
    if (!m_contentText)
        return;
    layOut(text::AttributedString(*m_contentText, coreTextAttributes()));
}

void DUVOReaderView::renderView2()
{
    if (!m_contentText)
        return;
    text::AttributedString string(*m_contentText, coreTextAttributes());
    ChapterManager& chapters = ChapterManager::shareChapterManager();
    if (chapters.bookType() != ChapterManager::LocalText) {
        auto name = chapters.currentChapterName();
        // The length is counted in UTF-16 units to match m_contentText: a name of 5 units gives
        // the range { 0, 6 }, the sixth being the line break.
        auto titleLength = name ? static_cast<std::int64_t>(foundation::Unicode::toUtf16(*name).size()) : 0;
        // A page shorter than the title line gets the title font throughout.
        string.setAttributes(coreTextAttributes2(), { 0, titleLength + 1 });
    }
    layOut(string);
}

void DUVOReaderView::setPageFrame(std::optional<text::Frame> frame)
{
    m_frame = std::move(frame);
    m_frameColor = articleColor();
    setNeedsDisplay();
}

void DUVOReaderView::layOut(const text::AttributedString& string)
{
    m_frame.reset();
    // This text carries its colour in its attributes, so a colour left by setPageFrame must not
    // stay behind.
    m_frameColor.reset();
    ui::Rect box = bounds();
    text::Framesetter framesetter(string);
    m_frame = framesetter.createFrame(0, { 0, 0, box.width(), box.height() });
    setNeedsDisplay();
}

void DUVOReaderView::draw(cairo_t* cr, const ui::Rect&)
{
    if (!m_frame)
        return;
    if (m_frameColor)
        cairo_set_source_rgba(
            cr, m_frameColor->red, m_frameColor->green, m_frameColor->blue, m_frameColor->alpha);
    m_frame->draw(cr);
}
