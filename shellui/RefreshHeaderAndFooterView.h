// RefreshHeaderAndFooterView owns a pull-to-refresh header and a load-more
// footer for a scroll view. Its owner forwards the scroll view's did-scroll
// and did-end-dragging events and reports when its load has finished; the
// view moves the two through their states and tells its delegate when to
// load. It lies over the scroll view's content and lets touches through.
// Main thread.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/ui/ScrollView.h"
#include "shellui/RefreshFooterView.h"
#include "shellui/RefreshHeaderView.h"

#include <memory>
#include <optional>

class RefreshHeaderAndFooterView;

// Every operation is optional: an empty answer is "not implemented".
class RefreshHeaderAndFooterDelegate {
public:
    virtual ~RefreshHeaderAndFooterDelegate() = default;
    // Whether the owner is loading already (taken as NO when not answered).
    virtual std::optional<bool> RefreshHeaderAndFooterDataSourceIsLoading(RefreshHeaderAndFooterView&)
    {
        return std::nullopt;
    }
    // Start loading; isRefreshFooterLoading() tells the footer from the header.
    virtual void RefreshHeaderAndFooterDidTriggerRefresh(RefreshHeaderAndFooterView&) { }
    // The time of the last update (now when not answered).
    virtual std::optional<foundation::Date> RefreshHeaderAndFooterDataSourceLastUpdated(
        RefreshHeaderAndFooterView&)
    {
        return std::nullopt;
    }
};

class RefreshHeaderAndFooterView : public ui::View {
public:
    // How far past an edge a pull must go, and the insets held while loading.
    static constexpr double kPullDistance = 60;
    static constexpr double kHeaderLoadingInset = 60;
    static constexpr double kFooterLoadingInset = 50;
    // Systems from 7.0 on place the footer this much lower; this is one.
    static constexpr double kNewSystemFooterOffset = 20;

    static std::shared_ptr<RefreshHeaderAndFooterView> make(const ui::Rect& frame);
    explicit RefreshHeaderAndFooterView(const ui::Rect& frame);

    std::shared_ptr<RefreshHeaderView> refreshHeaderView() const { return m_header; }
    std::shared_ptr<RefreshFooterView> refreshFooterView() const { return m_footer; }
    void setDelegate(std::weak_ptr<RefreshHeaderAndFooterDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    bool reachedTheEnd() const { return m_reachedTheEnd; }
    // YES puts the footer into its end state, NO back to normal.
    void setReachedTheEnd(bool reached);
    bool isRefreshFooterLoading() const { return m_footerLoading; }

    void RefreshScrollViewDidScroll(ui::ScrollView& scrollView);
    void RefreshScrollViewDidEndDragging(ui::ScrollView& scrollView);
    void RefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView);

    void layoutSubviews() override;
    // Touches pass through to the content under it.
    std::shared_ptr<ui::View> hitTest(ui::Point point) override;

private:
    void build();
    bool anyLoading() const;
    bool ownerLoading();
    ui::Rect footerFrameBelow(const ui::ScrollView& scrollView) const;

    std::shared_ptr<RefreshHeaderView> m_header;
    std::shared_ptr<RefreshFooterView> m_footer;
    std::weak_ptr<RefreshHeaderAndFooterDelegate> m_delegate;
    bool m_reachedTheEnd = false;
    bool m_footerLoading = false;
};
