/*
 * Keeps a running vertical position and gives each added view its frame there, so views must be
 * added from top to bottom.
 */
#include "purchases/SheetColumn.h"

#include "purchases/PurchaseLook.h"

#include "platform/ui/Screen.h"

namespace purchaselook {

double SheetColumn::sheetWidth() { return ui::Screen::main().bounds().width(); }

double SheetColumn::innerWidth() { return sheetWidth() - 2 * kMargin; }

SheetColumn& SheetColumn::add(ui::View& view, double height, double gap, double indent)
{
    // The indent also narrows the view, so its right edge stays on the margin.
    view.setFrame({ kMargin + indent, m_y, innerWidth() - indent, height });
    m_y += height + gap;
    return *this;
}

SheetColumn& SheetColumn::addAcross(ui::View& view, double height, double gap)
{
    view.setFrame({ 0, m_y, sheetWidth(), height });
    m_y += height + gap;
    return *this;
}

} // namespace purchaselook
