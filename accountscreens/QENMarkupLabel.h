// QENMarkupLabel shows a short text written with tags, "<name>span</name>",
// styled by a style book: "body" styles the whole text, "link" colours every
// span that has an action, and a span's own style may add a font, a colour
// and the action a tap on it runs. Tags do not nest; the text shows without
// them. Ranges are UTF-16 offsets, as everywhere in the view layer.
#pragma once

#include "platform/ui/AttributedLabel.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QENMarkupLabel : public ui::AttributedLabel {
public:
    struct Style {
        std::optional<ui::Font> font;
        std::optional<ui::Color> color;
        std::function<void()> action;
    };
    using StyleBook = std::map<std::string, Style>;

    QENMarkupLabel();
    void setMarkup(const std::string& markup, StyleBook styles);

    // The tag of the span at a UTF-16 offset of the shown text, if any.
    std::optional<std::string> tagAt(std::int64_t offset) const;
    // The shown range of a tag's span.
    std::optional<std::pair<std::int64_t, std::int64_t>> rangeOf(const std::string& tag) const;

    // A tap on a span with an action is the label's, not a gesture of the views around it.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;
    void touchesBegan(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesCancelled(const ui::Touches&) override { m_pressed.reset(); }

private:
    std::optional<std::string> actionTagAt(ui::Point point) const;
    struct Tagged {
        std::string tag;
        std::int64_t location;
        std::int64_t length;
    };
    StyleBook m_styles;
    std::vector<Tagged> m_tagged;
    std::optional<std::string> m_pressed;
};
