/*
 * Runs the app from launch to background: it configures the services, opens the window, restores
 * the session and builds the side menu as the root. The window exists before the restore starts,
 * because the restore's block installs the root in it, possibly at once. Life-cycle calls keep
 * m_state current, and incoming pushes are handed on together with it. Most callbacks given to
 * services hold the delegate weakly and fall back to a neutral answer once it is gone.
 */
#include "app/AppDelegate.h"

#include "account/DUVOApplication.h"
#include "app/AppSettings.h"
#include "app/AppUpdate.h"
#include "app/DUVOBackgroundVCtrl.h"
#include "app/DUVOScreenAd.h"
#include "app/ProgressHUD.h"
#include "app/RootPages.h"
#include "app/SaveFailureAlert.h"
#include "app/SessionRestore.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/PushClient.h"
#include "platform/services/RatingPrompt.h"
#include "platform/services/ShareClient.h"
#include "platform/services/ShareService.h"
#include "platform/text/TypefaceContexts.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/PageHelpers.h"
#include "stats/CountedEvent.h"
#include "stats/RCSettings.h"
#include "stats/UmengManager.h"
#include "stats/VOZivEruva.h"

namespace {
// Returned by reference, so shared() can fill the slot and resetShared() can empty it.
std::shared_ptr<AppDelegate>& sharedDelegate()
{
    static std::shared_ptr<AppDelegate> delegate;
    return delegate;
}
} // namespace

void AppDelegate::initialize()
{
    services::RatingPrompt::Config config;
    config.bundleIdentifier = appsettings::value(appsettings::kBundleIdentifier);
    config.appStoreId = appsettings::value(appsettings::kAppStoreId);
    config.appVersion = appsettings::shortVersion();
    config.onlyPromptIfLatestVersion = false;
    // The prompt thresholds; remindPeriodDays is the wait that setLastReminded() restarts when the
    // rating alert is cancelled or answered with feedback.
    config.daysUntilPrompt = 5;
    config.usesUntilPrompt = 10;
    config.remindPeriodDays = 7;
    services::RatingPrompt::configure(config);
}

// Created on first use and owned by a shared_ptr from the start, which shared_from_this() needs in
// the launch code; on an object without such an owner it throws.
std::shared_ptr<AppDelegate> AppDelegate::shared()
{
    auto& delegate = sharedDelegate();
    if (!delegate)
        delegate = std::make_shared<AppDelegate>();
    return delegate;
}

void AppDelegate::resetShared()
{
    // The local copy keeps the delegate alive while its window is taken out of the application.
    // Emptying the slot drops only this reference; a block that holds the delegate strongly still
    // keeps it.
    if (auto delegate = sharedDelegate()) {
        if (delegate->m_window)
            ui::Application::shared().removeWindow(delegate->m_window.get());
    }
    sharedDelegate() = nullptr;
}

bool AppDelegate::didFinishLaunchingWithOptions(const foundation::Value& launchOptions)
{
    // The font list is read on Pango's own thread from the first use of the
    // fonts on; started here, it is ready by the time the first text is laid
    // out instead of holding that layout up.
    text::TypefaceContexts::shared();
    // The first screen's pictures, and the side menu's (put in when the
    // menu first opens), are decoded on workers beside the rest of start-up.
    auto pictures = DUVOBookshelfViewController::picturesShownFirst();
    for (auto& name : RCBookViewController::barPictures())
        pictures.push_back(std::move(name));
    pictures.push_back(kMenuBackground);
    ui::Image::decodeAhead(pictures);
    SessionRestore::install();
    SaveFailureAlert::install();
    std::weak_ptr<AppDelegate> weakSelf = shared_from_this();
    // RootPages gets a getter instead of the menu itself, as m_sideMenu stays null until
    // createSideMenu() runs.
    RootPages::connect([weakSelf]() -> std::shared_ptr<ui::SideMenuController> {
        auto self = weakSelf.lock();
        return self ? self->m_sideMenu : nullptr;
    });
    AppUpdate::startWithAppKey(
        appsettings::value(appsettings::kUpdateAppKey), kUpdateChannel, kUpdatePriority);
    initMobClick();
    initBugly();
    UmengManager::sharedManager().initUmengTrack();
    VOZivEruva::startWithAppkey(
        RCSettings::appKey(), VOZivEruva::kProjectName, VOZivEruva::kChannel, false, true);
    // Light status bar: the window draws its own, nothing to set here.

    m_window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    m_window->setBackgroundColor(ui::Color::white(1));
    m_window->makeKeyAndVisible();

    std::weak_ptr<AppDelegate> weak = shared_from_this();
    // The block may run inside this call or later. It uses m_window without a null check, so the
    // window has to be made first.
    SessionRestore::loginWithBlock([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // createSideMenu() returns the same root each time, so a repeated run of the block finds
        // it already in place and leaves the window alone.
        if (auto root = self->createSideMenu(); root && self->m_window->rootViewController() != root) {
            self->m_window->setRootViewController(root);
            // A splash advertisement on show stays over the root.
            if (auto ad = DUVOScreenAd::sharedInstance().adView(); ad && ad->superview() == self->m_window)
                self->m_window->bringSubviewToFront(ad.get());
        }
    });
    // A stored session puts the root in the window at once; the launch page
    // (a full-screen picture to decode) is made only when the restore waits.
    if (!m_window->rootViewController())
        m_window->setRootViewController(std::make_shared<DUVOBackgroundVCtrl>());
    // This block holds the delegate strongly, unlike the others here, so the delegate lives at
    // least as long as the block is kept.
    auto self = shared_from_this();
    DUVOScreenAd::sharedInstance().getStartWithTouchBlock(
        [self](const AdModel& model) { self->splashTapped(model); });
    initJPushWithLaunchOptions(launchOptions);

    auto& push = DUVOPushManager::sharedManager();
    // Answers null when there is no delegate or window, so the caller has to be ready for that.
    push.rootViewController = [weak]() -> std::shared_ptr<ui::ViewController> {
        auto self = weak.lock();
        return self && self->m_window ? self->m_window->rootViewController() : nullptr;
    };
    push.selectTab = [weak](int index) {
        // Does nothing until the side menu exists, because bookViewController() is null before
        // then. The index must not be negative: the cast would turn it into a huge number.
        if (auto self = weak.lock())
            if (auto book = self->bookViewController())
                book->tabBarController()->setSelectedIndex(std::size_t(index));
    };
    ProgressHUD::setWindowProvider([weak]() -> std::shared_ptr<ui::Window> {
        auto self = weak.lock();
        return self ? self->m_window : nullptr;
    });
    // True leaves the prompting to RatingPrompt when the delegate is gone; while it lives,
    // ratingShouldPrompt() shows the app's own alert and answers false.
    services::RatingPrompt::setShouldPromptHandler([weak] {
        auto self = weak.lock();
        return self ? self->ratingShouldPrompt() : true;
    });
    foundation::NotificationCenter::defaultCenter().post(ui::Application::kDidFinishLaunchingNotification);
    // Called after the handler is set, so a prompt raised by this launch already goes through it.
    services::RatingPrompt::applicationLaunched();
    return true;
}

void AppDelegate::initMobClick()
{
    std::string analyticsKey = appsettings::value(appsettings::kAnalyticsAppKey);
    std::string site = appsettings::value(appsettings::kMobileSiteURL);
    // Analytics' own crash reports are off; initBugly() starts the separate crash reporter.
    services::Analytics::setCrashReportEnabled(false);
    services::Analytics::startWithAppkey(analyticsKey, 1, "");
    services::Analytics::setAppVersion(appsettings::shortVersion());
    services::ShareClient::setAppKey(analyticsKey);
    services::ShareClient::setWechat(appsettings::value(appsettings::kWechatAppId),
        appsettings::value(appsettings::kWechatAppSecret), site);
    services::ShareClient::setSinaSSO(appsettings::value(appsettings::kWeiboAppKey),
        appsettings::value(appsettings::kWeiboAppSecret), appsettings::value(appsettings::kWeiboRedirectURL));
    services::ShareClient::setQQ(appsettings::value(appsettings::kQQShareAppId),
        appsettings::value(appsettings::kQQShareAppKey), site);
    services::QQOpenPlatform::setAppId(appsettings::value(appsettings::kQQShareAppId));
    // A presented share sheet leads to a two-second message and nothing else.
    services::ShareService::shared().setPresentedHandler(
        [](const services::ShareSheet&) { APNotificationCenter::showMessage(kShareUnavailableText, 2); });
    // Only the exact setting "1" counts as installed; an empty or different value means no QQ
    // client.
    services::QQOpenPlatform::setClient(appsettings::value(appsettings::kQQClientInstalled) == "1", false);
}

void AppDelegate::initBugly()
{
    services::CrashReporter::Config config;
    config.reportLogLevel = 2;
    config.blockMonitorEnable = true;
    config.channel = kCrashChannel;
    std::weak_ptr<AppDelegate> weak = shared_from_this();
    // The text is put together when the reporter asks for it, so it names the book and chapter
    // current at that moment. Without a delegate it is empty.
    services::CrashReporter::setDelegate([weak] {
        auto self = weak.lock();
        return self ? self->crashAttachment() : std::string();
    });
    services::CrashReporter::startWithAppId(appsettings::value(appsettings::kCrashReporterAppId), config);
    // The user stored on the device, before this run's restore.
    auto user = DUVOApplication::sharedApplication().user();
    // With no stored user the report carries id 0 and empty names, so the identifier reads
    // "用户id:0".
    long long passId = user ? (long long)user->passid : 0;
    services::CrashReporter::setUserIdentifier("用户id:" + std::to_string(passId));
    services::CrashReporter::setUserValue(user ? user->username.value_or("") : "", "用户名");
    services::CrashReporter::setUserValue(user ? user->nickname.value_or("") : "", "昵称");
    services::CrashReporter::setUserValue(std::to_string(passId), "passid");
    services::CrashReporter::setLoggerLevel(3, false);
}

void AppDelegate::initJPushWithLaunchOptions(const foundation::Value& launchOptions)
{
    registerForRemoteNotification();
    setBadge(0);
    auto& push = services::PushClient::shared();
    push.setup(launchOptions, appsettings::value(appsettings::kPushAppKey), kPushChannel, true);
    std::weak_ptr<AppDelegate> weak = shared_from_this();
    push.setReceiver([weak](const foundation::Value& payload, bool withFetchHandler) {
        auto self = weak.lock();
        if (!self)
            return;
        // Both branches handle the payload the same way. The fetch overload merely adds a
        // completion call, which is a no-op here.
        if (withFetchHandler)
            self->didReceiveRemoteNotification(payload, [](int) {});
        else
            self->didReceiveRemoteNotification(payload);
    });
}

void AppDelegate::registerForRemoteNotification()
{
    services::PushClient::shared().registerForRemoteNotificationTypes(kNotificationTypes);
}

// Builds the menu and the navigation stack around it once and keeps both; later calls return the
// same stack, which the launch code relies on when it compares roots.
std::shared_ptr<ui::ViewController> AppDelegate::createSideMenu()
{
    if (!m_sideMenu) {
        auto content = RCBookViewController::make();
        auto left = DUVOBaseNavCtrl::make(RootPages::makeLeftSideMenu());
        m_sideMenu = std::make_shared<ui::SideMenuController>(content, left);
        // Passed as a source rather than an image, so building the menu does not have to wait for
        // the picture to be decoded.
        m_sideMenu->setBackgroundImageSource([] { return ui::Image::named(kMenuBackground); });
        m_sideMenu->menuPreferredStatusBarStyle = 1;
        m_sideMenu->menuPreferStatusBarHidden = true;
        m_sideMenu->contentViewShadowEnabled = false;
        m_sideMenu->scaleContentView = true;
        m_sideMenu->contentViewScaleValue = 0.8;
        // A fifth of the screen width: 75 on a screen 375 wide.
        m_sideMenu->contentViewInPortraitOffsetCenterX = ui::Screen::main().bounds().width() / 5;
        m_sideMenu->panFromEdge = false;
        m_sideMenu->interactivePopGestureRecognizerEnabled = true;
        m_sideMenu->scaleMenuView = false;
        m_sideMenu->scaleBackgroundImageView = false;
        m_sideMenu->bouncesHorizontally = false;
        // Swiping the menu open starts disabled unless the stored first-use value is 1. The book
        // page can change this later through setSideMenuSwipeEnabled.
        if (foundation::UserDefaults::standard().integerForKey(RCBookViewController::kFirstUseKey) != 1)
            m_sideMenu->panGestureEnabled = false;
        // The menu owns the content page, and the page keeps this function; a strong pointer back
        // to the menu would form a cycle and neither would be freed.
        std::weak_ptr<ui::SideMenuController> weakMenu = m_sideMenu;
        content->setSideMenuSwipeEnabled = [weakMenu](bool enabled) {
            if (auto menu = weakMenu.lock()) {
                menu->panGestureEnabled = enabled;
                menu->panFromEdge = false;
            }
        };
    }
    if (m_rootNav)
        return m_rootNav;
    // The root stack hides its bar while the container is on top; the pages
    // the side menu pushes over it show theirs.
    m_sideMenu->setPrefersNavigationBarHidden(true);
    m_rootNav = DUVOBaseNavCtrl::make(m_sideMenu);
    return m_rootNav;
}

std::shared_ptr<RCBookViewController> AppDelegate::bookViewController() const
{
    // Null before the side menu is built, and also when its content is some other kind of page, so
    // callers have to check.
    return m_sideMenu ? std::dynamic_pointer_cast<RCBookViewController>(m_sideMenu->contentViewController())
                      : nullptr;
}

void AppDelegate::setBadge(int badge)
{
    m_badge = badge;
    services::PushClient::shared().setBadge(badge);
}

// The reading record is synced at this point because the background and terminate handlers do not
// do it. The badge is cleared here as well as at launch.
void AppDelegate::applicationWillResignActive()
{
    m_state = ApplicationState::Inactive;
    setBadge(0);
    RootPages::syncRecentReadRecord();
}

void AppDelegate::applicationDidBecomeActive()
{
    m_state = ApplicationState::Active;
    // Runs on every activation, not just the first, so coming back to the app checks again. A
    // failure is logged and the user is not told.
    AppUpdate::checkUpdateAtLaunch([](const std::optional<AppUpdateError>& error) {
        if (error)
            foundation::Log::info("error:" + error->description);
    });
}

void AppDelegate::applicationDidEnterBackground()
{
    // Set before the post, so whatever the notification sets off finds the new state in place.
    m_state = ApplicationState::Background;
    foundation::NotificationCenter::defaultCenter().post(ui::Application::kDidEnterBackgroundNotification);
}

void AppDelegate::applicationWillEnterForeground()
{
    // The way back passes through Inactive; Active follows in applicationDidBecomeActive(). A push
    // that arrives in between is therefore handed on as Inactive.
    m_state = ApplicationState::Inactive;
    foundation::NotificationCenter::defaultCenter().post(ui::Application::kWillEnterForegroundNotification);
}

void AppDelegate::applicationWillTerminate() { }

bool AppDelegate::handleOpenURL(const std::string& url) { return services::ShareClient::handleOpenURL(url); }

bool AppDelegate::openURL(const std::string& url, const std::string& sourceApplication)
{
    if (sourceApplication == "com.tencent.mqq" && url.substr(0, 2) != "QQ")
        return services::QQOpenPlatform::handleOpenURL(url);
    return services::ShareClient::handleOpenURL(url);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token)
{
    services::PushClient::shared().registerDeviceToken(token);
}

void AppDelegate::didReceiveRemoteNotification(const foundation::Value& payload)
{
    DUVOPushManager::sharedManager().recievedApplication(m_state, payload);
    services::PushClient::shared().handleRemoteNotification(payload);
}

void AppDelegate::didReceiveRemoteNotification(
    const foundation::Value& payload, std::function<void(int)> completion)
{
    didReceiveRemoteNotification(payload);
    // An empty std::function throws when called, hence the test.
    if (completion)
        completion(0); // new data
}

std::string AppDelegate::crashAttachment() const
{
    return "书名 " + RootPages::currentBookName() + ", 章节名 " + RootPages::currentChapterName();
}

// False tells RatingPrompt not to show a prompt of its own, as the alert has just been presented
// in its place.
bool AppDelegate::ratingShouldPrompt()
{
    showRatingAlert();
    return false;
}

void AppDelegate::showRatingAlert()
{
    auto alert = ui::AlertController::make("", kRatingMessage);
    std::weak_ptr<AppDelegate> weak = shared_from_this();
    alert->addAction({ kRatingCancel, ui::AlertActionStyle::Cancel, [] {
                          stats::countEvent("shelf_closewindow");
                          // Restarts the reminder wait, seven days as set in initialize(), so the
                          // alert can come back later.
                          services::RatingPrompt::setLastReminded(
                              foundation::Date::now().timeIntervalSince1970);
                      } });
    alert->addAction({ kRatingLike, ui::AlertActionStyle::Default, [] {
                          stats::countEvent("shelf_pointlike");
                          // Marks this version as rated instead of setting a reminder date, then
                          // opens the ratings page.
                          services::RatingPrompt::setRatedThisVersion();
                          ui::Application::shared().openURL(services::RatingPrompt::ratingsURL());
                      } });
    alert->addAction({ kRatingFeedback, ui::AlertActionStyle::Default, [weak] {
                          services::RatingPrompt::setLastReminded(
                              foundation::Date::now().timeIntervalSince1970);
                          stats::countEvent("shelf_feedback");
                          auto self = weak.lock();
                          // The reminder date and the event are already recorded by now, even if
                          // there is no menu to open the feedback page from.
                          if (!self || !self->m_sideMenu)
                              return;
                          // The feedback page is opened from whatever is on top of the menu's own
                          // navigation stack; without such a page nothing opens.
                          auto menuNav = std::dynamic_pointer_cast<ui::NavigationController>(
                              self->m_sideMenu->leftMenuViewController());
                          if (menuNav && menuNav->topViewController())
                              RootPages::gotoFeedbackAction(*menuNav->topViewController());
                      } });
    // The alert goes over the current page, or over the window's root if none is found. With
    // neither, it is dropped without a message.
    auto top = PageHelpers::currentViewController();
    if (!top && m_window)
        top = m_window->rootViewController();
    if (top)
        top->presentViewController(alert, true);
}

void AppDelegate::splashTapped(const AdModel& model)
{
    // Counted before the link is checked, so a tap on an advertisement without a link is counted
    // too.
    stats::countEvent("start_in");
    if (!model.link || model.link->empty())
        return;
    auto root = m_window ? m_window->rootViewController() : nullptr;
    if (!root)
        return;
    auto page = RootPages::makeAdWebPage();
    std::string link = *model.link;
    // Decided from the link before the page is shown: only a link that isBookServiceURL() accepts
    // is loaded with the bridge.
    bool withBridge = appsettings::isBookServiceURL(link);
    // Loading starts when the presentation has finished. The completion holds the page itself,
    // which keeps the reference passed to loadWebView() valid.
    root->presentViewController(DUVOBaseNavCtrl::make(page), true,
        [page, link, withBridge] { RootPages::loadWebView(*page, link, withBridge); });
}
