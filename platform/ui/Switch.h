// Switch is an on/off control: a rounded track, green when on, and a white
// knob that slides across. A tap flips it and sends value changed.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class Switch : public Control {
public:
    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;

    explicit Switch(Point origin = {});
    static std::shared_ptr<Switch> make(Point origin = {});

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return m_onTint; }
    void setOnTintColor(const Color& color) { m_onTint = color, setNeedsDisplay(); }

    std::string displayText() const override { return m_on ? "on" : "off"; }
    Size sizeThatFits(Size) const override { return { kWidth, kHeight }; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    void endTracking(const Touch& touch) override;

private:
    bool m_on = false;
    Color m_onTint = Color::rgb(76, 217, 100);
    std::shared_ptr<View> m_knob;
};

} // namespace ui
