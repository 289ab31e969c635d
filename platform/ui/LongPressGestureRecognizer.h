// A long press begins once the touch has been held still for
// minimumPressDuration of the run loop's clock, then follows the touch until
// lift-off. Moving or lifting early fails it.
#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <memory>

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void reset() override;

private:
    Point m_start;
    std::shared_ptr<bool> m_waiting;
};

} // namespace ui
