// ProgressHUD is the progress indicator with text shown over a view: a dark
// rounded panel with a spinner and a label (or the label alone), centred.
// It covers its superview and takes its touches while shown. Hiding fades it
// out and removes it; hideAll() ends every indicator on a view at once.
#pragma once

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

class ProgressHUD : public View {
public:
    enum class Mode { Indeterminate, Text };
    static constexpr double kFadeSeconds = 0.3;
    static constexpr double kMargin = 20;
    static constexpr double kPadding = 4;

    // A new indicator added on top of `view`, covering it, not yet shown.
    static std::shared_ptr<ProgressHUD> addTo(View& view);
    // Every indicator that is a subview of `view`, oldest first.
    static std::vector<std::shared_ptr<ProgressHUD>> allOn(const View& view);
    // Hides every indicator on the view; answers how many there were.
    static std::size_t hideAll(View& view, bool animated);

    ProgressHUD();
    ~ProgressHUD() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    const std::string& labelText() const { return m_label->text(); }
    void setLabelText(const std::string& text);
    bool isSquare() const { return m_square; }
    void setSquare(bool square) { m_square = square, setNeedsLayout(); }
    bool dimsBackground() const { return m_dimBackground; }
    void setDimsBackground(bool dims) { m_dimBackground = dims, setNeedsDisplay(); }

    void show(bool animated);
    void hide(bool animated);
    // Hides after `delay` seconds of the run loop's clock.
    void hide(bool animated, double delay);
    // Shown and not on its way out.
    bool isShowing() const { return m_showing; }

    std::string displayText() const override { return m_label->text(); }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    void build();
    void done();

    Mode m_mode = Mode::Indeterminate;
    bool m_square = false;
    bool m_dimBackground = false;
    bool m_showing = false;
    bool m_built = false;
    Rect m_panel;
    std::shared_ptr<Label> m_label;
    std::shared_ptr<ActivityIndicator> m_spinner;
    std::shared_ptr<foundation::Timer> m_hideTimer;
};

} // namespace ui
