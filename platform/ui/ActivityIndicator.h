// ActivityIndicator is the spinning wheel of twelve spokes. It turns with the
// run loop's clock while animating: a timer moves the lead spoke and asks for
// a repaint, and drawing shows the spoke it moved to, so a repaint of part of
// the wheel (something over it changed) matches the rest.
#pragma once

#include "platform/ui/View.h"

namespace foundation {
class Timer;
}

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicator : public View {
public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    ~ActivityIndicator() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);
    const Color& color() const { return m_color; }
    ActivityIndicatorStyle style() const { return m_style; }

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    ActivityIndicatorStyle m_style;
    Color m_color;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    int m_lead = 0;
    std::shared_ptr<foundation::Timer> m_timer;
};

} // namespace ui
