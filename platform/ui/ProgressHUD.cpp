/*
 * Lays out a spinner and a label, draws the panel behind them and fades the view in and out. addTo
 * adds it still transparent, show raises its alpha, and hide, at once or by timer, ends in done(),
 * which removes it. m_showing links these steps: it tells a finished fade whether the view was
 * shown again meanwhile. layoutSubviews stores the panel's rectangle for draw.
 */
#include "platform/ui/ProgressHUD.h"

#include "platform/foundation/Timer.h"

#include <cairo.h>

namespace ui {

namespace {
    constexpr double kPanelRadius = 10;
}

ProgressHUD::ProgressHUD()
{
    m_label = std::make_shared<Label>();
    m_label->setFont(Font::boldSystemFont(16));
    m_label->setTextColor(Color::white(1));
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setNumberOfLines(0);
    m_label->setLineBreakMode(LineBreakMode::WordWrap);
    m_spinner = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge);
    setAlpha(0);
}

ProgressHUD::~ProgressHUD()
{
    if (m_hideTimer)
        m_hideTimer->invalidate();
}

void ProgressHUD::build()
{
    // Both addTo and show come here; the flag keeps the second call from adding the subviews
    // again.
    if (m_built)
        return;
    m_built = true;
    addSubview(m_spinner);
    addSubview(m_label);
}

std::shared_ptr<ProgressHUD> ProgressHUD::addTo(View& view)
{
    auto hud = std::make_shared<ProgressHUD>();
    hud->build();
    hud->setFrame(view.bounds());
    view.addSubview(hud);
    return hud;
}

std::vector<std::shared_ptr<ProgressHUD>> ProgressHUD::allOn(const View& view)
{
    std::vector<std::shared_ptr<ProgressHUD>> huds;
    for (auto& subview : view.subviews())
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(subview))
            huds.push_back(hud);
    return huds;
}

std::size_t ProgressHUD::hideAll(View& view, bool animated)
{
    // Works on a list of its own, because an unanimated hide removes the indicator from the view's
    // subviews during the loop.
    auto huds = allOn(view);
    for (auto& hud : huds)
        hud->hide(animated);
    return huds.size();
}

void ProgressHUD::setMode(Mode mode)
{
    m_mode = mode;
    setNeedsLayout();
}

void ProgressHUD::setLabelText(const std::string& text)
{
    m_label->setText(text);
    setNeedsLayout();
}

void ProgressHUD::show(bool animated)
{
    build();
    m_showing = true;
    if (m_mode == Mode::Indeterminate)
        m_spinner->startAnimating();
    if (animated)
        View::animate(kFadeSeconds, [this] { setAlpha(1); });
    else
        setAlpha(1);
}

void ProgressHUD::hide(bool animated)
{
    // A hide now replaces a delayed one still waiting.
    if (m_hideTimer) {
        m_hideTimer->invalidate();
        m_hideTimer.reset();
    }
    // An indicator added but never shown still has a superview, so it passes this test and gets
    // removed.
    if (!m_showing && alpha() == 0 && !superview())
        return;
    m_showing = false;
    if (!animated) {
        setAlpha(0);
        done();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        kFadeSeconds, [this] { setAlpha(0); },
        [weak](bool) {
            // A show() during the fade sets m_showing again, and the indicator then stays on its
            // view.
            if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock()); self && !self->m_showing)
                self->done();
        });
}

void ProgressHUD::hide(bool animated, double delay)
{
    // The latest delay wins: 5 seconds followed by a call with 1 leaves only the one-second timer.
    if (m_hideTimer)
        m_hideTimer->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    m_hideTimer = foundation::Timer::scheduled(delay, false, [weak, animated](foundation::Timer&) {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock())) {
            // Dropped first, so hide() does not invalidate the timer whose callback is running.
            self->m_hideTimer.reset();
            self->hide(animated);
        }
    });
}

void ProgressHUD::done()
{
    m_spinner->stopAnimating();
    removeFromSuperview();
}

void ProgressHUD::layoutSubviews()
{
    Rect b = bounds();
    bool spinner = m_mode == Mode::Indeterminate;
    m_spinner->setHidden(!spinner || !m_spinner->isAnimating());
    if (spinner && m_showing)
        m_spinner->startAnimating();
    if (!spinner)
        m_spinner->stopAnimating();
    Size spinnerSize = spinner ? m_spinner->sizeThatFits({}) : Size {};
    // Four margins: two inside the panel and two outside it. A width of 320 leaves 240 for text,
    // so the text widens the panel to 280 at most, 20 from each edge.
    double maxText = std::max(0.0, b.width() - 4 * kMargin);
    Size textSize = m_label->text().empty() ? Size {} : m_label->sizeThatFits({ maxText, 0 });
    double contentWidth = std::max(spinnerSize.width, textSize.width);
    // The padding counts only between a spinner and a text: heights of 36 and 20 give 60, and the
    // panel becomes 100 high.
    double contentHeight
        = spinnerSize.height + textSize.height + (spinner && textSize.height > 0 ? kPadding : 0);
    double width = contentWidth + 2 * kMargin, height = contentHeight + 2 * kMargin;
    // The longer side wins, so 200 by 100 becomes 200 by 200.
    if (m_square) {
        double side = std::max(width, height);
        width = height = side;
    }
    m_panel = { b.midX() - width / 2, b.midY() - height / 2, width, height };
    // Starts from the panel's middle, not its top margin, so the content stays centred in a
    // squared panel too.
    double y = m_panel.midY() - contentHeight / 2;
    if (spinner) {
        m_spinner->setFrame({ b.midX() - spinnerSize.width / 2, y, spinnerSize.width, spinnerSize.height });
        y += spinnerSize.height + (textSize.height > 0 ? kPadding : 0);
    }
    m_label->setFrame({ b.midX() - textSize.width / 2, y, textSize.width, textSize.height });
}

void ProgressHUD::draw(cairo_t* cr, const Rect& rect)
{
    if (m_dimBackground) {
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_fill(cr);
    }
    Rect p = m_panel;
    // At most half the shorter side, so that opposite corners cannot overlap.
    double r = std::min(kPanelRadius, std::min(p.width(), p.height()) / 2);
    cairo_new_sub_path(cr);
    // Corners run clockwise from the top right; cairo joins each arc to the one before with a
    // straight line, which draws the edges.
    cairo_arc(cr, p.maxX() - r, p.minY() + r, r, -M_PI / 2, 0);
    cairo_arc(cr, p.maxX() - r, p.maxY() - r, r, 0, M_PI / 2);
    cairo_arc(cr, p.minX() + r, p.maxY() - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, p.minX() + r, p.minY() + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_fill(cr);
}

} // namespace ui
