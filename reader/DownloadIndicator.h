// DownloadIndicator is the progress indicator with text that the reader's
// downloads show on the key window while they work, and that turns into a
// short text when they end. Every label it shows is announced like the app's
// other indicators, so tests see what the user was told. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace ui {
class ProgressHUD;
}

class DownloadIndicator {
public:
    // Shows a spinner with `label` (may be empty) on the key window.
    static std::shared_ptr<DownloadIndicator> show(const std::string& label);

    // Hidden at once.
    void hide();
    // Switched to text only, hidden `seconds` later on the run loop's clock.
    void finishWithText(const std::string& text, double seconds);
    // The current label turned into text only, hidden `seconds` later.
    void finishWithCurrentText(double seconds);

private:
    std::shared_ptr<ui::ProgressHUD> m_hud;
    std::string m_label;
};
