// MenuBottomView is the lower reader bar: a chapter row (previous, progress
// slider, next) and a menu row (catalogue, day/night, options, more). It does
// no reading work: actions go to its delegate, the reading screen, except the
// day/night switch, made through ReaderSettingManager. `state` (0 shown,
// 1 hidden) changes only when a slide ends. The chapter buttons follow the
// slider's value through an observation of it, whoever sets the value.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "reader/ChapterMessageView.h"
#include "reader/controls/SlidingBarView.h"

#include <functional>
#include <memory>
#include <string>

// Every operation is optional: the bar calls what the delegate overrides.
class MenuBottomViewDelegate {
public:
    virtual ~MenuBottomViewDelegate() = default;
    virtual void gotoPreviousChapter() { }
    virtual void gotoNextChapter() { }
    virtual void sliderValueDidChanged(float value, ChapterMessageView& sliderLabel)
    {
        (void)value;
        (void)sliderLabel;
    }
    virtual void callDrawerView() { }
    virtual void showOptionSettingViewController() { }
    virtual void callShoreMore() { }
};

class MenuBottomView : public SlidingBarView {
public:
    static constexpr double kHeight = 120;
    static constexpr double kRowHeight = 59;
    static constexpr double kDefaultDuration = 0.3;
    static constexpr const char* kCatalogCaption = "目录";
    static constexpr const char* kLightOffCaption = "关灯";
    static constexpr const char* kLightOnCaption = "开灯";
    static constexpr const char* kOptionCaption = "选项";
    static constexpr const char* kMoreCaption = "更多";
    static constexpr const char* kPreviousEvent = "read_schedule_previous";
    static constexpr const char* kNextEvent = "read_schedule_next";
    static constexpr const char* kScheduleEvent = "read_schedule";
    static constexpr const char* kNightEvent = "read_night";
    static constexpr const char* kSettingEvent = "read_setting";

    explicit MenuBottomView(const ui::Rect& frame);
    ~MenuBottomView() override;
    static std::shared_ptr<MenuBottomView> make(const ui::Rect& frame);

    void setDelegate(std::weak_ptr<MenuBottomViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MenuBottomViewDelegate> delegate() const { return m_delegate.lock(); }
    float txtReadingLocation() const { return m_txtReadingLocation; }
    void setTxtReadingLocation(float location) { m_txtReadingLocation = location; }

    void updateUI();
    void showToolBar(float duration, std::function<void()> finishHandler);
    void hideToolBar(float duration, std::function<void()> finishHandler);
    void showToolBar() { showToolBar(kDefaultDuration, nullptr); }
    void hideToolBar(std::function<void()> finishHandler)
    {
        hideToolBar(kDefaultDuration, std::move(finishHandler));
    }
    void setTheme(int theme) override;
    void showChapterMessageView();
    void bottomReadingModeDidChanged(const foundation::Notification& notification);

    // Control actions.
    void gotoPreviousChapter();
    void gotoNextChapter();
    void chapterSliderValueChangeing(ui::Slider& slider);
    void chapterSliderValueChanged(ui::Slider& slider);
    void showCatalog();
    void changeLightMode();
    void showOption();
    void showMore();

    std::shared_ptr<ui::View> sliderView() const { return m_sliderView; }
    std::shared_ptr<ui::Button> previousChapterButton() const { return m_previousChapterButton; }
    std::shared_ptr<ui::Button> nextChapterButton() const { return m_nextChapterButton; }
    std::shared_ptr<ui::Slider> slider() const { return m_slider; }
    std::shared_ptr<ui::View> separateView() const { return m_separateView; }
    std::shared_ptr<ui::View> menuView() const { return m_menuView; }
    std::shared_ptr<ui::Button> catalogButton() const { return m_catalog.button; }
    std::shared_ptr<ui::Label> catalogLable() const { return m_catalog.label; }
    std::shared_ptr<ui::Button> lightModeButton() const { return m_lightMode.button; }
    std::shared_ptr<ui::Label> lightModeLable() const { return m_lightMode.label; }
    std::shared_ptr<ui::Button> optionButton() const { return m_option.button; }
    std::shared_ptr<ui::Label> optionLable() const { return m_option.label; }
    std::shared_ptr<ui::Button> moreButton() const { return m_more.button; }
    std::shared_ptr<ui::Label> moreLable() const { return m_more.label; }
    // Shown and hidden by the bar's own actions, which also decide whether the
    // bar may be copied from its kept bitmap (which cannot hold the bubble).
    std::shared_ptr<ChapterMessageView> chapterMessageView() const { return m_chapterMessageView; }

    void layoutSubviews() override;

protected:
    void initWithFrame() override;

private:
    struct MenuColumn {
        std::shared_ptr<ui::View> view;
        std::shared_ptr<ui::Button> button;
        std::shared_ptr<ui::Label> label;
    };
    void configUI();
    void configureLayout();
    MenuColumn makeColumn(const char* image, const char* caption, void (MenuBottomView::*action)());
    // Enables the chapter buttons for the slider's value.
    void applyChapterButtonRule();
    // Keeps the bar's drawing as a bitmap unless the chapter bubble shows.
    void keepBitmapUnlessBubbleShows();
    static std::string percentText(float fraction);
    static void sendEvent(const char* eventId);

    std::weak_ptr<MenuBottomViewDelegate> m_delegate; // the reading screen owns the bar
    float m_txtReadingLocation = 0;
    std::shared_ptr<ui::View> m_sliderView;
    std::shared_ptr<ui::Button> m_previousChapterButton;
    std::shared_ptr<ui::Button> m_nextChapterButton;
    std::shared_ptr<ui::Slider> m_slider;
    std::shared_ptr<ui::View> m_separateView;
    std::shared_ptr<ui::View> m_menuView;
    MenuColumn m_catalog, m_lightMode, m_option, m_more;
    std::shared_ptr<ChapterMessageView> m_chapterMessageView;
    foundation::Observation m_readingModeObservation;
    foundation::Observation m_sliderValueObservation;
};
