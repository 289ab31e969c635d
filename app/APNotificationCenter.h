// APNotificationCenter shows short text messages (toasts) and loading
// indicators over the key window. Every call is recorded, so callers' tests can
// read what the user was told even without a window. Main thread only.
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

    // What was shown since the last clearRecord(), oldest first: toasts and loading labels.
    static std::vector<std::string> shownMessages();
    // Labels of the indicators visible now (not fading out), oldest first.
    static std::vector<std::string> visibleIndicators();
    static void clearRecord();
};
