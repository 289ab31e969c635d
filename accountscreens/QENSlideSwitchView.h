// QENSlideSwitchView is a row of tabs (the 38-point strip) over a paging
// area holding one page per tab, each the view of a controller its data
// source gives; a tab's title is its controller's title. A tap or a sideways
// drag changes the tab; the indicator under the selected tab follows the
// drag, and the delegate hears every change of the selected tab. Exactly one
// tab is selected once the view is built. Main thread.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

class QENSlideSwitchView;

class QENSlideSwitchViewDataSource {
public:
    virtual ~QENSlideSwitchViewDataSource() = default;
    virtual std::size_t numberOfTabs(QENSlideSwitchView& view) = 0;
    virtual std::shared_ptr<ui::ViewController> slideSwitchViewViewForTab(
        QENSlideSwitchView& view, std::size_t tab)
        = 0;
};

class QENSlideSwitchViewDelegate {
public:
    virtual ~QENSlideSwitchViewDelegate() = default;
    virtual void slideSwitchViewDidSelectedTab(QENSlideSwitchView& view, std::size_t tab) = 0;
};

class QENSlideSwitchView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr double kStripHeight = 38;
    static constexpr int kFirstTag = 100;
    static constexpr double kIndicatorInset = 15;
    static constexpr double kTabAnimation = 0.25;

    explicit QENSlideSwitchView(const ui::Rect& frame);
    static std::shared_ptr<QENSlideSwitchView> make(const ui::Rect& frame);

    void setDataSource(std::weak_ptr<QENSlideSwitchViewDataSource> source)
    {
        m_dataSource = std::move(source);
    }
    void setDelegate(std::weak_ptr<QENSlideSwitchViewDelegate> delegate) { m_delegate = std::move(delegate); }

    ui::Color tabItemNormalColor = ui::Color::black();
    ui::Color tabItemSelectedColor = ui::Color::black();
    ui::Font tabItemNormalFont = ui::Font::systemFont(15);
    ui::Font tabItemSelectedFont = ui::Font::systemFont(15);
    std::shared_ptr<ui::Image> tabItemNormalBackgroundImage;
    std::shared_ptr<ui::Image> shadowImage;
    bool isAverageTabItem = false;

    // Builds the tabs and pages once the data source is set.
    void createUI();
    bool isBuilt() const { return m_isBuildUI; }
    std::size_t selectedTab() const { return static_cast<std::size_t>(m_userSelectedTag - kFirstTag); }
    // The tab button of a tab, if built.
    std::shared_ptr<ui::Button> tabButton(std::size_t tab) const;
    const std::vector<std::shared_ptr<ui::ViewController>>& viewArray() const { return m_viewArray; }
    std::shared_ptr<ui::ScrollView> topScrollView() const { return m_topScrollView; }
    std::shared_ptr<ui::ScrollView> rootScrollView() const { return m_rootScrollView; }
    std::shared_ptr<ui::ImageView> shadowImageView() const { return m_shadowImageView; }

    void selectNameButton(ui::Button& button);
    void layoutSubviews() override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

private:
    void commonInit();
    void createTopButtons();
    void adjustScrollViewContentX(const ui::Button& button);
    void changeView(double x);
    ui::Rect indicatorFrameUnder(const ui::Rect& button) const;
    void select(const std::shared_ptr<ui::Button>& button, const std::shared_ptr<ui::Button>& other);
    void tellSelected();

    std::weak_ptr<QENSlideSwitchViewDataSource> m_dataSource;
    std::weak_ptr<QENSlideSwitchViewDelegate> m_delegate;
    std::shared_ptr<ui::ScrollView> m_topScrollView;
    std::shared_ptr<ui::ScrollView> m_rootScrollView;
    std::shared_ptr<ui::ImageView> m_shadowImageView;
    std::vector<std::shared_ptr<ui::ViewController>> m_viewArray;
    std::vector<std::shared_ptr<ui::Button>> m_buttons;
    bool m_isBuildUI = false;
    int m_userSelectedTag = kFirstTag;
    double m_userContentOffsetX = 0;
    bool m_isLeftScroll = false;
};
