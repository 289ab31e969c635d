/*
 * Shows one page of the open book with its header, clock, battery and counter, and, when the
 * chapter has no body text yet, a tip, a button and a spinner. make builds the views from the
 * current theme and the shared managers, then the owner sets the page number and after it the
 * text. Header and counter are read from ChapterManager and PaginateManager at the moment of the
 * call, so a page has to be filled while those stand at its own chapter. Download notifications
 * change the waiting look through showLook, which can also store it in ReaderStateManager for a
 * page built later.
 */
#include "reader/DUVOReaderVCtrl.h"

#include "bookdata/ChapterInfo.h"
#include "bookdata/PersonalityWeightManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Unicode.h"
#include "platform/net/Reachability.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Device.h"
#include "reader/ChapterDownloading.h"
#include "reader/ChapterManager.h"
#include "reader/PaginateManager.h"
#include "reader/ReaderStateManager.h"
#include "reader/SharedManagers.h"
#include "reader/controls/ReadingThemeManager.h"
#include "shellui/WeakCall.h"
#include "stats/VOZivEruva.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kTimeFormat = "HH:mm";
const ui::Color kTipsColor = ui::Color::rgb(51, 51, 51); // #333333
constexpr double kFooterFontSize = 12;

ReaderStateManager& readerState() { return ReaderStateManager::sharedReaderStateManager(); }

std::shared_ptr<ReadingTheme> currentTheme()
{
    return ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
}

// There may be no theme, or one without this colour; black is the fallback for the labels and the
// battery fill alike.
ui::Color footerColor()
{
    auto theme = currentTheme();
    return theme && theme->topBottomTitleColor ? *theme->topBottomTitleColor : ui::Color::black();
}

// The tip's dark grey cannot be read on the night page: there it takes the
// night's text colour.
ui::Color tipsColor()
{
    auto theme = currentTheme();
    return theme && theme->theme == 1 && theme->articleColor ? *theme->articleColor : kTipsColor;
}

std::shared_ptr<ui::Label> footerLabel()
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::systemFont(kFooterFontSize));
    label->setTextColor(footerColor());
    return label;
}

// Stretches only the one-point column and row after the left and top caps.
std::shared_ptr<ui::Image> stretchable(const ui::Image& image, double leftCap, double topCap)
{
    // For a 40 by 30 image with caps 12 and 10 the insets are top 10, left 12, bottom 19 and right
    // 27, which leaves one point to stretch each way. The max keeps an image smaller than its caps
    // from getting negative insets.
    ui::Size size = image.size();
    return image.resizable({ topCap, leftCap, std::max(0.0, size.height - topCap - 1),
        std::max(0.0, size.width - leftCap - 1) });
}

// The clock's text. Formatting builds an ICU formatter each time and every
// page made shows the clock, so the text is kept for the minute it shows (the
// local zone is read once per process, and zones change on whole minutes).
std::string now()
{
    // Each thread keeps its own pair, so no lock is needed. No present-day minute equals -1, so
    // the first call formats.
    thread_local double shownMinute = -1;
    thread_local std::string shown;
    const foundation::Date date = foundation::Date::now();
    // Seconds 120 to 179 all give minute 2 and share one text; second 180 gives 3 and is formatted
    // anew.
    const double minute = std::floor(date.timeIntervalSince1970 / 60);
    if (minute != shownMinute) {
        shown = foundation::DateFormatter::format(date, kTimeFormat);
        shownMinute = minute;
    }
    return shown;
}

} // namespace

std::shared_ptr<DUVOReaderVCtrl> DUVOReaderVCtrl::make()
{
    std::shared_ptr<DUVOReaderVCtrl> page(new DUVOReaderVCtrl());
    // Set-up runs after the shared_ptr exists because init calls shared_from_this, which has no
    // owner to share inside a constructor.
    page->init();
    return page;
}

DUVOReaderVCtrl::~DUVOReaderVCtrl() = default; // the observations end with the page

void DUVOReaderVCtrl::init()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The page owns its observations, so the callbacks hold it weakly; a strong pointer would keep
    // the page alive through its own members.
    std::weak_ptr<DUVOReaderVCtrl> weak = std::static_pointer_cast<DUVOReaderVCtrl>(shared_from_this());
    m_observations.push_back(
        center.addObserver(kTimeCounterUpdateNotification, weakCall(weak, &DUVOReaderVCtrl::updateTime)));
    m_observations.push_back(center.addObserver(
        kDidBeginDownloadNotification, weakCall(weak, &DUVOReaderVCtrl::readingManagerDidBeginDownload)));
    m_observations.push_back(center.addObserver(
        kDidFinishDownloadNotification, weakCall(weak, &DUVOReaderVCtrl::readingManagerDidFinishDownload)));
    m_observations.push_back(center.addObserver(
        kDidFailDownloadNotification, weakCall(weak, &DUVOReaderVCtrl::readingManagerDidFailDownload)));

    // The views come first: updateViewsState writes to the tip, button and spinner that initViews
    // may have made, and the battery fill below is placed inside the battery image.
    initViews();
    updateViewsState();

    auto& device = ui::Device::current();
    device.setBatteryMonitoringEnabled(true);
    m_observations.push_back(
        device.batteryLevelObservable().observe(weakCall(weak, &DUVOReaderVCtrl::batteryLevelDidChange)));
    m_batteryFill
        = std::make_shared<ui::View>(ui::Rect { 1, 1, batteryFillWidth(device.batteryLevel()), 7.5 });
    m_batteryFill->setBackgroundColor(footerColor());
    m_electricityImgv->addSubview(m_batteryFill);

    m_observations.push_back(readerState().observeCatalogDownloadState(
        weakCall(weak, &DUVOReaderVCtrl::updateViewWithBookCatalogState)));
}

// Subviews are added from back to front: background, text, footer, waiting views, and the
// brightness layer on top. The labels' texts are those of the managers' present chapter and are
// set again by setCurrentPage.
void DUVOReaderVCtrl::initViews()
{
    auto root = view();
    ui::Rect bounds = root->bounds();
    double w = bounds.width(), h = bounds.height();
    auto theme = currentTheme();

    m_imageView = std::make_shared<ui::ImageView>(bounds);
    if (theme && theme->backgroundImage) {
        // A theme picture is either stretched over the page once or repeated as a pattern, as the
        // theme says.
        if (theme->drawsStretched())
            m_imageView->setImage(theme->backgroundImage);
        else
            m_imageView->setBackgroundColor(ui::Color::withPattern(theme->backgroundImage));
    }
    root->addSubview(m_imageView);

    // 25 points taller than the box pagination cut the page for.
    m_readerView = std::make_shared<DUVOReaderView>(ui::Rect { 20, 45, w - 40, h - 65 });
    root->addSubview(m_readerView);

    m_chapterLabel = footerLabel();
    if (chapters().bookType() == ChapterManager::LocalText)
        m_chapterLabel->setText(headerTextForLocalFile());
    else
        m_chapterLabel->setText(chapters().currentChapterName().value_or(""));
    root->addSubview(m_chapterLabel);

    m_electricityLabel = footerLabel();
    m_electricityLabel->setText(now());
    root->addSubview(m_electricityLabel);

    m_percentLabel = footerLabel();
    setPercentLabelText();
    root->addSubview(m_percentLabel);

    m_electricityImgv = std::make_shared<ui::ImageView>(theme ? theme->batteryImage : nullptr);
    root->addSubview(m_electricityImgv);

    // A chapter text that is only its title line has no body to read yet.
    auto content = chapters().readChapterContent();
    auto name = chapters().currentChapterName();
    // Lengths are compared in UTF-16 units, the extra one being the character after the title. A
    // title such as 第一章 is 3 units, though 9 bytes in UTF-8, so a text of 4 units counts as title
    // only. A chapter with no content at all gets no button here.
    if (content && name && content->size() == foundation::Unicode::toUtf16(*name).size() + 1)
        showReaderPurchaseView();

    m_brightnessView = BrightnessView::make(bounds);
    // The layer covers the whole page, so it must let touches through to the button and the
    // gestures beneath.
    m_brightnessView->setUserInteractionEnabled(false);
    m_brightnessView->addBrightnessView();
    root->addSubview(m_brightnessView);

    // Last, because it measures and places all the views made above.
    layoutSubViews();
}

// Tip, button and spinner are made together, so elsewhere a test of m_purchaseButton stands for
// all three. The button gets no title here: showLook sets it, and buyChapter later reads it to
// decide what a tap does.
void DUVOReaderVCtrl::showReaderPurchaseView()
{
    auto root = view();
    m_tipsLable = std::make_shared<ui::Label>();
    m_tipsLable->setText(" ");
    m_tipsLable->setFont(ui::Font::systemFont(12));
    m_tipsLable->setTextColor(tipsColor());
    root->addSubview(m_tipsLable);

    m_purchaseButton = ui::Button::make();
    m_purchaseButton->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    m_purchaseButton->titleLabel()->setFont(ui::Font::systemFont(13));
    if (auto normal = ui::Image::named("Login_btn_normal"))
        m_purchaseButton->setBackgroundImage(stretchable(*normal, 12, 10), ui::ControlStateNormal);
    if (auto highlighted = ui::Image::named("Login_btn_highlight"))
        m_purchaseButton->setBackgroundImage(stretchable(*highlighted, 12, 10), ui::ControlStateHighlighted);
    m_purchaseButton->setCornerRadius(14);
    m_purchaseButton->setClipsToBounds(true);
    std::weak_ptr<DUVOReaderVCtrl> weak = std::static_pointer_cast<DUVOReaderVCtrl>(shared_from_this());
    m_purchaseButton->addTarget(
        weak, [](DUVOReaderVCtrl& page) { page.buyChapter(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_purchaseButton);

    m_activityView = std::make_shared<ui::ActivityIndicator>();
    m_activityView->setHidesWhenStopped(true);
    m_purchaseButton->addSubview(m_activityView);
}

// Measures each view again and places it from the page's edges, so it has to run after any change
// of text as well as of size. Without a battery picture its size is 0 and the clock starts at x
// 27.
void DUVOReaderVCtrl::layoutSubViews()
{
    ui::Rect b = view()->bounds();
    auto place = [](ui::View& v, double x, double y) {
        ui::Size s = v.sizeThatFits({ 0, 0 });
        v.setFrame({ x, y, s.width, s.height });
    };
    place(*m_chapterLabel, 20, 15);
    ui::Size battery = m_electricityImgv->image() ? m_electricityImgv->image()->size() : ui::Size { 0, 0 };
    m_electricityImgv->setFrame({ 20, b.height() - 10 - battery.height, battery.width, battery.height });
    ui::Size clock = m_electricityLabel->sizeThatFits({ 0, 0 });
    m_electricityLabel->setFrame(
        { 20 + battery.width + 7, b.height() - 8 - clock.height, clock.width, clock.height });
    ui::Size counter = m_percentLabel->sizeThatFits({ 0, 0 });
    // Placed from its right edge, so a longer counter grows to the left and stays 15 points from
    // the side.
    m_percentLabel->setFrame(
        { b.width() - 15 - counter.width, b.height() - 8 - counter.height, counter.width, counter.height });
    m_brightnessView->setFrame(b);
    if (m_purchaseButton) {
        // On a page of 320 by 480 the button lands at x 120, y 226, and the tip's lower edge at y
        // 219.
        ui::Rect button { (b.width() - 80) / 2, (b.height() - 28) / 2, 80, 28 };
        m_purchaseButton->setFrame(button);
        ui::Size tips = m_tipsLable->sizeThatFits({ 0, 0 });
        m_tipsLable->setFrame(
            { (b.width() - tips.width) / 2, button.y() - 7 - tips.height, tips.width, tips.height });
        ui::Size spinner = m_activityView->sizeThatFits({ 0, 0 });
        m_activityView->setFrame(
            { (80 - spinner.width) / 2, (28 - spinner.height) / 2, spinner.width, spinner.height });
    }
}

void DUVOReaderVCtrl::viewDidLayoutSubviews()
{
    DUVOBaseVCtrl::viewDidLayoutSubviews();
    layoutSubViews();
}

// Chooses the first look of a new page: the stored one when the shared state is 4, else a spinner
// when the network is reachable, else the no-network tip with a retry button. On a page without a
// purchase button the looks change nothing.
void DUVOReaderVCtrl::updateViewsState()
{
    updateViewWithBookCatalogState(readerState().catalogDownloadState());
    if (readerState().state == 4) {
        readMemoryReaderState();
        return;
    }
    if (net::Reachability::isReachable()) {
        showLook("", "", false, true, false);
        // With no current chapter there is nothing to wait for, so the open book's id is set
        // again, the same step buyChapter takes on a retry.
        if (!chapters().currentChapterInfo())
            chapters().setBookId(chapters().bookId());
    } else {
        showLook(kNoNetworkTips, kRetryTitle, true, false, true);
    }
}

void DUVOReaderVCtrl::readMemoryReaderState()
{
    auto& state = readerState();
    // Passes false for remember, since this look comes from the shared state and must not be
    // written back over it.
    showLook(state.tipsTitle, state.puchaseTitle, state.puchaseEnable, state.animated, false);
}

// Sets the waiting views in one go, so tip, title, enabled state and spinner cannot disagree. It
// never unhides anything: on a page already filled by hideLoading the new look stays out of sight.
void DUVOReaderVCtrl::showLook(
    const std::string& tips, const std::string& title, bool enabled, bool spinner, bool remember)
{
    if (!m_purchaseButton)
        return;
    m_tipsLable->setText(tips);
    if (spinner)
        m_activityView->startAnimating();
    else
        m_activityView->stopAnimating();
    m_purchaseButton->setEnabled(enabled);
    m_purchaseButton->setTitle(title, ui::ControlStateNormal);
    if (remember)
        readerState().updateState(3, tips, title, enabled, spinner);
    // The tip's width follows its text, so it has to be centred again.
    layoutSubViews();
}

void DUVOReaderVCtrl::readingManagerDidBeginDownload(const foundation::Notification&)
{
    // Disabled and without a title, so a tap during the download does nothing. It is not
    // remembered, as it lasts only until the download ends.
    showLook("", "", false, true, false);
}

void DUVOReaderVCtrl::readingManagerDidFinishDownload(const foundation::Notification&)
{
    // The notification's own chapter is not looked at; the shared state is asked instead. While
    // the open chapter is still loading, the end of another download must not replace its spinner.
    if (readerState().isCurrentChapterDownloading())
        return;
    showLook(kMustBuyTips, kBuyTitle, true, false, true);
}

void DUVOReaderVCtrl::readingManagerDidFailDownload(const foundation::Notification& notification)
{
    if (readerState().isCurrentChapterDownloading())
        return;
    // The message is shown only if it is a string; a missing or empty one becomes a single space,
    // and the retry button appears all the same.
    std::string error;
    if (notification.userInfo.is_object() && notification.userInfo.contains("error")
        && notification.userInfo["error"].is_string())
        error = notification.userInfo["error"].get<std::string>();
    showLook(error.empty() ? " " : error, kRetryTitle, true, false, true);
}

// State 1 hides the waiting views, 2 and 3 show them, and 0 or anything above 3 leaves them as
// they are. It runs once while the page is built and again on each change the state manager
// reports.
void DUVOReaderVCtrl::updateViewWithBookCatalogState(std::uint32_t state)
{
    if (!m_purchaseButton || state == 0 || state > 3)
        return;
    bool hidden = state == 1;
    m_tipsLable->setHidden(hidden);
    m_purchaseButton->setHidden(hidden);
    m_activityView->setHidden(hidden);
}

// The views are hidden, not destroyed, so m_purchaseButton stays set; whoever asks whether a page
// still waits has to test isHidden as well.
void DUVOReaderVCtrl::hideLoading()
{
    if (!m_purchaseButton)
        return;
    m_tipsLable->setHidden(true);
    m_purchaseButton->setHidden(true);
    m_activityView->setHidden(true);
}

// The button's title decides the action, so the titles given to showLook must be these same
// constants. Any other title, the empty one of the spinner included, does nothing.
void DUVOReaderVCtrl::buyChapter()
{
    std::string title
        = m_purchaseButton ? m_purchaseButton->titleForState(ui::ControlStateNormal).value_or("") : "";
    if (title == kBuyTitle) {
        services::Analytics::event("read_buy");
        VOZivEruva::event("read_buy");
        foundation::NotificationCenter::defaultCenter().post(kPurchaseButtonDidClickNotification);
    } else if (title == kRetryTitle) {
        services::Analytics::event("read_retry");
        VOZivEruva::event("read_retry");
        auto chapter = chapters().currentChapterInfo();
        if (!chapter) {
            chapters().setBookId(chapters().bookId());
        } else if (auto* downloads = ChapterDownloading::shared()) {
            // The ids are taken before the request and travel with the answer, so the reading
            // screen can tell whether the chapter that arrived is still the one on its page. A
            // missing id becomes an empty string.
            foundation::Value arrived { { ChapterManager::kBookIdKey, chapter->bookID().value_or("") },
                { ChapterManager::kChapterIdKey, chapter->chapterID().value_or("") } };
            downloads->chapterContent(
                chapter,
                [arrived](const foundation::Value&) {
                    foundation::NotificationCenter::defaultCenter().post(
                        kContentDownloadSuccessNotification, nullptr, arrived);
                },
                [](const std::string&, const foundation::Value&) {});
        }
    }
}

// Call it after the layout is made and before setTextContent: the counter uses the shared layout's
// page count, and the text's drawing can depend on the number set here.
void DUVOReaderVCtrl::setCurrentPage(int page)
{
    m_currentPage = page;
    setPercentLabelText();
    auto type = chapters().bookType();
    if (type == ChapterManager::LocalText) {
        m_chapterLabel->setText(headerTextForLocalFile());
    } else if (type == ChapterManager::OnlineNovel || type == ChapterManager::PrintedBook) {
        // The first page of a chapter carries the book's name in its header and later pages the
        // chapter's name; a chapter without a name falls back to the book's.
        auto name = page == 0 ? std::nullopt : chapters().currentChapterName();
        m_chapterLabel->setText(name ? *name : chapters().currentBookName().value_or(""));
    }
    layoutSubViews();
}

void DUVOReaderVCtrl::setTextContent(std::u16string text, std::optional<text::Frame> cut)
{
    m_textContent = std::move(text);
    m_readerView->setContentText(m_textContent);
    // A frame already cut by pagination is used as it is. Without one the view lays the text out
    // itself, in a separate way for a chapter's first page, which is why the page number must
    // already be right.
    if (cut)
        m_readerView->setPageFrame(std::move(cut));
    else if (m_currentPage == 0)
        m_readerView->renderView2();
    else
        m_readerView->renderView();
    m_readerView->setNeedsDisplay();
}

// Gives a percentage of the whole file for a local text and "page/pages" for other books. It reads
// ChapterManager's present slice, so for a text file the answer is right only while the manager
// stands at the page's slice.
std::string DUVOReaderVCtrl::percentText(int currentPage, std::size_t pageCount)
{
    auto& manager = chapters();
    char buffer[64];
    auto type = manager.bookType();
    if (type == ChapterManager::LocalText) {
        // While the file is still being scanned its length is a guess; the
        // counter is shown again once it is known.
        float length = static_cast<float>(manager.txtContentLengthForDisplay());
        float slice = static_cast<float>(manager.contentStr() ? manager.contentStr()->size() : 0);
        float start = static_cast<float>(manager.txtSliceStart(manager.txtMarkId()));
        float pages = static_cast<float>(pageCount);
        // For a file of 1000 units and a slice of 200 starting at 400, page 1 of 4 gives 40 + 20 *
        // 2/4 = 50.00%. The slice's last page gives 60, exactly where the next slice starts.
        float percent = (start / length) * 100.0f
            + (slice / length) * ((static_cast<float>(currentPage) + 1.0f) / pages) * 100.0f;
        std::snprintf(buffer, sizeof buffer, "%0.2f%%", static_cast<double>(percent));
        return buffer;
    }
    // Page numbers count from 0, so page 0 of 12 reads "1/12"; -1 stands for the last page and
    // reads "12/12".
    long shown = currentPage == -1 ? static_cast<long>(pageCount) : currentPage + 1L;
    std::snprintf(buffer, sizeof buffer, "%ld/%lu", shown, static_cast<unsigned long>(pageCount));
    return buffer;
}

// Uses the shared layout's count, not a total kept by the page, so calling it after the layout has
// moved to another chapter would show that chapter's count.
void DUVOReaderVCtrl::setPercentLabelText()
{
    m_percentLabel->setText(percentText(m_currentPage, PaginateManager::sharePaginateManager().pageCount()));
}

void DUVOReaderVCtrl::updateTime()
{
    m_electricityLabel->setText(now());
    // The digits can change the clock's width, so its frame is measured again.
    layoutSubViews();
}

// A level of 0.5 fills half the width. A full battery and a negative level both give the whole
// width, so the fill never gets a negative size.
double DUVOReaderVCtrl::batteryFillWidth(float level)
{
    return level > 0 && level < 1 ? kBatteryFillWidth * level : kBatteryFillWidth;
}

void DUVOReaderVCtrl::batteryLevelDidChange()
{
    auto& device = ui::Device::current();
    device.setBatteryMonitoringEnabled(true);
    m_batteryFill->setFrame({ 1.1, 1.1, batteryFillWidth(device.batteryLevel()), 7.6 });
}

void DUVOReaderVCtrl::viewWillAppear(bool animated)
{
    DUVOBaseVCtrl::viewWillAppear(animated);
    // Counted when the page is about to be shown, not when it is built, because neighbours are
    // made ahead and may never be seen.
    updatePtagWeightAfterRead();
}

void DUVOReaderVCtrl::viewDidDisappear(bool animated)
{
    DUVOBaseVCtrl::viewDidDisappear(animated);
    // The state is shared by all pages; clearing it keeps a page built later from replaying the
    // look of the one that left.
    readerState().state = 0;
}

void DUVOReaderVCtrl::updatePtagWeightAfterRead()
{
    if (chapters().bookType() != ChapterManager::OnlineNovel)
        return;
    // Looked up at first need, so a page that is never shown costs no lookup of the book record.
    if (!m_bookTags)
        readBookTags();
    // The chapter is the page's own, since ChapterManager may already stand at a neighbour's; only
    // the book id is taken from the manager.
    PersonalityWeightManager::defaultManager().readChapterWithBookID(
        chapters().bookId(), m_currentChapterId, *m_bookTags);
}

void DUVOReaderVCtrl::readBookTags()
{
    auto book = RCBookInfoManager::getBookInfoByBookID(chapters().bookId());
    m_bookTags = book ? book->ptag() : std::nullopt;
}

std::string DUVOReaderVCtrl::headerTextForLocalFile() const
{
    auto book = chapters().openBook();
    auto name = book ? book->bookName() : std::nullopt;
    // Drops the folder and the last extension: "story.txt" becomes "story" and "a.b.txt" becomes
    // "a.b". With no open book or no name the header is empty.
    return name ? std::filesystem::path(*name).stem().string() : "";
}
