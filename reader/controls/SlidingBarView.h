// SlidingBarView is a reader bar that slides in from a screen edge and out
// again. `state` is 0 while the bar is shown and 1 while it is hidden, and it
// changes only when a slide ends, so a bar caught halfway keeps its old state.
#pragma once

#include "reader/controls/BrightnessView.h"

#include <functional>

class SlidingBarView : public BrightnessView {
public:
    SlidingBarView(const ui::Rect& frame, unsigned initialState);

    unsigned state() const { return m_state; }

protected:
    // Animates `change`; at the end the bar, if it still lives, takes
    // `endState`, and then `finishHandler` runs in any case.
    void slide(
        float duration, std::function<void()> change, unsigned endState, std::function<void()> finishHandler);

private:
    unsigned m_state;
};
