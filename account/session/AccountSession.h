// AccountSession joins the session to the app: the hooks through which the
// session reaches the screens and subsystems above it (quitting, the login
// screen, the store's hot words, the reader's settings, the shelf's reading
// records, unconfirmed recharges), and the start that reads the stored user.
// The app calls install() first at start, before anything reads the session;
// a hook left empty does nothing (quitApplication defaults to ending the
// process with status 0).
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

struct SessionHooks {
    std::function<void()> quitApplication;
    // The account module's login screen, made for one login; nullptr while the
    // app has none, and then no screen opens.
    std::function<std::shared_ptr<ui::ViewController>()> makeLoginViewController;
    std::function<void()> refreshHotWordsEveryDay;
    std::function<void()> refreshReadingTheme;
    std::function<void()> uploadFailedRechargeOrderEveryDay;
    std::function<void()> uploadAutoRegisterAccountReadRecord;
    std::function<void()> uploadLastReadRecord;
};

class AccountSession {
public:
    // Keeps the hooks, installs the balance's re-ask (UserCurrencyRequest)
    // and, when the session has no user yet, gives it the stored one.
    static void install(SessionHooks hooks);
    static SessionHooks& hooks();
    static void quit();

    // An alert titled "提示" over the page on top of the key window, the
    // cancel button first; each button's block runs after the alert left.
    struct Button {
        std::string title;
        std::function<void()> action;
    };
    static void showAlert(const std::string& message, std::vector<Button> buttons);
    // Texts of the alerts for a failed network call.
    static constexpr const char* kNetworkFailure = "网络故障，";
    static constexpr const char* kCheckNetwork = "请检查网络";
    static constexpr const char* kRetry = "重试";
};
