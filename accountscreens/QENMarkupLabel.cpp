/*
 * Splits tagged text into a plain string and a list of ranges, then styles those ranges and makes
 * some of them tappable. setMarkup fills m_styles and m_tagged, which the lookups, the gesture
 * check and the touch handlers read afterwards. A touch goes from point to offset, from offset to
 * tag, and from tag to a style with an action. touchesBegan keeps that tag in m_pressed, and
 * touchesEnded runs the action only if the finger lifts on the same tag.
 */
#include "accountscreens/QENMarkupLabel.h"

#include "platform/foundation/Unicode.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <utility>

namespace {

// The scan works in bytes but spans need UTF-16 units: 通 takes three bytes in UTF-8 and counts as
// 1 here.
std::int64_t units(const std::string& text)
{
    return static_cast<std::int64_t>(foundation::Unicode::toUtf16(text).size());
}

} // namespace

QENMarkupLabel::QENMarkupLabel() { setUserInteractionEnabled(true); }

void QENMarkupLabel::setMarkup(const std::string& markup, StyleBook styles)
{
    m_styles = std::move(styles);
    m_tagged.clear();
    std::string shown;
    std::size_t at = 0;
    while (at < markup.size()) {
        const auto open = markup.find('<', at);
        if (open == std::string::npos) {
            shown += markup.substr(at);
            break;
        }
        // The text before the tag is added first, so that its length is the span's location: "Hi "
        // followed by a tagged "there" gives location 3 and length 5.
        shown += markup.substr(at, open - at);
        const auto close = markup.find('>', open);
        if (close == std::string::npos) {
            shown += markup.substr(open);
            break;
        }
        const std::string tag = markup.substr(open + 1, close - open - 1);
        if (tag.empty() || tag[0] == '/') { // a stray closing tag shows nothing
            at = close + 1;
            continue;
        }
        const std::string closing = "</" + tag + ">";
        // Without a closing tag the span runs to the end of the markup. The inner text is copied
        // as it stands, so another tag inside it would show as text.
        const auto end = markup.find(closing, close + 1);
        const std::string inner
            = markup.substr(close + 1, (end == std::string::npos ? markup.size() : end) - close - 1);
        m_tagged.push_back({ tag, units(shown), units(inner) });
        shown += inner;
        at = end == std::string::npos ? markup.size() : end + closing.size();
    }
    setText(shown);

    auto find = [this](const char* name) -> const Style* {
        auto found = m_styles.find(name);
        return found == m_styles.end() ? nullptr : &found->second;
    };
    if (const Style* body = find("body")) {
        if (body->font)
            setFont(*body->font);
        if (body->color)
            setTextColor(*body->color);
    }
    // The link colour is set first, so a colour in the span's own style replaces it.
    const Style* link = find("link");
    for (const auto& tagged : m_tagged) {
        const Style* style = find(tagged.tag.c_str());
        Span span;
        span.location = tagged.location;
        span.length = tagged.length;
        if (style && style->action && link && link->color)
            span.color = link->color;
        if (style && style->color)
            span.color = style->color;
        if (style && style->font)
            span.font = style->font;
        addSpan(span);
    }
}

std::optional<std::string> QENMarkupLabel::tagAt(std::int64_t offset) const
{
    for (const auto& tagged : m_tagged) {
        if (offset >= tagged.location && offset < tagged.location + tagged.length)
            return tagged.tag;
    }
    return std::nullopt;
}

std::optional<std::pair<std::int64_t, std::int64_t>> QENMarkupLabel::rangeOf(const std::string& tag) const
{
    for (const auto& tagged : m_tagged) {
        if (tagged.tag == tag)
            return std::make_pair(tagged.location, tagged.length);
    }
    return std::nullopt;
}

std::optional<std::string> QENMarkupLabel::actionTagAt(ui::Point point) const
{
    auto offset = offsetAt(point);
    auto tag = offset ? tagAt(*offset) : std::nullopt;
    if (!tag)
        return std::nullopt;
    auto found = m_styles.find(*tag);
    return found != m_styles.end() && found->second.action ? tag : std::nullopt;
}

bool QENMarkupLabel::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer)
{
    // The label's own recognizers may begin anywhere; others are refused only over a span with an
    // action.
    if (recognizer.view() == this)
        return true;
    return !actionTagAt(recognizer.locationIn(this));
}

void QENMarkupLabel::touchesBegan(const ui::Touches& touches)
{
    m_pressed = touches.empty() ? std::nullopt : actionTagAt(touches.front()->locationIn(this));
}

void QENMarkupLabel::touchesEnded(const ui::Touches& touches)
{
    auto pressed = std::exchange(m_pressed, std::nullopt);
    if (!pressed || touches.empty() || actionTagAt(touches.front()->locationIn(this)) != pressed)
        return;
    // at() finds the style because actionTagAt has just matched this tag. The copy keeps the
    // function alive if setMarkup replaces m_styles while it runs.
    auto action = m_styles.at(*pressed).action; // the action may replace the markup
    action();
}
