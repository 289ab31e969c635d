// RefreshArrowView is what the pull-to-refresh header and the load-more
// footer share: the status text, the arrow that turns when a release would
// load, and the small animation that stands in its place while loading.
// Main thread.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shellui/RefreshAnimationView.h"

#include <cstdint>
#include <memory>

namespace ui {
class TurnAnimation;
}

class RefreshArrowView : public ui::View {
public:
    static constexpr double kTurnSeconds = 0.18;

    ~RefreshArrowView() override;

    std::int32_t state() const { return m_state; }
    std::shared_ptr<ui::Label> statusLabel() const { return m_statusLabel; }
    std::shared_ptr<ui::ImageView> arrowView() const { return m_arrow; }
    std::shared_ptr<RefreshAnimationView> activityView() const { return m_activityView; }
    // The arrow's turn in radians as drawn now (0 at rest, pi turned).
    double arrowAngle() const;

protected:
    explicit RefreshArrowView(const ui::Rect& frame);

    // The arrow and, hidden in the same place, the animation, added to `into`.
    void buildArrow(ui::View& into, const ui::Rect& frame, std::shared_ptr<ui::Image> image);
    // Takes `state`; false when it is the state already.
    bool changeState(std::int32_t state);
    // At rest: `text`, the arrow shown at `angle`, the animation stopped and hidden.
    void showResting(const char* text, double angle);
    // Loading: `text`, the animation running in the arrow's place.
    void showLoading(const char* text);
    void turnArrow(double to, bool animated);

    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::ImageView> m_arrow;
    std::shared_ptr<RefreshAnimationView> m_activityView;

private:
    std::int32_t m_state = -1;
    std::shared_ptr<ui::TurnAnimation> m_turn;
};
