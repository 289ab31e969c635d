// A discrete tap: touch down and up again within ten points. It fails as soon
// as the touch moves further, so a drag is never taken for a tap.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    static constexpr double kAllowableMovement = 10;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;

private:
    Point m_start;
};

} // namespace ui
