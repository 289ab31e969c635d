// LoadMoreFooter is the "pull up for more" row at the end of a list: pulling
// the list past its end (or tapping the row) starts refreshing and calls the
// trigger once; endRefreshing() makes it ready for the next pull. A footer
// that is not on a list, or is hidden, starts nothing.
#pragma once

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>

class LoadMoreFooter : public ui::View {
public:
    static constexpr double kHeight = 44;
    // How far past the end a pull must go.
    static constexpr double kPullDistance = 30;
    static constexpr const char* kIdleText = "上拉加载更多";
    static constexpr const char* kLoadingText = "正在加载...";

    static std::shared_ptr<LoadMoreFooter> make(double width, std::function<void()> trigger);
    explicit LoadMoreFooter(const ui::Rect& frame);

    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing();
    void endRefreshing();
    // Called by the list when a drag ends.
    void scrollViewDidEndDragging(ui::ScrollView& list);
    void touchesEnded(const ui::Touches& touches) override;
    void layoutSubviews() override;

private:
    std::function<void()> m_trigger;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::ActivityIndicator> m_indicator;
    bool m_refreshing = false;
};
