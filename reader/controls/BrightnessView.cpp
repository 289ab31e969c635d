/*
 * Lays a black overlay over the view and keeps its alpha equal to the stored brightness. make()
 * constructs the view and then subscribes it to the change notification; the overlay itself
 * appears only when addBrightnessView() is called. Each notification queues an update on the main
 * queue, which reads the setting at that time.
 */
#include "reader/controls/BrightnessView.h"

#include "platform/foundation/Queue.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shellui/WeakCall.h"

BrightnessView::BrightnessView(const ui::Rect& frame)
    : ui::View(frame)
{
}

std::shared_ptr<BrightnessView> BrightnessView::make(const ui::Rect& frame)
{
    return makeInitialised<BrightnessView>(frame);
}

// Runs after construction because a weak pointer to the view exists only once a shared pointer
// owns it.
void BrightnessView::initWithFrame()
{
    m_brightnessObservation
        = foundation::NotificationCenter::defaultCenter().addObserver(kBrightnessDidChangeNotification,
            nullptr, weakCall(weakOf(*this), &BrightnessView::brightnessDidChanged));
}

// A second call replaces the overlay instead of stacking another, which would darken twice, and
// puts it above content added since. A reader setting must exist.
void BrightnessView::addBrightnessView()
{
    if (m_brightnessView)
        m_brightnessView->removeFromSuperview();
    m_brightnessView = std::make_shared<ui::View>(bounds());
    m_brightnessView->setBackgroundColor(ui::Color::black());
    m_brightnessView->setAlpha(
        static_cast<float>(ReaderSettingManager::shareUserDataManager().readerSetting()->brightness()));
    m_brightnessView->setUserInteractionEnabled(false);
    addSubview(m_brightnessView);
}

void BrightnessView::brightnessDidChanged(const foundation::Notification&)
{
    // After the poster's current work, even when posted on the main queue.
    std::weak_ptr<ui::View> weak = weak_from_this();
    foundation::Queue::main().async([weak] {
        auto self = std::static_pointer_cast<BrightnessView>(weak.lock());
        // The view may be gone by now, or may have no overlay yet; either way there is nothing to
        // update.
        if (self && self->m_brightnessView)
            self->m_brightnessView->setAlpha(static_cast<float>(
                ReaderSettingManager::shareUserDataManager().readerSetting()->brightness()));
    });
}

void BrightnessView::layoutSubviews()
{
    if (m_brightnessView)
        m_brightnessView->setFrame(bounds()); // pinned to all four edges
}
