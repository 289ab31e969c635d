// The rotation lock overlay: a dark 50-point box on the app's window with one
// button that switches the user default "LockScreen"; it turns with the status
// bar's orientation and fades away two seconds after it was shown. Its own
// alpha says whether it is shown. Main thread only.
#pragma once

#include "platform/foundation/Observation.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

#include <memory>

class ProgressHUD : public ui::View {
public:
    static constexpr const char* kLockScreenKey = "LockScreen";
    static constexpr const char* kUnlockOrientationNotification = "UnlockOrientationNotification";
    static constexpr const char* kOrientationDidChangeNotification
        = "UIApplicationDidChangeStatusBarOrientationNotification";
    static constexpr double kShowSeconds = 2.0;

    static std::shared_ptr<ProgressHUD> shared();
    static void show();
    static void dismiss();
    // The window the box goes on: the delegate's window, else the key window.
    static void setWindowProvider(std::function<std::shared_ptr<ui::Window>()> provider);

    explicit ProgressHUD(const ui::Rect& frame);

    std::shared_ptr<ui::Window> window() const { return m_window.lock(); }
    std::shared_ptr<ui::View> hud() const { return m_hud; }
    std::shared_ptr<ui::Button> button() const { return m_button; }
    std::shared_ptr<foundation::Timer> fadeOutTimer() const { return m_fadeOutTimer; }

    void hudMakeHide(bool hide);
    void lockButtonAction();
    void hudCreate();
    void hudDestroy();
    void registerNotifications();
    // Status-bar orientation 1 portrait, 2 upside down, 3 and 4 landscape.
    void positionHUD(int orientation);
    void hudShow();
    void hudHide();

    static int statusBarOrientation;

private:
    std::weak_ptr<ui::Window> m_window;
    std::shared_ptr<ui::View> m_hud;
    std::shared_ptr<ui::Button> m_button;
    std::shared_ptr<foundation::Timer> m_fadeOutTimer;
    foundation::Observation m_orientationObservation;
};
