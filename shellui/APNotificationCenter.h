// APNotificationCenter shows short text messages (toasts) and loading
// indicators over the key window. Without a window an indicator is kept only
// until it would have hidden, so what the user would see stays observable;
// every indicator shown is announced by a notification. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ProgressHUD;
class View;
}

class APNotificationCenter {
public:
    static constexpr const char* kLoadingText = "正在加载";
    static constexpr int kDefaultHideAfterSeconds = 2;
    // Posted for every toast or loading label shown, with the text under
    // kTextKey in the user info.
    static constexpr const char* kDidShowNotification = "APNotificationCenterDidShow";
    static constexpr const char* kTextKey = "text";

    // A text-only toast, hidden after that many whole seconds of the run loop's clock.
    static void showMessage(const std::string& text, int hideAfterSeconds);
    static void showMessage(const std::string& text);
    // A spinner with a label; it stays until hideLoading().
    static void showLoading();
    static void showLoadingMessage(const std::string& text);
    // Hides every indicator on the key window, toasts included.
    static void hideLoading();
    // The set-up all indicators share: added to the view, labelled, not
    // dimming, square, shown with animation.
    static void showHUD(const std::string& text, ui::View& view, const std::shared_ptr<ui::ProgressHUD>& hud);

    // Labels of the indicators visible now (not fading out), oldest first.
    static std::vector<std::string> visibleIndicators();
};
