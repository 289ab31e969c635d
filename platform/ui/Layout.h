// Small frame helpers for layoutSubviews: pinning to a container's edges,
// centring, and dividing a row into equal widths. Frames only; there is no
// constraint solver, and nothing here remembers a rule between calls.
#pragma once

#include "platform/ui/Geometry.h"

#include <vector>

namespace ui {

class Layout {
public:
    // `container` inset by the insets.
    static Rect pinned(const Rect& container, const EdgeInsets& insets = {})
    {
        return container.inset(insets);
    }
    // A rectangle of `size` centred in `container`.
    static Rect centred(Size size, const Rect& container)
    {
        return { container.midX() - size.width / 2, container.midY() - size.height / 2, size.width,
            size.height };
    }
    // A rectangle of `size` centred horizontally in `container` at `top`.
    static Rect centredHorizontally(Size size, const Rect& container, double top)
    {
        return { container.midX() - size.width / 2, top, size.width, size.height };
    }
    // `count` columns of equal width filling `row`, `spacing` apart.
    static std::vector<Rect> equalColumns(const Rect& row, int count, double spacing = 0)
    {
        std::vector<Rect> columns;
        if (count <= 0)
            return columns;
        double width = (row.width() - spacing * (count - 1)) / count;
        for (int i = 0; i < count; ++i)
            columns.push_back({ row.x() + i * (width + spacing), row.y(), width, row.height() });
        return columns;
    }
};

} // namespace ui
