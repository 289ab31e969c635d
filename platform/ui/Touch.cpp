/*
 * Maps a touch's current and previous window points through the view's
 * presentationPointFromWindow; a null view leaves them as they are.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

Point Touch::locationIn(const View* inView) const
{
    return inView ? inView->presentationPointFromWindow(windowLocation) : windowLocation;
}

Point Touch::previousLocationIn(const View* inView) const
{
    return inView ? inView->presentationPointFromWindow(previousWindowLocation) : previousWindowLocation;
}

} // namespace ui
