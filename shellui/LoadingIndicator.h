// LoadingIndicator is a loading indicator a screen or a piece of work puts
// outside the screen's own view: on its navigation controller's view or on
// the key window, where it takes every touch. Whoever holds it ends it: the
// work's completion when the work ends, and the last holder's release ends it
// too, so an indicator whose work and screen are gone never stays behind.
// Each has its own; ending one leaves any other on show. Main thread.
#pragma once

#include <memory>
#include <string>

namespace ui {
class ProgressHUD;
class View;
class ViewController;
} // namespace ui

class LoadingIndicator {
public:
    // Over the key window; nothing is shown without one.
    static std::shared_ptr<LoadingIndicator> show(const std::string& text = kLoadingText);
    // Over `page`'s navigation controller's view, or its own view outside one.
    static std::shared_ptr<LoadingIndicator> showOver(
        ui::ViewController& page, const std::string& text = kLoadingText);
    static std::shared_ptr<LoadingIndicator> showOn(ui::View& view, const std::string& text = kLoadingText);

    LoadingIndicator() = default;
    LoadingIndicator(const LoadingIndicator&) = delete;
    LoadingIndicator& operator=(const LoadingIndicator&) = delete;
    ~LoadingIndicator();

    // Hides it after that many seconds of the run loop's clock; again is harmless.
    void end(double afterSeconds = 0);
    bool isShowing() const;

    static constexpr const char* kLoadingText = "正在加载";

private:
    std::shared_ptr<ui::ProgressHUD> m_hud;
    bool m_ended = false;
};
