// One finger on the screen, from touch-down to lift-off. The window keeps the
// view it first hit for the whole touch, as gesture recognisers expect.
#pragma once

#include "platform/ui/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    TouchPhase phase = TouchPhase::Began;
    double timestamp = 0;
    int tapCount = 1;
    Point windowLocation;
    Point previousWindowLocation;
    std::weak_ptr<View> view; // the view hit at touch-down
    std::weak_ptr<Window> window;

    // The location in `inView`'s coordinates (window coordinates for nullptr).
    Point locationIn(const View* inView) const;
    Point previousLocationIn(const View* inView) const;
};

using Touches = std::vector<std::shared_ptr<Touch>>;

} // namespace ui
