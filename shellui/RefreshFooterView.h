// RefreshFooterView is the pull-up-to-load-more footer of a scroll view: an
// arrow, the status text and a small animation. States: 0 release to load,
// 1 normal, 2 loading, 3 end of the list (it loads no more). Main thread.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shellui/RefreshAnimationView.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class TurnAnimation;
}

class RefreshFooterView : public ui::View {
public:
    enum State : std::int32_t { ReleaseToLoad = 0, Normal = 1, Loading = 2, ReachedTheEnd = 3 };

    static constexpr const char* kPullUp = "上拉加载更多内容";
    static constexpr const char* kRelease = "松开手指加载更多内容";
    static constexpr const char* kLoading = "正在努力加载中...";
    static constexpr const char* kNoMore = "没有了哦";
    static constexpr double kTurnSeconds = 0.18;

    // The defaults are "blueArrow.png" and "#999999".
    static std::shared_ptr<RefreshFooterView> make(const ui::Rect& frame);
    static std::shared_ptr<RefreshFooterView> make(
        const ui::Rect& frame, const std::string& arrowImageName, const ui::Color& textColor);
    explicit RefreshFooterView(const ui::Rect& frame);
    ~RefreshFooterView() override;

    std::int32_t state() const { return m_state; }
    // Acts only on a change; any other value is kept and changes nothing else.
    void setState(std::int32_t state);

    std::shared_ptr<ui::Label> statusLabel() const { return m_statusLabel; }
    std::shared_ptr<ui::ImageView> arrowView() const { return m_arrow; }
    std::shared_ptr<RefreshAnimationView> activityView() const { return m_activityView; }
    // The arrow's turn in radians as drawn now (0 at rest, pi turned).
    double arrowAngle() const;

    void layoutSubviews() override;

private:
    void build(const std::string& arrowImageName, const ui::Color& textColor);
    void turnArrow(double to, bool animated);

    std::int32_t m_state = -1;
    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::ImageView> m_arrow;
    std::shared_ptr<RefreshAnimationView> m_activityView;
    std::shared_ptr<ui::TurnAnimation> m_turn;
};
