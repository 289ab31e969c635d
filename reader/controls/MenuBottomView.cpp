/*
 * Builds the lower reader bar and answers its controls: the child views are made once in configUI,
 * placed in layoutSubviews and given their colours and day/night caption in setTheme. Touches
 * arrive through weak references, go on to the delegate, and the slider and chapter bubble are
 * then refreshed. Setting the slider's value is what updates the chapter buttons, through
 * applyChapterButtonRule, so the chapter actions never touch the buttons themselves. Code that
 * shows, hides or retitles the bubble ends with keepBitmapUnlessBubbleShows, since a kept bitmap
 * would leave the bubble out. configUI has to run before anything that uses the child views.
 */
#include "reader/controls/MenuBottomView.h"

#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "reader/ChapterManager.h"
#include "reader/controls/MenuColors.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

#include <cstdio>

namespace {

const ui::Color kSeparatorColor = ui::Color::rgb(55, 55, 55);
const ui::Color kCaptionColor = ui::Color::rgb(92, 92, 92);
constexpr double kMenuButtonSide = 45;

bool isLocalText() { return ChapterManager::shareChapterManager().bookType() == ChapterManager::LocalText; }

} // namespace

// The 0 is the starting state, shown; MenuTopView passes 1 and starts hidden. No child views exist
// yet, so the bar is not usable until initWithFrame has run.
MenuBottomView::MenuBottomView(const ui::Rect& frame)
    : SlidingBarView(frame, 0)
{
}

MenuBottomView::~MenuBottomView() = default;

std::shared_ptr<MenuBottomView> MenuBottomView::make(const ui::Rect& frame)
{
    return makeInitialised<MenuBottomView>(frame);
}

// The order matters: configureLayout and setTheme dereference the views configUI makes, and the
// bitmap choice reads the bubble's hidden flag and frame. The two observations are stored in
// members so that they last as long as the bar, and their callbacks hold it weakly.
void MenuBottomView::initWithFrame()
{
    BrightnessView::initWithFrame();
    configUI();
    configureLayout();
    setTheme(ReaderSettingManager::shareUserDataManager().readerSetting()->theme());
    addBrightnessView();
    keepBitmapUnlessBubbleShows();
    auto self = weakOf(*this);
    m_readingModeObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        ReaderSettingManager::kReadingModeChangedNotification, nullptr,
        weakCall(self, &MenuBottomView::bottomReadingModeDidChanged));
    m_sliderValueObservation
        = m_slider->valueObservable().observe(weakCall(self, &MenuBottomView::applyChapterButtonRule));
}

// Needs m_menuView to exist, because the finished column is added to it here. No frames are set:
// layoutSubviews places the button and caption, and must list the column to do so.
MenuBottomView::MenuColumn MenuBottomView::makeColumn(
    const char* image, const char* caption, void (MenuBottomView::*action)())
{
    MenuColumn column;
    column.view = std::make_shared<ui::View>();
    column.button = ui::Button::make();
    column.button->setImage(ui::Image::named(image), ui::ControlStateNormal);
    column.button->imageView()->setContentMode(ui::ContentMode::Center);
    column.button->addTarget(weakOf(*this), action, ui::ControlEventTouchUpInside);
    column.label = std::make_shared<ui::Label>();
    column.label->setText(caption);
    column.label->setFont(ui::Font::systemFont(11));
    column.label->setTextColor(kCaptionColor);
    column.label->setTextAlignment(ui::TextAlignment::Center);
    column.view->addSubview(column.button);
    column.view->addSubview(column.label);
    m_menuView->addSubview(column.view);
    return column;
}

void MenuBottomView::configUI()
{
    m_sliderView = std::make_shared<ui::View>();
    addSubview(m_sliderView);
    m_previousChapterButton = ui::Button::make();
    m_previousChapterButton->setImage(ui::Image::named("read_progress_last_day"), ui::ControlStateNormal);
    m_previousChapterButton->setImage(
        ui::Image::named("read_progress_last_day_highlight"), ui::ControlStateHighlighted);
    auto self = weakOf(*this);
    m_previousChapterButton->addTarget(
        self, &MenuBottomView::gotoPreviousChapter, ui::ControlEventTouchUpInside);
    m_nextChapterButton = ui::Button::make();
    m_nextChapterButton->setImage(ui::Image::named("read_progress_next_day"), ui::ControlStateNormal);
    m_nextChapterButton->setImage(
        ui::Image::named("read_progress_next_day_highlight"), ui::ControlStateHighlighted);
    m_nextChapterButton->addTarget(self, &MenuBottomView::gotoNextChapter, ui::ControlEventTouchUpInside);
    m_slider = std::make_shared<ui::Slider>();
    m_slider->setMinimumValue(0);
    m_slider->setMaximumValue(1);
    m_slider->setThumbImage(ui::Image::named("read_btn_brightness"), ui::ControlStateNormal);
    m_slider->setMinimumTrackTintColor(kMenuSliderTint);
    // The slider has two actions: value changes during a drag just preview the target in the
    // bubble, while lifting the finger reports the final value to the delegate once. The casts
    // hold because these handlers are attached to m_slider alone.
    m_slider->addTarget(
        self,
        [](MenuBottomView& bar, ui::Control& s) {
            bar.chapterSliderValueChangeing(static_cast<ui::Slider&>(s));
        },
        ui::ControlEventValueChanged);
    m_slider->addTarget(
        self,
        [](MenuBottomView& bar, ui::Control& s) {
            bar.chapterSliderValueChanged(static_cast<ui::Slider&>(s));
        },
        ui::ControlEventTouchUpInside);
    m_sliderView->addSubview(m_previousChapterButton);
    m_sliderView->addSubview(m_slider);
    m_sliderView->addSubview(m_nextChapterButton);

    m_separateView = std::make_shared<ui::View>();
    addSubview(m_separateView);

    m_menuView = std::make_shared<ui::View>();
    addSubview(m_menuView);
    m_catalog = makeColumn("read_list", kCatalogCaption, &MenuBottomView::showCatalog);
    m_lightMode = makeColumn("read_turn_off", kLightOffCaption, &MenuBottomView::changeLightMode);
    m_option = makeColumn("read_menu", kOptionCaption, &MenuBottomView::showOption);
    m_more = makeColumn("read_more", kMoreCaption, &MenuBottomView::showMore);

    m_chapterMessageView = ChapterMessageView::loadFromNib();
    m_chapterMessageView->setHidden(false);
    // The bubble sits above the bar: top -70 plus height 47 puts its bottom edge 23 points over
    // the bar's top. With zero width the frame is empty, so the bubble counts as not showing
    // although its hidden flag is false.
    m_chapterMessageView->setFrame({ ui::Screen::main().bounds().width() * 0.25, -70, 0, 47 });
    addSubview(m_chapterMessageView);
}

void MenuBottomView::configureLayout()
{
    setBackgroundColor(kMenuBarColor);
    setAlpha(1);
    ui::Shadow shadow;
    shadow.color = ui::Color::black();
    shadow.offset = { 0, 1 };
    shadow.radius = 2;
    shadow.opacity = 0.5;
    setShadow(shadow);
    m_separateView->setBackgroundColor(kSeparatorColor);
    layoutSubviews();
}

// Both chapter buttons are placed before the slider, which fills the gap between them. With a
// width of 320 and buttons 30 wide, previous spans 7 to 37, next starts at 320 - 3 - 30 = 287, and
// the slider starts at 40 and is 287 - 3 - 40 = 244 wide. The rows stack as 0 to 59, a separator
// to 59.5, and the menu to 118.5, which fits in kHeight.
void MenuBottomView::layoutSubviews()
{
    BrightnessView::layoutSubviews();
    double width = bounds().width();
    m_sliderView->setFrame({ 0, 0, width, kRowHeight });
    auto place = [](ui::Button& button, double x) {
        ui::Size s = button.sizeThatFits({});
        button.setFrame({ x, (kRowHeight - s.height) / 2, s.width, s.height });
    };
    place(*m_previousChapterButton, 7);
    ui::Size next = m_nextChapterButton->sizeThatFits({});
    place(*m_nextChapterButton, width - 3 - next.width);
    double sliderX = m_previousChapterButton->frame().maxX() + 3;
    double sliderHeight = m_slider->sizeThatFits({}).height;
    m_slider->setFrame({ sliderX, (kRowHeight - sliderHeight) / 2,
        m_nextChapterButton->frame().x() - 3 - sliderX, sliderHeight });

    m_separateView->setFrame({ 0, kRowHeight, width, 0.5 });
    m_menuView->setFrame({ 0, kRowHeight + 0.5, width, kRowHeight });
    auto columns = ui::Layout::equalColumns(m_menuView->bounds(), 4);
    int index = 0;
    // This order is the order on screen, left to right, and must match the count of 4 given to
    // equalColumns. At a width of 320 a column is 80 wide, so its 45-point button starts at 17.5.
    for (MenuColumn* column : { &m_catalog, &m_lightMode, &m_option, &m_more }) {
        column->view->setFrame(columns[index++]);
        ui::Rect inColumn = column->view->bounds();
        column->button->setFrame(
            ui::Layout::centredHorizontally({ kMenuButtonSide, kMenuButtonSide }, inColumn, 0));
        // The caption's top is 5 points above the button's bottom edge.
        column->label->setFrame(
            ui::Layout::centredHorizontally(column->label->sizeThatFits({}), inColumn, kMenuButtonSide - 5));
    }
}

// Theme 0 is day; any other value is treated as night. The icon and caption name what a tap will
// do, not the present state, so day shows the lights-off pair. Captions are sized to their text,
// hence the layout request after the change. Calling it again with the same theme changes nothing.
void MenuBottomView::setTheme(int theme)
{
    bool day = theme == 0;
    m_lightMode.button->setImage(
        ui::Image::named(day ? "read_turn_off" : "read_turn_on"), ui::ControlStateNormal);
    m_lightMode.label->setText(day ? kLightOffCaption : kLightOnCaption);
    setBackgroundColor(kMenuBarColor);
    m_separateView->setBackgroundColor(kSeparatorColor);
    setNeedsLayout();
}

void MenuBottomView::bottomReadingModeDidChanged(const foundation::Notification&)
{
    setTheme(ReaderSettingManager::shareUserDataManager().readerSetting()->theme());
}

// Local text takes its position from m_txtReadingLocation, which the owner must set beforehand; it
// stays 0 otherwise. The branch without chapters leaves the slider's value alone, so the value
// observation is not set off there and cannot enable the buttons again.
void MenuBottomView::updateUI()
{
    auto& chapters = ChapterManager::shareChapterManager();
    if (isLocalText()) {
        m_slider->setValue(m_txtReadingLocation);
    } else if (chapters.hasChapters()) {
        m_slider->setValue(chapters.currentChapterPercentag());
    } else {
        // A printed book sold whole: no chapters to step through, for the bar's life.
        m_slider->setEnabled(false);
        m_previousChapterButton->setEnabled(false);
        m_nextChapterButton->setEnabled(false);
    }
}

// The exact comparisons match the ends of the slider's range, 0 and 1, set in configUI. At 0
// previous is off, at 1 next is off, and at 0.5 both are on. Local text has both off at any value.
void MenuBottomView::applyChapterButtonRule()
{
    float value = m_slider->value();
    bool previous = true, next = true;
    if (isLocalText())
        previous = next = false;
    else if (value == 0)
        previous = false;
    else if (value == 1)
        next = false;
    m_previousChapterButton->setEnabled(previous);
    m_nextChapterButton->setEnabled(next);
}

// A still bar is copied from its bitmap each frame instead of drawn again;
// while it slides it is drawn as it moves. The bitmap holds only what lies
// inside the bar, so the chapter bubble above it, when shown, needs drawing.
void MenuBottomView::keepBitmapUnlessBubbleShows()
{
    const bool bubbleShows = !m_chapterMessageView->isHidden() && !m_chapterMessageView->frame().isEmpty();
    // The wanted setting is the opposite of bubbleShows, so equal values mean the present one is
    // wrong. With the bubble showing and rasterising on, true == true and it is turned off; when
    // they differ the setter is not called.
    if (shouldRasterize() == bubbleShows)
        setShouldRasterize(!bubbleShows);
}

// The frame at the time of the call is taken as the resting place, so the bar must already be
// there. It is moved down by its own height and slid back: with top 448 and height 120 it starts
// at 568. updateUI comes first so the slider is current before the bar comes into view.
void MenuBottomView::showToolBar(float duration, std::function<void()> finishHandler)
{
    updateUI();
    ui::Rect resting = frame();
    setFrame(resting.offsetBy(0, resting.height()));
    slide(
        duration, [this, resting] { setFrame(resting); }, 0, std::move(finishHandler));
}

void MenuBottomView::hideToolBar(float duration, std::function<void()> finishHandler)
{
    ui::Rect resting = frame();
    slide(
        duration,
        [this, resting] {
            setFrame(resting.offsetBy(0, resting.height()));
            // Hidden before the bitmap choice is made, because that choice reads the flag.
            m_chapterMessageView->setHidden(true);
            keepBitmapUnlessBubbleShows();
        },
        1, std::move(finishHandler));
}

std::string MenuBottomView::percentText(float fraction)
{
    // snprintf cuts the text to the buffer instead of overrunning it. A fraction of 0.256 gives
    // "25.6%".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", fraction * 100);
    return buffer;
}

void MenuBottomView::sendEvent(const char* eventId) { stats::countEvent(eventId); }

void MenuBottomView::showChapterMessageView()
{
    // The title is set before the bitmap choice so that the choice sees the bubble's frame as
    // setTitle leaves it.
    auto& chapters = ChapterManager::shareChapterManager();
    m_chapterMessageView->setTitle(
        chapters.currentChapterName(), percentText(chapters.currentChapterPercentag()));
    keepBitmapUnlessBubbleShows();
}

void MenuBottomView::gotoPreviousChapter()
{
    sendEvent(kPreviousEvent);
    if (auto d = delegate())
        d->gotoPreviousChapter();
    // Read after the delegate has run, so the slider shows the chapter it moved to. With no
    // delegate the slider returns to the current chapter. Setting the value also refreshes the
    // chapter buttons.
    m_slider->setValue(ChapterManager::shareChapterManager().currentChapterPercentag());
    showChapterMessageView();
}

void MenuBottomView::gotoNextChapter()
{
    sendEvent(kNextEvent);
    if (auto d = delegate())
        d->gotoNextChapter();
    m_slider->setValue(ChapterManager::shareChapterManager().currentChapterPercentag());
    showChapterMessageView();
}

void MenuBottomView::chapterSliderValueChangeing(ui::Slider& slider)
{
    m_chapterMessageView->setHidden(false);
    float value = slider.value();
    // Local text has no chapter name to show, so the percentage takes the title's place and the
    // second text is left out.
    if (isLocalText())
        m_chapterMessageView->setTitle(percentText(value), std::nullopt);
    else
        m_chapterMessageView->setTitle(
            ChapterManager::shareChapterManager().chapterName(value), percentText(value));
    keepBitmapUnlessBubbleShows();
}

void MenuBottomView::chapterSliderValueChanged(ui::Slider& slider)
{
    sendEvent(kScheduleEvent);
    if (auto d = delegate())
        d->sliderValueDidChanged(slider.value(), *m_chapterMessageView);
    // The value is read again after the delegate call, so a position the delegate has set on the
    // slider is kept instead of the one dragged to.
    slider.setValue(slider.value());
    keepBitmapUnlessBubbleShows();
}

void MenuBottomView::showCatalog()
{
    if (auto d = delegate())
        d->callDrawerView();
}

void MenuBottomView::changeLightMode()
{
    auto& settings = ReaderSettingManager::shareUserDataManager();
    // Checked before the switch, while the old theme can still be read: the event counts changes
    // from day to night, not the way back. setTheme is then given the theme read back from the
    // settings.
    if (settings.readerSetting()->theme() == 0)
        sendEvent(kNightEvent);
    settings.changeReadingTheme();
    setTheme(settings.readerSetting()->theme());
}

void MenuBottomView::showOption()
{
    sendEvent(kSettingEvent);
    if (auto d = delegate())
        d->showOptionSettingViewController();
}

void MenuBottomView::showMore()
{
    if (auto d = delegate())
        d->callShoreMore();
}
