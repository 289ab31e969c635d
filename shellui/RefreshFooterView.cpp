/*
 * Shows the stages of loading more: an arrow while the user pulls, an animation while loading, and
 * a closing text at the end of the list. make() constructs the view and then builds its parts,
 * which must exist before setState or layoutSubviews runs, as both use them unchecked. setState is
 * the one place that changes text, arrow and animation together, and it turns the arrow through
 * turnArrow.
 */
#include "shellui/RefreshFooterView.h"

#include "platform/ui/Font.h"
#include "platform/ui/TurnAnimation.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* kFooterDefaultArrow = "blueArrow.png";
constexpr unsigned kFooterTextColour = 0x999999;

// Named images are looked up without their extension.
std::shared_ptr<ui::Image> arrowImage(const std::string& name)
{
    // Only a ".png" at the very end is cut. In "blueArrow.png" it is found at 9, and 9 + 4 equals
    // the length 13, so "blueArrow" is looked up; "a.png.bak" stays whole.
    const auto dot = name.rfind(".png");
    return ui::Image::named(dot != std::string::npos && dot + 4 == name.size() ? name.substr(0, dot) : name);
}

} // namespace

RefreshFooterView::RefreshFooterView(const ui::Rect& frame)
    : ui::View(frame)
{
}

RefreshFooterView::~RefreshFooterView()
{
    // Ends a turn that is still running when the footer goes away.
    if (m_turn)
        m_turn->cancel();
}

std::shared_ptr<RefreshFooterView> RefreshFooterView::make(const ui::Rect& frame)
{
    return make(frame, kFooterDefaultArrow, ui::Color::fromHex(kFooterTextColour));
}

std::shared_ptr<RefreshFooterView> RefreshFooterView::make(
    const ui::Rect& frame, const std::string& arrowImageName, const ui::Color& textColor)
{
    auto view = std::make_shared<RefreshFooterView>(frame);
    view->build(arrowImageName, textColor);
    return view;
}

void RefreshFooterView::build(const std::string& arrowImageName, const ui::Color& textColor)
{
    setBackgroundColor(std::nullopt);
    const double width = bounds().width();
    // Starting position only; layoutSubviews moves all three parts. Both places keep the label 41
    // points right of the arrow's left edge, which leaves a 16-point gap after the 25-point arrow.
    m_statusLabel = std::make_shared<ui::Label>(ui::Rect { width / 2 - 10, -18, 120, 25 });
    m_statusLabel->setFont(ui::Font::boldSystemFont(13));
    m_statusLabel->setTextColor(textColor);
    addSubview(m_statusLabel);

    m_arrow = std::make_shared<ui::ImageView>(ui::Rect { width / 2 - 51, -18, 25, 25 });
    m_arrow->setImage(arrowImage(arrowImageName));
    m_arrow->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(m_arrow);

    // Shares the arrow's frame, so one can stand in for the other without moving the text.
    m_activityView = std::make_shared<RefreshAnimationView>(ui::Rect { width / 2 - 51, -18, 25, 25 });
    m_activityView->setHidden(true);
    addSubview(m_activityView);
    // The state is still -1 here, so this counts as a change and sets the first text and arrow
    // angle.
    setState(Normal);
}

void RefreshFooterView::layoutSubviews()
{
    const double width = bounds().width();
    m_statusLabel->setFrame({ width / 2 - 32, -5, 120, 25 });
    m_arrow->setFrame({ width / 2 - 73, -5, 25, 25 });
    // Must match the arrow's frame above.
    m_activityView->setFrame({ width / 2 - 73, -5, 25, 25 });
}

void RefreshFooterView::setState(std::int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    // Changes only the text and the angle. An arrow hidden by Loading or ReachedTheEnd is shown
    // again by Normal, not here.
    case ReleaseToLoad:
        m_statusLabel->setText(kRelease);
        turnArrow(0, true);
        break;
    case Normal:
        m_statusLabel->setText(kPullUp);
        m_activityView->stopAnimating();
        m_activityView->setHidden(true);
        m_arrow->setHidden(false);
        // The footer's arrow rests at a half turn and goes to 0 for a release. Without animation
        // it jumps back at once, and a turn still running is cancelled.
        turnArrow(M_PI, false);
        break;
    case Loading:
        m_statusLabel->setText(kLoading);
        m_activityView->setHidden(false);
        m_activityView->startAnimating();
        m_arrow->setHidden(true);
        break;
    case ReachedTheEnd:
        m_statusLabel->setText(kNoMore);
        // The animation view stays visible but stopped, so a still frame stands where the arrow
        // was.
        m_activityView->setHidden(false);
        m_activityView->stopAnimating();
        m_arrow->setHidden(true);
        break;
    default:
        break;
    }
}

void RefreshFooterView::turnArrow(double to, bool animated)
{
    // Taken before the cancel, so a change of state in mid-turn continues from the drawn angle
    // instead of jumping.
    const double from = arrowAngle();
    if (m_turn)
        m_turn->cancel();
    m_turn.reset();
    // Sets the final matrix directly and leaves m_turn empty, as there is nothing to cancel later.
    if (!animated) {
        m_arrow->setTransform3D(ui::Turn { to, 0, 0, 1 }.matrix());
        return;
    }
    m_turn = ui::TurnAnimation::run(m_arrow, ui::Turn { from, 0, 0, 1 }, ui::Turn { to, 0, 0, 1 },
        kTurnSeconds, ui::AnimationCurve::Linear);
}

double RefreshFooterView::arrowAngle() const
{
    const auto& m = m_arrow->transform3D().m;
    // Recovers the angle from the sine and cosine in the matrix's first row. A sine within 1e-9 of
    // zero is taken as 0, so a half turn reads as pi and not -pi when rounding leaves a tiny
    // negative value.
    return std::atan2(std::abs(m[0][1]) < 1e-9 ? 0.0 : m[0][1], m[0][0]);
}
