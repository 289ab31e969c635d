// AppDelegate starts the app: the outside services it reports to, the
// launch-look page while the session restores itself, then the root (a
// bar-less navigation stack holding the side-menu container, whose content is
// the four-tab page and whose left menu is the side menu). It answers the
// life-cycle, URL and remote-notification callbacks and owns the rating alert.
// Main thread only.
#pragma once

#include "app/DUVOPushManager.h"
#include "app/RCBookViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/SideMenuController.h"
#include "platform/ui/Window.h"
#include "shell/AdModel.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <functional>
#include <memory>
#include <string>

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* kRatingMessage = "您对墨川有什么想说的吗？";
    static constexpr const char* kRatingCancel = "没什么想说的，再见";
    static constexpr const char* kRatingLike = "喜欢，点赞支持";
    static constexpr const char* kRatingFeedback = "用的不爽，我要吐槽";
    static constexpr const char* kUpdateChannel = "Folivo";
    static constexpr int kUpdatePriority = 3;
    static constexpr const char* kPushChannel = "App Store";
    static constexpr const char* kCrashChannel = "AppStore";
    static constexpr int kNotificationTypes = 7; // alert, badge and sound
    // What a share tap shows: the share client here is a stand-in with no sheet of its own.
    static constexpr const char* kShareUnavailableText = "暂不支持分享";

    // Class set-up before launch: the rating prompt.
    static void initialize();
    // The app's one delegate (made on first use).
    static std::shared_ptr<AppDelegate> shared();
    // Drops the delegate and what it made (between tests).
    static void resetShared();

    bool didFinishLaunchingWithOptions(const foundation::Value& launchOptions);

    std::shared_ptr<ui::Window> window() const { return m_window; }
    std::shared_ptr<ui::SideMenuController> sideMenuViewController() const { return m_sideMenu; }
    std::shared_ptr<RCBookViewController> bookViewController() const;
    std::shared_ptr<DUVOBaseNavCtrl> rootNavigationController() const { return m_rootNav; }
    std::shared_ptr<ui::ViewController> createSideMenu();

    void initMobClick();
    void initBugly();
    void initJPushWithLaunchOptions(const foundation::Value& launchOptions);
    void registerForRemoteNotification();

    // Life cycle, from the window's focus and close.
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    ApplicationState applicationState() const { return m_state; }
    int applicationIconBadgeNumber() const { return m_badge; }

    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication);
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    void didReceiveRemoteNotification(const foundation::Value& payload);
    void didReceiveRemoteNotification(const foundation::Value& payload, std::function<void(int)> completion);

    // The crash reporter's attachment for a caught exception.
    std::string crashAttachment() const;
    // Asked by the rating prompt: shows the app's own alert and answers false.
    bool ratingShouldPrompt();
    void showRatingAlert();
    void splashTapped(const AdModel& model);

private:
    void setBadge(int badge);

    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::SideMenuController> m_sideMenu;
    std::shared_ptr<DUVOBaseNavCtrl> m_rootNav;
    // The side menu's picture, decoded on a worker during start-up and put
    // in when the menu first opens.
    static constexpr const char* kMenuBackground = "leftMenu-667h";
    ApplicationState m_state = ApplicationState::Inactive;
    int m_badge = 0;
};
