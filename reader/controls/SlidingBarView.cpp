/*
 * Runs a bar's slide and records its new state when the animation reports its end.
 */
#include "reader/controls/SlidingBarView.h"

SlidingBarView::SlidingBarView(const ui::Rect& frame, unsigned initialState)
    : BrightnessView(frame)
    , m_state(initialState)
{
}

void SlidingBarView::slide(
    float duration, std::function<void()> change, unsigned endState, std::function<void()> finishHandler)
{
    // The bar must be owned by a shared pointer, or this stays empty and the state never changes.
    // Being weak, it lets the bar go during a slide.
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::View::animate(duration, change, [weak, endState, finishHandler = std::move(finishHandler)](bool) {
        if (auto self = std::static_pointer_cast<SlidingBarView>(weak.lock()))
            self->m_state = endState;
        if (finishHandler)
            finishHandler();
    });
}
