/*
 * Turns an HTML reply into plain text with bold and struck ranges, then dresses a label with it or
 * measures it. ReplyText::parse lets libxml2 build a tree and walks it in document order; text
 * nodes, <br> and block edges go to a Writer, which appends to the reply and records spans. The
 * Writer holds blanks and line breaks back until another word follows, which keeps them off both
 * ends of the text. Span positions count UTF-16 units while the text is UTF-8, so the Writer keeps
 * its own running length. height() measures through applyTo(), so measuring and showing use the
 * same styling.
 */
#include "sidemenu/ReplyText.h"

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace {

// Elements whose content is never text for the reader: code, styles, other
// documents, media and form controls.
bool isSkippedElement(std::string_view name)
{
    // The walk passes over a listed element together with its whole subtree, so words inside a
    // form or a button are dropped too. Names are in lower case, as libxml2's HTML parser delivers
    // them.
    static constexpr std::string_view kSkipped[] = { "script", "style", "head", "title", "noscript",
        "template", "iframe", "frame", "frameset", "object", "embed", "applet", "img", "image", "picture",
        "video", "audio", "source", "track", "canvas", "svg", "math", "link", "meta", "base", "form", "input",
        "button", "select", "textarea", "option", "map", "area" };
    return std::find(std::begin(kSkipped), std::end(kSkipped), name) != std::end(kSkipped);
}

bool isBlockElement(std::string_view name)
{
    static constexpr std::string_view kBlocks[]
        = { "p", "div", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "table", "tr",
              "section", "article", "header", "footer", "pre", "hr", "dl", "dt", "dd" };
    return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

bool isBold(std::string_view name)
{
    // The size check comes before the digit test, so "h1" to "h6" match while "hr" and "header" do
    // not.
    return name == "b" || name == "strong" || name == "th"
        || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
}

bool isStruck(std::string_view name) { return name == "s" || name == "strike" || name == "del"; }

std::int64_t replyUtf16Length(std::string_view utf8)
{
    // Continuation bytes (10xxxxxx) add nothing, so each character is counted at its lead byte. A
    // lead byte from 0xF0 up starts a four-byte character, which is a surrogate pair in UTF-16.
    // For the bytes C3 A9 F0 9F 98 80 the result is 1 + 2 = 3.
    std::int64_t units = 0;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0) == 0x80)
            continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Only ASCII blanks count, and none of them can occur inside a multi-byte UTF-8 character. A
// no-break space is therefore kept as part of a word.
bool isReplyBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Builds the text: blanks collapse to one space, blocks and <br> break lines,
// nothing is written before the first visible character or after the last.
class Writer {
public:
    explicit Writer(ReplyText& out)
        : m_out(out)
    {
    }

    void text(std::string_view chunk, bool bold, bool struck)
    {
        for (std::size_t at = 0; at < chunk.size();) {
            if (isReplyBlank(chunk[at])) {
                // A break that is already waiting wins over a space, so blanks between two blocks
                // do not indent the next line.
                if (!m_out.text.empty() && m_pending.empty())
                    m_pending = " ";
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < chunk.size() && !isReplyBlank(chunk[end]))
                ++end;
            // The held-back blank must be written before the location is read, or the span would
            // start on the blank instead of on the word.
            flush();
            const std::string_view word = chunk.substr(at, end - at);
            const std::int64_t location = m_length;
            m_out.text.append(word);
            m_length += replyUtf16Length(word);
            // Spans are added word by word and leave out the blank between them: "<b>a b</b>"
            // gives {0,1} and {2,1}.
            if (bold || struck)
                addSpan(location, m_length - location, bold, struck);
            at = end;
        }
    }
    void blockBoundary()
    {
        // Adjoining block edges share one line break, such as </p><p> or nested divs. A waiting
        // space is replaced by it.
        if (!m_out.text.empty() && m_pending.find('\n') == std::string::npos)
            m_pending = "\n";
    }
    void lineBreak()
    {
        if (m_out.text.empty())
            return;
        // Unlike block edges, each <br> adds its own break: "a <br><br>b" becomes "a", two breaks,
        // "b". The space before the first one is dropped.
        if (m_pending == " ")
            m_pending.clear();
        m_pending += "\n";
    }

private:
    void flush()
    {
        if (m_pending.empty())
            return;
        m_out.text += m_pending;
        // The byte count equals the UTF-16 count here because the pending text holds nothing but
        // spaces and line breaks.
        m_length += static_cast<std::int64_t>(m_pending.size());
        m_pending.clear();
    }
    void addSpan(std::int64_t location, std::int64_t length, bool bold, bool struck)
    {
        // Joins pieces of equal style that touch, as when a word is split between nodes:
        // "<b>a</b><strong>b</strong>" gives one span {0,2}.
        if (!m_out.spans.empty()) {
            auto& last = m_out.spans.back();
            if (last.bold == bold && last.strikethrough == struck
                && last.location + last.length == location) {
                last.length += length;
                return;
            }
        }
        m_out.spans.push_back({ location, length, bold, struck });
    }

    ReplyText& m_out;
    std::string m_pending;
    // Length of m_out.text in UTF-16 units. It must grow with every append, since span locations
    // are taken from it.
    std::int64_t m_length = 0;
};

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

} // namespace

ReplyText ReplyText::parse(const std::string& html)
{
    ReplyText reply;
    // libxml2 takes the size as an int, so a longer input is turned away before the cast below
    // could wrap.
    if (html.empty() || html.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return reply;
    // No network, no error output; a broken fragment is read as far as it goes.
    const int options = HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options));
    if (!document)
        return reply;

    Writer writer(reply);
    // A walk without recursion, so deep nesting cannot exhaust the stack.
    struct Frame {
        xmlNode* next; // the next sibling to visit at this level
        bool bold;
        bool struck;
        bool block; // the element this level belongs to is a block
    };
    // Each frame is one level of siblings with the style inherited from its ancestors. For "<p>Hi
    // <b>there</b></p><p>Bye</p>" the walk yields "Hi there", a line break and "Bye", with one
    // bold span {3,5}.
    std::vector<Frame> frames { { document->children, false, false, false } };
    while (!frames.empty()) {
        Frame& frame = frames.back();
        xmlNode* node = frame.next;
        if (!node) {
            // The level is used up, which is where the element closes, so text after it starts on
            // a new line.
            if (frame.block)
                writer.blockBoundary();
            frames.pop_back();
            continue;
        }
        // The frame moves on before anything is pushed: push_back may reallocate the vector and
        // leave this reference dangling. The style flags are copied out for the same reason.
        frame.next = node->next;
        const bool bold = frame.bold, struck = frame.struck;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                writer.text(reinterpret_cast<const char*>(node->content), bold, struck);
            continue;
        }
        // Comments, a doctype and other node kinds are passed over without looking at their
        // children.
        if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE
            && node->type != XML_HTML_DOCUMENT_NODE)
            continue;
        const std::string_view name = node->name ? reinterpret_cast<const char*>(node->name) : "";
        if (isSkippedElement(name))
            continue;
        if (name == "br") {
            writer.lineBreak();
            continue;
        }
        const bool block = isBlockElement(name);
        if (block)
            writer.blockBoundary();
        // Style is only ever added on the way down, so a nested element cannot switch off its
        // parent's bold. An element without children gets a frame that ends at once, which still
        // gives an <hr> its break.
        frames.push_back({ node->children, bold || isBold(name), struck || isStruck(name), block });
    }
    return reply;
}

void ReplyText::applyTo(ui::AttributedLabel& label) const
{
    label.setFont(ui::Font::systemFont(kFontSize));
    label.setTextColor(textColor());
    label.setNumberOfLines(0);
    label.setText(text);
    for (const Span& span : spans) {
        ui::AttributedLabel::Span styled;
        styled.location = span.location;
        styled.length = span.length;
        // A span that is only struck through leaves the styled font unset.
        if (span.bold)
            styled.font = ui::Font::boldSystemFont(kFontSize);
        styled.strikethrough = span.strikethrough;
        label.addSpan(styled);
    }
}

double ReplyText::height(double width) const
{
    if (text.empty())
        return 0;
    ui::AttributedLabel label;
    // Measures on a throwaway label styled by applyTo(), with no limit on height. Rounding up
    // keeps a fraction of a point from cutting the last line.
    applyTo(label);
    return std::ceil(label.sizeThatFits({ width, std::numeric_limits<double>::max() }).height);
}
