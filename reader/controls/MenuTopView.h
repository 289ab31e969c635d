// MenuTopView is the reader's top bar: back on the left, offline download and
// share on the right. It slides in from above and out again; `state` says
// whether it is shown (0) or hidden (1) and changes only when a slide ends.
// The bar tells its delegate, the reading screen, which control was used.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "reader/controls/SlidingBarView.h"

#include <functional>
#include <memory>

class MenuTopViewDelegate {
public:
    virtual ~MenuTopViewDelegate() = default;
    virtual void goBack() = 0;
    virtual void offLineDownload() = 0;
    virtual void share() = 0;
};

class MenuTopView : public SlidingBarView {
public:
    static constexpr double kHeight = 64;
    static constexpr double kDefaultDuration = 0.3;
    static constexpr const char* kOfflineTitle = "离线下载";
    static constexpr const char* kBatchDownloadEvent = "read_batchdownload";

    explicit MenuTopView(const ui::Rect& frame);
    ~MenuTopView() override;
    static std::shared_ptr<MenuTopView> make(const ui::Rect& frame);

    void setDelegate(std::weak_ptr<MenuTopViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MenuTopViewDelegate> delegate() const { return m_delegate.lock(); }

    void showToolBar(float duration, std::function<void()> finishHandler);
    void hideToolBar(float duration, std::function<void()> finishHandler);
    void showToolBar() { showToolBar(kDefaultDuration, nullptr); }
    void hideToolBar() { hideToolBar(kDefaultDuration, nullptr); }

    void setTheme(int theme) override;
    void readingModeDidChanged(const foundation::Notification& notification);

    // Control actions.
    void backToFront();
    void offlineDowload(ui::Control& sender);
    void offlineTouchDown(ui::Control& sender);
    void offlineDragExit(ui::Control& sender);
    void share();

    std::shared_ptr<ui::ImageView> backImageView() const { return m_backImageView; }
    std::shared_ptr<ui::Control> backContrl() const { return m_backContrl; }
    std::shared_ptr<ui::Button> offLineDownButton() const { return m_offLineDownButton; }
    std::shared_ptr<ui::Button> readShare() const { return m_readShare; }

    void layoutSubviews() override;

protected:
    void initWithFrame() override;

private:
    void configUI();
    void configureLayout();

    std::weak_ptr<MenuTopViewDelegate> m_delegate; // the reading screen owns the bar
    std::shared_ptr<ui::ImageView> m_backImageView;
    std::shared_ptr<ui::Control> m_backContrl;
    std::shared_ptr<ui::Button> m_offLineDownButton;
    std::shared_ptr<ui::Button> m_readShare;
    foundation::Observation m_readingModeObservation;
};
