// SheetColumn lays a purchase sheet's views out from the top down, each row
// across the sheet between its margins (or from edge to edge) and followed by
// a gap. The sheet is as wide as the screen; each row starts where the last
// row and its gap ended.
#pragma once

#include "platform/ui/View.h"

namespace purchaselook {

class SheetColumn {
public:
    explicit SheetColumn(double top)
        : m_y(top)
    {
    }

    static double sheetWidth();
    // The width between the margins.
    static double innerWidth();

    double y() const { return m_y; }
    // Puts the view `height` tall between the margins (its left edge `indent`
    // further in), then moves down past it and `gap`.
    SheetColumn& add(ui::View& view, double height, double gap = 0, double indent = 0);
    // The same from edge to edge.
    SheetColumn& addAcross(ui::View& view, double height, double gap = 0);

private:
    double m_y;
};

} // namespace purchaselook
