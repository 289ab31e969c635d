// The feedback lists' refresh controls. PullDownRefresh sits above a table's
// content: pulled down past it and let go (or begun by the page) it shows a
// spinner, keeps itself in view and calls its action once, until
// endRefreshing(). LoadMoreRefresh is the table's footer row: pulled up past
// the end, or tapped, it does the same. The page forwards the table's
// drag ends to both.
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

class LoadMoreRefresh : public ui::View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kPullDistance = 30;
    static constexpr const char* kIdleText = "上拉加载更多";
    static constexpr const char* kLoadingText = "正在加载...";

    static std::shared_ptr<LoadMoreRefresh> make(double width, std::function<void()> action);
    explicit LoadMoreRefresh(const ui::Rect& frame);

    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing();
    void endRefreshing();
    void scrollViewDidEndDragging(ui::ScrollView& list);
    void touchesEnded(const ui::Touches& touches) override;
    void layoutSubviews() override;

private:
    std::function<void()> m_action;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::ActivityIndicator> m_indicator;
    bool m_refreshing = false;
};
