/*
 * Builds the reader's top bar and turns its touches into delegate calls. Initialisation makes the
 * views, places them, colours them and then starts listening for reading mode changes, which run
 * setTheme again. Showing and hiding move the whole frame between its place on screen and a spot
 * just above the top edge, with the slide carrying the new state. The offline button's border is
 * coloured by hand from its touch events, while its title colours follow the control state.
 */
#include "reader/controls/MenuTopView.h"

#include "platform/services/Analytics.h"
#include "reader/ChapterManager.h"
#include "reader/controls/MenuColors.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shellui/WeakCall.h"
#include "stats/VOZivEruva.h"

namespace {

const ui::Color kOfflineButtonColor = ui::Color::rgb(92, 92, 92); // #5C5C5C
const ui::Color kPressedColor = ui::Color::rgb(49, 49, 49); // #313131
constexpr double kRowCentre = 40; // the back tap area's centre: top 20, height 40

} // namespace

MenuTopView::MenuTopView(const ui::Rect& frame)
    : SlidingBarView(frame, 1)
{
}

MenuTopView::~MenuTopView() = default;

std::shared_ptr<MenuTopView> MenuTopView::make(const ui::Rect& frame)
{
    return makeInitialised<MenuTopView>(frame);
}

// configUI sets no colours for the offline button, so setTheme must follow it; layout must follow
// it too, because layoutSubviews dereferences the views.
void MenuTopView::initWithFrame()
{
    BrightnessView::initWithFrame();
    setBackgroundColor(ui::Color::white(1));
    configUI();
    configureLayout();
    setTheme(ReaderSettingManager::shareUserDataManager().readerSetting()->theme());
    addBrightnessView();
    // Still most of the time: a frame copies its bitmap instead of drawing it
    // again (it is drawn as it moves while it slides).
    setShouldRasterize(true);
    m_readingModeObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        ReaderSettingManager::kReadingModeChangedNotification, nullptr,
        weakCall(weakOf(*this), &MenuTopView::readingModeDidChanged));
}

void MenuTopView::configUI()
{
    m_backImageView = std::make_shared<ui::ImageView>(ui::Image::named("read_back"));
    addSubview(m_backImageView);

    // A clear control takes the back touches instead of the image. It is added after the image, so
    // it lies on top, and at 35 by 40 points it gives the finger more room than the 25 by 20
    // picture.
    m_backContrl = std::make_shared<ui::Control>();
    auto self = weakOf(*this);
    m_backContrl->addTarget(self, &MenuTopView::backToFront, ui::ControlEventTouchUpInside);
    addSubview(m_backContrl);

    m_readShare = ui::Button::make();
    m_readShare->setImage(ui::Image::named("read_share"), ui::ControlStateNormal);
    m_readShare->addTarget(self, &MenuTopView::share, ui::ControlEventTouchUpInside);
    addSubview(m_readShare);

    m_offLineDownButton = ui::Button::make();
    m_offLineDownButton->setTitle(kOfflineTitle, ui::ControlStateNormal);
    m_offLineDownButton->titleLabel()->setFont(ui::Font::systemFont(13));
    m_offLineDownButton->setBorderWidth(1);
    m_offLineDownButton->setCornerRadius(4);
    // The border colour has no per-state setting as the title has, so these three events keep it
    // in step: touch down darkens it, and lifting inside or dragging out restores it.
    m_offLineDownButton->addTarget(self, &MenuTopView::offlineDowload, ui::ControlEventTouchUpInside);
    m_offLineDownButton->addTarget(self, &MenuTopView::offlineTouchDown, ui::ControlEventTouchDown);
    m_offLineDownButton->addTarget(self, &MenuTopView::offlineDragExit, ui::ControlEventTouchDragExit);
    addSubview(m_offLineDownButton);
}

void MenuTopView::configureLayout()
{
    ui::Shadow shadow;
    shadow.color = ui::Color::black();
    shadow.offset = { 0, -1 };
    shadow.radius = 2;
    shadow.opacity = 0.5;
    setShadow(shadow);
    layoutSubviews();
}

void MenuTopView::layoutSubviews()
{
    BrightnessView::layoutSubviews();
    double width = bounds().width();
    m_backContrl->setFrame({ 10, kRowCentre - 20, 35, 40 });
    // Top 30 and centred on the row: 20 points high.
    m_backImageView->setFrame({ 10, 30, 25, 2 * (kRowCentre - 30) });
    // Without an image the button still gets a 24 by 24 frame. The offline button is measured from
    // this one, so share is placed first: at a width of 320 and a 24-point image, share starts at
    // 290 and offline at 290 - 6 - 70 = 214.
    ui::Size shareSize
        = m_readShare->currentImage() ? m_readShare->currentImage()->size() : ui::Size { 24, 24 };
    m_readShare->setFrame({ width - 6 - shareSize.width, kRowCentre - shareSize.height / 2, shareSize.width,
        shareSize.height });
    m_offLineDownButton->setFrame({ m_readShare->frame().x() - 6 - 70, kRowCentre - 12.5, 70, 25 });
}

void MenuTopView::setTheme(int)
{
    // Day and night look alike.
    m_offLineDownButton->setTitleColor(kOfflineButtonColor, ui::ControlStateNormal);
    m_offLineDownButton->setTitleColor(kPressedColor, ui::ControlStateHighlighted);
    m_offLineDownButton->setTitleColor(kPressedColor, ui::ControlStateDisabled);
    m_offLineDownButton->setBorderColor(kOfflineButtonColor);
    setBackgroundColor(kMenuBarColor);
    // Local text has nothing to download. The button is hidden here and not shown again by a later
    // call.
    if (ChapterManager::shareChapterManager().bookType() == ChapterManager::LocalText)
        m_offLineDownButton->setHidden(true);
}

void MenuTopView::readingModeDidChanged(const foundation::Notification&)
{
    setTheme(ReaderSettingManager::shareUserDataManager().readerSetting()->theme());
}

// The present frame is taken as the shown place, so the bar must be there when this is called. The
// start lies one bar height above the top edge: a height of 64 gives y = -64, whatever the shown y
// is.
void MenuTopView::showToolBar(float duration, std::function<void()> finishHandler)
{
    ui::Rect shown = frame();
    setFrame({ shown.x(), -shown.height(), shown.width(), shown.height() });
    slide(
        duration, [this, shown] { setFrame(shown); }, 0, std::move(finishHandler));
}

void MenuTopView::hideToolBar(float duration, std::function<void()> finishHandler)
{
    ui::Rect shown = frame();
    slide(
        duration,
        [this, shown] {
            setFrame({ shown.x(), -shown.height(), shown.width(), shown.height() });
        },
        1, std::move(finishHandler));
}

void MenuTopView::backToFront()
{
    if (auto d = delegate())
        d->goBack();
}

// The finger has lifted inside the button, so the border returns to its normal colour first. The
// event goes to both counters even when the delegate is gone.
void MenuTopView::offlineDowload(ui::Control& sender)
{
    sender.setBorderColor(kOfflineButtonColor);
    services::Analytics::event(kBatchDownloadEvent);
    VOZivEruva::event(kBatchDownloadEvent);
    if (auto d = delegate())
        d->offLineDownload();
}

void MenuTopView::offlineTouchDown(ui::Control& sender) { sender.setBorderColor(kPressedColor); }

void MenuTopView::offlineDragExit(ui::Control& sender) { sender.setBorderColor(kOfflineButtonColor); }

void MenuTopView::share()
{
    if (auto d = delegate())
        d->share();
}
