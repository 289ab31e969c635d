#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

Point Touch::locationIn(const View* inView) const
{
    return inView ? inView->convertPointFrom(windowLocation, nullptr) : windowLocation;
}

Point Touch::previousLocationIn(const View* inView) const
{
    return inView ? inView->convertPointFrom(previousWindowLocation, nullptr) : previousWindowLocation;
}

} // namespace ui
