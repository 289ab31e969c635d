// Slider picks a value between a minimum and a maximum by dragging its thumb.
// The value is observable as a property is: every call of setValue notifies
// the observers, even with an equal value, while the finger moves the value
// without telling them. While dragging, value-changed actions are sent on
// every move when continuous, else once at the end.
#pragma once

#include "platform/foundation/Observable.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

#include <map>

namespace ui {

class Slider : public Control {
public:
    Slider();
    explicit Slider(const Rect& frame);

    float value() const { return m_value; }
    void setValue(float value);
    foundation::Observable<float>& valueObservable() { return m_observable; }
    float minimumValue() const { return m_minimum; }
    void setMinimumValue(float minimum);
    float maximumValue() const { return m_maximum; }
    void setMaximumValue(float maximum);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }

    void setThumbImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> thumbImageForState(unsigned state) const;
    std::shared_ptr<Image> currentThumbImage() const { return thumbImageForState(state()); }
    const Color& minimumTrackTintColor() const { return m_minimumTint; }
    void setMinimumTrackTintColor(const Color& color) { m_minimumTint = color, setNeedsDisplay(); }
    const Color& maximumTrackTintColor() const { return m_maximumTint; }
    void setMaximumTrackTintColor(const Color& color) { m_maximumTint = color, setNeedsDisplay(); }

    Rect trackRect() const;
    Rect thumbRect() const;
    Rect drawingArea(const Rect& bounds) const override;
    // The point in the slider where the thumb's centre sits for a value.
    Point thumbCenterFor(float value) const;

    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;
    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    Size thumbSize() const;
    float clamped(float value) const;
    float m_value = 0;
    foundation::Observable<float> m_observable { 0.0f };
    float m_minimum = 0;
    float m_maximum = 1;
    bool m_continuous = true;
    double m_grabOffset = 0;
    std::map<unsigned, std::shared_ptr<Image>> m_thumbImages;
    Color m_minimumTint = Color::rgb(0, 122, 255);
    Color m_maximumTint = Color::rgb(183, 183, 183);
};

} // namespace ui
