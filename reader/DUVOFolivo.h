// DUVOFolivo is the reading screen: the open book, one page at a time, in a
// page view controller (curl, scroll, or no animation, by the reader's
// page-turn style). It holds no text: ChapterManager knows the book, chapter
// and slice, PaginateManager cuts pages, and every page shown is a
// DUVOReaderVCtrl that carries its own chapter or slice, so turns always start
// from the page the user sees. Taps, swipes and the page host's gestures turn
// pages across chapter and slice ends; the bars, the options sheet, the
// catalogue and the more-settings page act through its delegate methods.
// Every page built stores its start as the reading position.
//
// The download and purchase reactions live in a file of their own
// (DUVOFolivoDownloads.cpp). Everything runs on the main thread, except the
// first layout of a local text file, which runs on a global queue while the
// screen takes no gesture.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "reader/controls/BookCatalogVCtrl.h"
#include "reader/controls/MenuBottomView.h"
#include "reader/controls/MenuTopView.h"
#include "readinghistory/RecentReadManager.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DUVOReaderVCtrl;
class OptionViewController;

class DUVOFolivo : public DUVOBaseVCtrl,
                   public ui::PageViewControllerDataSource,
                   public ui::PageViewControllerDelegate,
                   public ui::GestureRecognizerDelegate,
                   public MenuTopViewDelegate,
                   public MenuBottomViewDelegate,
                   public BookCatalogDelegate {
public:
    static constexpr const char* kWillDisappearNotification = "DUVOFolivoWillDisAppear";
    static constexpr const char* kTimeCounterUpdateNotification = "TimeCounterUpdateNotification";
    static constexpr const char* kFirstPageToast = "已到第一页";
    static constexpr const char* kLastPageToast = "已到最后一页";
    static constexpr const char* kFirstChapterToast = "已到第一章";
    static constexpr const char* kLastChapterToast = "已到最后一章";
    static constexpr const char* kFirstOpenReaderViewKey = "FIRST_OPEN_READER_VIEW";
    static constexpr const char* kIntroduceImageName = "readerNovel_newIntroduce";
    static constexpr const char* kListEvent = "read_list";
    static constexpr const char* kMoreEvent = "read_more";
    static constexpr const char* kBackEvent = "read_back";
    static constexpr const char* kCloudPositionMessage = "您在其他终端已阅读本书至: ";
    static constexpr const char* kCloudYesEvent = "read_cloud_yes";
    static constexpr const char* kCloudNoEvent = "read_cloud_no";
    static constexpr int kToastSeconds = 1;
    static constexpr double kClockInterval = 60;
    static constexpr double kTopBarHeight = 64;
    static constexpr double kBottomBarHeight = 120;
    static constexpr double kMenuDuration = 0.25;
    static constexpr double kOptionsDelay = 0.25;
    // How long after a page is shown the pages beside it are made: the
    // frame that shows it goes first.
    static constexpr double kNeighbourDelay = 0.05;

    // What the app outside the reader does while a book is open: the push
    // router keeps alerts back (true from creation until the book is left),
    // and the side menu stops opening by a swipe (true from loading until
    // the book is left). The app sets them at start; unset, nothing happens.
    static void setPushReadingHook(std::function<void(bool reading)> hook);
    static void setSideMenuHook(std::function<void(bool bookOpen)> hook);

    // Made by the bookshelf (the platform's `init`) and by a store page,
    // which also hides the tab bar while the screen is pushed.
    static std::shared_ptr<DUVOFolivo> init();
    static std::shared_ptr<DUVOFolivo> initWithHideTabbar();
    ~DUVOFolivo() override;

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Opens the book ChapterManager holds: help overlay, cloud position
    // check, layout and the saved page.
    void updateViewAfterTransitionFinished();
    // Posts the 60-second clock tick.
    void countDown();

    // ---- Page source ----
    void initPageVCtrl();
    void initReader();
    // Shows page `page` of the current layout, not animated.
    void setPageVCtrl(int page);
    // The page holding `offset`; 0 when none does.
    int findOffsetInNewPage(std::uint32_t offset);
    // A new page-turn style: a new host and the saved page.
    void resetPageVCtrl(const foundation::Notification& notification);
    // After a re-layout: the page holding readOffset.
    void resetPageVCtrl();
    // Progress through a local text file, "%0.2f" of a fraction.
    std::string currentPagePercent();
    std::shared_ptr<ui::ViewController> viewControllerBefore(
        ui::PageViewController& pageViewController, ui::ViewController& viewController) override;
    std::shared_ptr<ui::ViewController> viewControllerAfter(
        ui::PageViewController& pageViewController, ui::ViewController& viewController) override;
    void readerIntroduceAction();
    void imgViewNOtiForTapGesture(ui::GestureRecognizer& recognizer);

    // ---- Taps, swipes and flips ----
    void tapGesture(ui::GestureRecognizer& recognizer);
    void handleSwipes(ui::GestureRecognizer& recognizer);
    bool gestureRecognizerShouldReceiveTouch(
        ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    // The previous page.
    void forwardFlip();
    // The next page.
    void backwardFlip();
    static void setScrollEnabled(bool enabled, ui::PageViewController& pageViewController);
    void showMenuView();
    void showMenuViewAnimatedDuration(float duration);

    // ---- Downloads, purchases and leaving (DUVOFolivoDownloads.cpp) ----
    // A chapter's text arrived (the notification names it): the page on screen
    // is filled in only when it shows that chapter.
    void contentDownloadSuccess(const foundation::Notification& notification);
    void fillInPlace(DUVOReaderVCtrl& page);
    // After a turn: the page on screen, still waiting, gets a text stored meanwhile.
    void fillPageWhoseTextArrived();
    void didFinishAnimating(ui::PageViewController& pageViewController, bool finished,
        const ui::ViewControllers& previous, bool completed) override;
    void chaptersDownloadSuccess();
    void showPurchaseVCtrl(const foundation::Notification& notification);
    void readerPurchaseButtonDidClick(const foundation::Notification* notification);
    void downloadChapterNoti(const foundation::Notification& notification);
    bool isDownLoadVIPChapter();
    void showAddToShelfAlertView();
    // Offers the chapter the book service says was read elsewhere, when it is
    // newer than what this device read (registered user, online novel).
    void syncRecentReadFromServer();
    // Whether the open book gets that check: a registered user reading an
    // online novel.
    static bool checksCloudPosition();
    // The service's record is offered when it is newer than the local one
    // and names another chapter, or, with no local record, names another
    // chapter than the one open.
    static bool cloudPositionIsNewer(const std::optional<RecentReadModel>& local,
        const RecentReadModel& server, const std::optional<std::string>& openChapter);
    // The open book as the reading history records it.
    static CurrentReading currentReading();
    // MenuTopViewDelegate.
    void goBack() override;
    void offLineDownload() override;
    void share() override;

    // ---- Menus and settings ----
    // MenuBottomViewDelegate.
    void gotoPreviousChapter() override;
    void gotoNextChapter() override;
    void sliderValueDidChanged(float value, ChapterMessageView& sliderLabel) override;
    void callDrawerView() override;
    void showOptionSettingViewController() override;
    void callShoreMore() override;
    // BookCatalogDelegate.
    void bookCatalogDidSelectedChapterId(
        BookCatalogVCtrl& catalog, std::shared_ptr<ChapterInfo> chapter) override;
    void jumpToChapter(const std::string& chapterId);
    // Closes the options sheet when it is open (completion after its
    // dismissal); false, and no completion, when it is not.
    bool closeOptionSettingViewController(std::function<void()> completion);
    void fontSizeDidChange();
    void rowSpaceDidChange();
    void readingModeChanged(const foundation::Notification& notification);
    void backGroundThemeDidChange();

    // ---- State ----
    std::shared_ptr<ui::PageViewController> pageViewController() const { return m_pageViewController; }
    // The page on screen: the last controller the host holds, when it is a page.
    std::shared_ptr<DUVOReaderVCtrl> currentReaderPage() const;
    bool showMenuState() const { return m_showMenuState; }
    std::shared_ptr<MenuTopView> topView() const { return m_topView; }
    std::shared_ptr<MenuBottomView> bottomView() const { return m_bottomView; }
    std::shared_ptr<OptionViewController> optionViewController() const
    {
        return m_optionViewController.lock();
    }
    std::uint32_t readOffset() const { return m_readOffset; }
    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    std::shared_ptr<ui::SwipeGestureRecognizer> leftSwipeGestureRecognizer() const { return m_leftSwipe; }
    std::shared_ptr<ui::SwipeGestureRecognizer> rightSwipeGestureRecognizer() const { return m_rightSwipe; }
    const std::vector<foundation::Notification>& notiQueue() const { return m_notiQueue; }
    std::shared_ptr<foundation::Timer> timer() const { return m_timer; }
    // Whether a local text file is being laid out off the main thread.
    bool isLayingOut() const { return m_layingOut; }

private:
    DUVOFolivo() = default;
    std::shared_ptr<DUVOFolivo> self() { return std::static_pointer_cast<DUVOFolivo>(shared_from_this()); }
    std::weak_ptr<DUVOFolivo> weakSelf() { return self(); }
    static int pagemode();
    static std::function<void(bool)>& pushReadingHook();
    static std::function<void(bool)>& sideMenuHook();
    bool isLocalText() const;
    // A page of the current layout, with the chapter or slice of ChapterManager.
    std::shared_ptr<DUVOReaderVCtrl> makePage(int index);
    // The same page, made without storing its start as the reading position.
    std::shared_ptr<DUVOReaderVCtrl> buildPage(int index);
    // In the style without animation the pages beside the one shown are made
    // and drawn while the reader reads, so a tap only shows one. A page made
    // ahead is used only while the layout, the settings and the theme are
    // still those it was made with.
    void prepareNeighbours();
    void scheduleNeighbours();
    std::shared_ptr<DUVOReaderVCtrl> takeReadyPage(int index);
    // Brings ChapterManager back to the page's chapter or slice (and lays it
    // out again) when the host has moved it elsewhere.
    void returnToPage(const std::string& chapterId, std::uint32_t txtMarkId);
    void returnToPage(const DUVOReaderVCtrl& page);
    // The same for the page on screen, which it answers (nullptr when none).
    std::shared_ptr<DUVOReaderVCtrl> returnToPageOnScreen();
    // From the page on screen to the next or previous chapter's first page; a
    // toast at the book's ends.
    void moveChapter(bool forward);
    // Where the page on screen starts (in the whole file for a text file).
    std::uint32_t positionOnScreen();
    void showFlipped(const std::shared_ptr<DUVOReaderVCtrl>& page, int currentIndex, bool forward);
    // The neighbour after or before page k of the current layout (continued
    // part of the page source); nullptr at the book's ends.
    std::shared_ptr<ui::ViewController> neighbourPage(int k, bool forward);
    // The page the page view shows after or before `given`: with the curl, a
    // page's back comes between two faces.
    std::shared_ptr<ui::ViewController> pageBeside(ui::ViewController& given, bool forward);
    void showThemeBackground();
    void toast(const char* text);
    static void sendEvent(const char* eventId);
    // Runs the pending text-file layout's result; see initReader.
    void finishTextLayout(std::uint32_t offsetInSlice);
    // The open text file has been scanned to its end: refresh the counter, or
    // read the pages again when their text turned out to be read wrongly.
    void localTextScanned(const foundation::Notification& notification);
    void applyLocalTextScan(bool textChanged);
    // The navigation controller's stack, or this screen, presents sheets.
    ui::ViewController& sheetPresenter();
    // The alert offering the chapter read on another device.
    void offerCloudPosition(const std::string& chapterId, const std::string& bookId);

    std::shared_ptr<ui::PageViewController> m_pageViewController;
    bool m_showMenuState = false;
    std::shared_ptr<foundation::Timer> m_timer;
    std::shared_ptr<MenuTopView> m_topView;
    std::shared_ptr<MenuBottomView> m_bottomView;
    std::weak_ptr<OptionViewController> m_optionViewController;
    // The printed-book purchase sheet while it is on screen.
    std::shared_ptr<ui::ViewController> m_tushuPurchaseVCtrl;
    std::shared_ptr<ui::ViewController> m_currentViewController; // declared, never set
    std::uint32_t m_readOffset = 0;
    // The latest "ShowPurchaseViewController" notification (at most one).
    std::vector<foundation::Notification> m_notiQueue;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::SwipeGestureRecognizer> m_leftSwipe;
    std::shared_ptr<ui::SwipeGestureRecognizer> m_rightSwipe;
    std::vector<foundation::Observation> m_observations;
    bool m_layingOut = false;
    bool m_left = false;
    // A scan's end that came while a layout ran: whether the text changed.
    std::optional<bool> m_scanEnded;
    struct ReadyPage;
    // Shared, so the screen's destructor compiles where ReadyPage is not known.
    std::vector<std::shared_ptr<ReadyPage>> m_readyPages;
    // Pages just taken off the screen or not used, let go of after the tap.
    std::vector<std::shared_ptr<DUVOReaderVCtrl>> m_retiredPages;

    friend class DUVOFolivoTestAccess;
};
