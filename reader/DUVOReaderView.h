// DUVOReaderView draws the text of one page with the reader's font, spacing
// and theme colour. The reader hands it the frame pagination cut the page
// with, so the lines drawn are the lines measured: a page that starts inside
// a paragraph keeps that paragraph's direction and breaks. Without one it
// sets its text with the same attribute rules (PaginateManager). It holds at
// most one frame; each layout replaces it.
#pragma once

#include "platform/text/Attributes.h"
#include "platform/text/Frame.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

class DUVOReaderView : public ui::View {
public:
    explicit DUVOReaderView(const ui::Rect& frame);

    const std::optional<std::u16string>& contentText() const { return m_contentText; }
    void setContentText(std::optional<std::u16string> text) { m_contentText = std::move(text); }

    // Lays out the whole text with the body attributes.
    void renderView();
    // Lays out the text with the title attributes over the chapter title and
    // its line break (body throughout for a local text file): a chapter's first page.
    void renderView2();
    // The lines pagination cut for this page (PaginateManager::frameOfPage),
    // drawn in the theme's text colour; nothing clears the frame.
    void setPageFrame(std::optional<text::Frame> frame);
    void draw(cairo_t* cr, const ui::Rect& rect) override;

    text::Attributes coreTextAttributes() const;
    text::Attributes coreTextAttributes2() const;
    void releaseCTFrame() { m_frame.reset(); }
    // The laid-out frame, or nothing.
    const std::optional<text::Frame>& textFrame() const { return m_frame; }

private:
    void layOut(const text::AttributedString& string);

    std::optional<std::u16string> m_contentText;
    std::optional<text::Frame> m_frame;
    std::optional<text::Color> m_frameColor; // for a frame cut without colours
};
