/*
 * Puts a small lock button on the window for a short time and stores what it toggles. Showing runs
 * create, position and fade-in in that order, then starts a timer that ends in the fade-out, whose
 * completion destroys the box and button. The shared object lives on between showings. It is not
 * added to the window itself, and its alpha serves as the shown flag: 0 lets a fade-in start, 1
 * lets a fade-out start.
 */
#include "app/ProgressHUD.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "shellui/WeakCall.h"

#include <cmath>

// Read at each showing and each orientation notification, so it has to be set before that
// notification is posted.
int ProgressHUD::statusBarOrientation = 1;

namespace {
std::function<std::shared_ptr<ui::Window>()>& windowProvider()
{
    static std::function<std::shared_ptr<ui::Window>()> provider;
    return provider;
}

// The option values the overlay's animations ask for; touches stay on either way.
constexpr unsigned kLayoutSubviews = 1 << 0;
constexpr unsigned kAllowUserInteraction = 1 << 1;

bool locked() { return foundation::UserDefaults::standard().boolForKey(ProgressHUD::kLockScreenKey); }
} // namespace

void ProgressHUD::setWindowProvider(std::function<std::shared_ptr<ui::Window>()> provider)
{
    windowProvider() = std::move(provider);
}

// The provider is asked once, when the object is first made, so it must be set before the first
// call; a later one changes nothing.
std::shared_ptr<ProgressHUD> ProgressHUD::shared()
{
    static std::shared_ptr<ProgressHUD> overlay;
    if (!overlay) {
        overlay = std::make_shared<ProgressHUD>(ui::Screen::main().bounds());
        auto window = windowProvider() ? windowProvider()() : nullptr;
        overlay->m_window = window ? window : ui::Application::shared().keyWindow();
        overlay->setAlpha(0);
    }
    return overlay;
}

ProgressHUD::ProgressHUD(const ui::Rect& frame)
    : ui::View(frame)
{
}

void ProgressHUD::show() { shared()->hudMakeHide(true); }

void ProgressHUD::dismiss() { shared()->hudHide(); }

// A repeated call restarts the two seconds, since the old timer is invalidated before the new one
// is scheduled. With false the timer is left as it was.
void ProgressHUD::hudMakeHide(bool hide)
{
    hudCreate();
    positionHUD(statusBarOrientation);
    hudShow();
    if (!hide)
        return;
    if (m_fadeOutTimer)
        m_fadeOutTimer->invalidate();
    m_fadeOutTimer = foundation::Timer::scheduled(
        kShowSeconds, false, weakCall(View::weakOf(*this), &ProgressHUD::hudHide));
}

void ProgressHUD::hudCreate()
{
    if (!m_hud) {
        m_hud = std::make_shared<ui::View>();
        m_hud->setBackgroundColor(ui::Color::black().withAlpha(0.5));
        m_hud->setCornerRadius(3);
        m_hud->setClipsToBounds(true);
        registerNotifications();
    }
    // The window is held weakly, so one that is gone gives way to the key window. With neither,
    // the box stays unattached and the next call tries again.
    if (!m_hud->superview()) {
        auto window = m_window.lock();
        if (!window)
            window = ui::Application::shared().keyWindow(), m_window = window;
        if (window)
            window->addSubview(m_hud);
    }
    if (!m_button) {
        m_button = ui::Button::make({ 0, 0, 44, 44 });
        auto weakSelf = View::weakOf(*this);
        m_button->addTarget(weakSelf, &ProgressHUD::lockButtonAction, ui::ControlEventTouchUpInside);
        m_button->setImage(
            ui::Image::named(locked() ? "lockScreen_lock" : "lockScreen_unlock"), ui::ControlStateNormal);
    }
    if (!m_button->superview())
        m_hud->addSubview(m_button);
}

void ProgressHUD::registerNotifications()
{
    m_orientationObservation
        = foundation::NotificationCenter::defaultCenter().addObserver(kOrientationDidChangeNotification,
            weakCall(View::weakOf(*this), [](ProgressHUD& self) { self.positionHUD(statusBarOrientation); }));
}

void ProgressHUD::positionHUD(int orientation)
{
    if (!m_hud)
        return;
    ui::Rect screen = ui::Screen::main().bounds();
    double w = screen.width(), h = screen.height();
    // With a screen 667 high, a is floor(333.5) = 333, so the centre lies at 499.5 in portrait,
    // 432.9 in landscape and 334 upside down. The two landscape cases turn by a full circle, so
    // the box looks upright in them.
    double a = std::floor(h * 0.5);
    double rotation = 0;
    ui::Point centre { w / 2, a * 1.5 };
    switch (orientation) {
    case 4:
        rotation = -2 * M_PI, centre = { w / 2, a * 1.3 };
        break;
    case 3:
        rotation = 2 * M_PI, centre = { w / 2, a * 1.3 };
        break;
    case 2:
        rotation = M_PI, centre = { w / 2, h - a };
        break;
    default:
        break;
    }
    m_hud->setBounds({ 0, 0, 50, 50 });
    m_hud->setTransform(ui::AffineTransform::rotation(rotation));
    m_hud->setCenter(centre);
    if (m_button)
        m_button->setCenter({ 25, 25 });
}

void ProgressHUD::hudShow()
{
    if (alpha() != 0)
        return;
    setAlpha(1);
    m_hud->setAlpha(0);
    auto transform = m_hud->transform();
    m_hud->setTransform(ui::AffineTransform::scale(1, 1).concat(transform));
    auto hud = m_hud;
    ui::View::animate(0.15, 0, kAllowUserInteraction, [hud, transform] {
        hud->setTransform(ui::AffineTransform::scale(1, 1).concat(transform));
        hud->setAlpha(1);
    });
}

void ProgressHUD::hudHide()
{
    if (alpha() != 1 || !m_hud)
        return;
    // The box is held strongly so that it lasts through the animation, the overlay only weakly.
    auto hud = m_hud;
    auto transform = hud->transform();
    auto weakSelf = View::weakOf(*this);
    ui::View::animate(
        0.15, 0, kAllowUserInteraction | kLayoutSubviews,
        [hud, transform] {
            hud->setTransform(ui::AffineTransform::scale(0.7, 0.7).concat(transform));
            hud->setAlpha(0);
        },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) {
                self->hudDestroy();
                self->setAlpha(0);
            }
        });
}

// Also cancels the timer, so one left over from an early dismiss cannot fire on the next box.
void ProgressHUD::hudDestroy()
{
    m_orientationObservation.reset();
    if (m_button)
        m_button->removeFromSuperview();
    if (m_hud)
        m_hud->removeFromSuperview();
    m_button = nullptr;
    m_hud = nullptr;
    if (m_fadeOutTimer)
        m_fadeOutTimer->invalidate();
    m_fadeOutTimer = nullptr;
}

void ProgressHUD::lockButtonAction()
{
    auto& defaults = foundation::UserDefaults::standard();
    bool wasLocked = defaults.boolForKey(kLockScreenKey);
    if (wasLocked) {
        m_button->setImage(ui::Image::named("lockScreen_unlock"), ui::ControlStateNormal);
        // Posted before the default is written, so an observer that runs during the post still
        // reads locked. Locking posts nothing.
        foundation::NotificationCenter::defaultCenter().post(kUnlockOrientationNotification);
    } else {
        m_button->setImage(ui::Image::named("lockScreen_lock"), ui::ControlStateNormal);
    }
    defaults.setBool(kLockScreenKey, !wasLocked);
}
