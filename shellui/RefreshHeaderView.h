// RefreshHeaderView is the pull-down-to-reload header of a scroll view: an
// arrow (turned up once the pull would reload), the status text, the time of
// the last update and a small animation while loading. States: 0 release to
// refresh, 1 normal, 2 loading. Main thread.
#pragma once

#include "platform/foundation/Date.h"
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

class RefreshHeaderView : public ui::View {
public:
    enum State : std::int32_t { ReleaseToRefresh = 0, Normal = 1, Loading = 2 };

    static constexpr const char* kLastUpdated = "最后更新";
    static constexpr const char* kPullDown = "下拉刷新";
    static constexpr const char* kRelease = "松开手指刷新";
    static constexpr const char* kLoading = "努力加载中...";
    static constexpr double kTurnSeconds = 0.18;

    // `make` builds the content; the defaults are "blueArrow" and "#999999".
    static std::shared_ptr<RefreshHeaderView> make(const ui::Rect& frame);
    static std::shared_ptr<RefreshHeaderView> make(
        const ui::Rect& frame, const std::string& arrowImageName, const ui::Color& textColor);
    explicit RefreshHeaderView(const ui::Rect& frame);
    ~RefreshHeaderView() override;

    std::int32_t state() const { return m_state; }
    // Acts only on a change; any value is kept, the listed ones also shown.
    void setState(std::int32_t state);
    void updateRefreshDate(const foundation::Date& date);
    // "最后更新: " and 刚刚, 今天/昨天/前天 HH:mm, or the full date, as of `now`.
    static std::string lastUpdatedText(const foundation::Date& date, const foundation::Date& now);

    std::shared_ptr<ui::View> showView() const { return m_showView; }
    std::shared_ptr<ui::Label> lastUpdatedLabel() const { return m_lastUpdatedLabel; }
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
    double m_showWidth = 0;
    std::shared_ptr<ui::View> m_showView;
    std::shared_ptr<ui::Label> m_lastUpdatedLabel;
    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::ImageView> m_arrow;
    std::shared_ptr<RefreshAnimationView> m_activityView;
    std::shared_ptr<ui::TurnAnimation> m_turn;
};
