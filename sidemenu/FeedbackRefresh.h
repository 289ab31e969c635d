// The feedback lists' pull-down control. PullDownRefresh sits above a table's
// content: pulled down past it and let go (or begun by the page) it shows a
// spinner, keeps itself in view and calls its action once, until
// endRefreshing(). The lists' footer row is shellui's LoadMoreFooter; the
// page forwards the table's drag ends to both.
#pragma once

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>

class PullDownRefresh : public ui::View {
public:
    static constexpr double kHeight = 50;
    // How far past the top a pull must go.
    static constexpr double kPullDistance = 60;
    static constexpr const char* kIdleText = "下拉刷新";
    static constexpr const char* kRefreshingText = "正在刷新...";

    // Added to `list` above its content.
    static std::shared_ptr<PullDownRefresh> addTo(ui::ScrollView& list, std::function<void()> action);
    explicit PullDownRefresh(const ui::Rect& frame);

    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing();
    void endRefreshing();
    void scrollViewDidEndDragging(ui::ScrollView& list);
    void layoutSubviews() override;

private:
    std::weak_ptr<ui::ScrollView> m_list;
    std::function<void()> m_action;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::ActivityIndicator> m_indicator;
    bool m_refreshing = false;
};
