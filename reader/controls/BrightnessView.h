// BrightnessView carries the reader's dimming: a black overlay on top of its
// content whose alpha is the brightness setting, following every change for
// as long as the view lives. The overlay never takes touches, so what lies
// under it stays usable. Subclasses build their content first and call
// addBrightnessView() last, so the overlay stays the top subview.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

#include <memory>

class BrightnessView : public ui::View {
public:
    // Posted by the options panel after it saved a new brightness.
    static constexpr const char* kBrightnessDidChangeNotification = "OptionVCtrlBrightnessDidChange";

    explicit BrightnessView(const ui::Rect& frame);
    static std::shared_ptr<BrightnessView> make(const ui::Rect& frame);

    void addBrightnessView();
    std::shared_ptr<ui::View> brightnessView() const { return m_brightnessView; }
    // Day (0) or night (1); the base class keeps 0 and restyles nothing.
    int theme() const { return m_theme; }
    virtual void setTheme(int theme) { (void)theme; }
    void brightnessDidChanged(const foundation::Notification& notification);

    void layoutSubviews() override;

protected:
    // The second step of making: what needs the view's shared pointer.
    virtual void initWithFrame();
    // Makes a view of this family in both steps; each subclass's make() uses it.
    template <class T> static std::shared_ptr<T> makeInitialised(const ui::Rect& frame)
    {
        auto view = std::make_shared<T>(frame);
        static_cast<BrightnessView&>(*view).initWithFrame(); // virtual: runs T's own second step
        return view;
    }

private:
    std::shared_ptr<ui::View> m_brightnessView;
    int m_theme = 0;
    foundation::Observation m_brightnessObservation;
};
