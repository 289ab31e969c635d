// ReplyText is a customer-service reply (an HTML fragment) turned into what
// the feedback pages show: its text and the ranges drawn bold or struck
// through. It is read by libxml2's HTML parser with the network off, and only
// text is kept: scripts, styles, images, links to other documents, frames and
// form controls add nothing, so nothing in a reply can make the app fetch.
#pragma once

#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Color.h"

#include <cstdint>
#include <string>
#include <vector>

struct ReplyText {
    struct Span {
        std::int64_t location = 0; // UTF-16 units, as labels count
        std::int64_t length = 0;
        bool bold = false;
        bool strikethrough = false;
    };

    static constexpr double kFontSize = 15;
    static ui::Color textColor() { return ui::Color::white(0.4); }

    std::string text;
    std::vector<Span> spans;

    static ReplyText parse(const std::string& html);

    // The label shows the text in the reply's font and grey, with the spans.
    void applyTo(ui::AttributedLabel& label) const;
    // The height the text takes within `width`, as the label draws it (0 for no text).
    double height(double width) const;
};
