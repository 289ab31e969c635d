/*
 * Builds and drives the pull-down header: a centred block with a status line, a last-updated line
 * and an arrow that shares its place with a loading animation. The factory creates the object,
 * builds its children, lays them out and enters the normal state. From then on setState changes
 * text, arrow and animation together, and turnArrow replaces any turn still held. The date line is
 * separate from the state and changes only through updateRefreshDate.
 */
#include "shellui/RefreshHeaderView.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextDrawing.h"
#include "platform/ui/TurnAnimation.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* kHeaderDefaultArrow = "blueArrow";
constexpr unsigned kHeaderTextColour = 0x999999;
// A refresh this many seconds ago or less, on the same day, is "just now".
constexpr double kJustNowSeconds = 300;

// Gives the date as one number, 5 March 2024 as 20240305, so equal numbers mean the same day.
long dayNumber(const foundation::Date& date)
{
    return std::stol(foundation::DateFormatter::format(date, "yyyyMMdd"));
}

} // namespace

RefreshHeaderView::RefreshHeaderView(const ui::Rect& frame)
    : ui::View(frame)
{
}

RefreshHeaderView::~RefreshHeaderView()
{
    // The held turn may have ended already; it is null if the last turn was made without
    // animation.
    if (m_turn)
        m_turn->cancel();
}

std::shared_ptr<RefreshHeaderView> RefreshHeaderView::make(const ui::Rect& frame)
{
    return make(frame, kHeaderDefaultArrow, ui::Color::fromHex(kHeaderTextColour));
}

std::shared_ptr<RefreshHeaderView> RefreshHeaderView::make(
    const ui::Rect& frame, const std::string& arrowImageName, const ui::Color& textColor)
{
    auto view = std::make_shared<RefreshHeaderView>(frame);
    view->build(arrowImageName, textColor);
    return view;
}

void RefreshHeaderView::build(const std::string& arrowImageName, const ui::Color& textColor)
{
    // The centred block is as wide as a typical last-updated line.
    ui::TextStyle sample;
    sample.font = ui::Font { "HelveticaNeue", 10, false };
    // Measured once from a fixed sample, so the block keeps its width and place when the date text
    // changes.
    m_showWidth = ui::TextDrawing::measure("最后更新: 今天 17:48", sample, { 200, 20 }).width + 27;
    setBackgroundColor(std::nullopt);
    m_showView = std::make_shared<ui::View>();
    addSubview(m_showView);

    // A line of 10-point text needs 14 points; 10 would cut its lower half.
    m_lastUpdatedLabel = std::make_shared<ui::Label>(ui::Rect { 41, 18, 200, 14 });
    m_lastUpdatedLabel->setFont(ui::Font::systemFont(10));
    m_lastUpdatedLabel->setTextColor(textColor);
    // Until the first updateRefreshDate the line shows the time of building, as a full date.
    m_lastUpdatedLabel->setText(std::string(kLastUpdated) + ": "
        + foundation::DateFormatter::format(foundation::Date::now(), "yyyy-MM-dd HH:mm"));
    m_showView->addSubview(m_lastUpdatedLabel);

    m_statusLabel = std::make_shared<ui::Label>(ui::Rect { 41, 0, 120, 20 });
    m_statusLabel->setFont(ui::Font::systemFont(13));
    m_statusLabel->setTextColor(textColor);
    m_showView->addSubview(m_statusLabel);

    m_arrow = std::make_shared<ui::ImageView>(ui::Rect { 0, 3, 25, 25 });
    m_arrow->setImage(ui::Image::named(arrowImageName));
    m_arrow->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_showView->addSubview(m_arrow);

    // Same rectangle as the arrow; setState shows one of the two and hides the other.
    m_activityView = std::make_shared<RefreshAnimationView>(ui::Rect { 0, 3, 25, 25 });
    m_activityView->setHidden(true);
    m_showView->addSubview(m_activityView);

    // The block was created without a frame, and placing it needs the width measured above.
    layoutSubviews();
    // m_state starts at -1, so this call passes the no-change check and fills in the status text.
    // It has to come after all children exist, since setState uses them.
    setState(Normal);
}

void RefreshHeaderView::layoutSubviews()
{
    const ui::Rect area = bounds();
    // In a header 480 high the block spans 436 to 467, 13 above the lower edge, the part a pull
    // uncovers first.
    m_showView->setFrame({ (area.width() - m_showWidth) / 2, area.height() - 44, m_showWidth, 31 });
}

void RefreshHeaderView::setState(std::int32_t state)
{
    // Repeating a state must not restart the arrow's turn or the loading animation.
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    case ReleaseToRefresh:
        m_statusLabel->setText(kRelease);
        turnArrow(M_PI, true);
        break;
    case Normal:
        m_statusLabel->setText(kPullDown);
        // Normal can follow either other state, so it undoes both the animation and the turned
        // arrow.
        m_activityView->stopAnimating();
        m_activityView->setHidden(true);
        m_arrow->setHidden(false);
        turnArrow(0, false);
        break;
    case Loading:
        m_statusLabel->setText(kLoading);
        m_activityView->setHidden(false);
        m_activityView->startAnimating();
        // The arrow is hidden but stays turned; the return to Normal sets it back to 0.
        m_arrow->setHidden(true);
        break;
    default:
        break;
    }
}

void RefreshHeaderView::turnArrow(double to, bool animated)
{
    // Read before the old turn is cancelled, so that a new one starts from the angle the arrow has
    // reached.
    const double from = arrowAngle();
    if (m_turn)
        m_turn->cancel();
    m_turn.reset();
    if (!animated) {
        m_arrow->setTransform3D(ui::Turn { to, 0, 0, 1 }.matrix());
        return;
    }
    m_turn = ui::TurnAnimation::run(m_arrow, ui::Turn { from, 0, 0, 1 }, ui::Turn { to, 0, 0, 1 },
        kTurnSeconds, ui::AnimationCurve::Linear);
}

double RefreshHeaderView::arrowAngle() const
{
    const auto& m = m_arrow->transform3D().m;
    // Near a half turn the sine is only rounding noise, and a tiny negative value would make atan2
    // give -pi; taking it as 0.0 keeps the answer at +pi.
    return std::atan2(std::abs(m[0][1]) < 1e-9 ? 0.0 : m[0][1], m[0][0]);
}

void RefreshHeaderView::updateRefreshDate(const foundation::Date& date)
{
    // Worded as of this moment; the text does not age by itself, so "刚刚" stays until the next
    // call.
    m_lastUpdatedLabel->setText(lastUpdatedText(date, foundation::Date::now()));
}

std::string RefreshHeaderView::lastUpdatedText(const foundation::Date& date, const foundation::Date& now)
{
    std::string text = foundation::DateFormatter::format(date, "yyyy-MM-dd HH:mm");
    // A difference of the yyyyMMdd numbers, not of calendar days.
    const long difference = dayNumber(now) - dayNumber(date);
    // Across a month end the numbers jump: 20240301 - 20240229 is 72, so the full date stays.
    if (difference < 3) {
        const char* word = difference == 1 ? "昨天" : difference == 2 ? "前天" : "今天";
        text = std::string(word) + " " + foundation::DateFormatter::format(date, "HH:mm");
    }
    const double ago = now.timeIntervalSince(date);
    // Both tests count: at 00:02 an update from 23:58 is 240 seconds old but has a difference of
    // 1, so it reads "昨天 23:58".
    if (difference == 0 && ago >= 0 && ago <= kJustNowSeconds)
        text = "刚刚";
    return std::string(kLastUpdated) + ": " + text;
}
