/*
 * Shows a splash picture under a button that counts the seconds down. The timer running out, a tap
 * on the button and a tap on the picture all end in passButtonClick, which stops the timer and
 * runs the pass block.
 */
#include "app/ScreenAdView.h"

#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

#include <algorithm>

std::shared_ptr<AdPassButton> AdPassButton::make()
{
    auto button = std::make_shared<AdPassButton>();
    button->passLabel = std::make_shared<ui::Label>();
    button->passLabel->setText("跳过");
    button->secondsLabel = std::make_shared<ui::Label>();
    for (const auto& label : { button->passLabel, button->secondsLabel }) {
        label->setFont(ui::Font::systemFont(13));
        label->setTextColor(ui::Color::white(1));
        label->setTextAlignment(ui::TextAlignment::Center);
        // The labels cover the button, so they take no touches and a tap on the text still reaches
        // it.
        label->setUserInteractionEnabled(false);
        button->addSubview(label);
    }
    return button;
}

void AdPassButton::layoutSubviews()
{
    ui::Button::layoutSubviews();
    // Over the capsule of the button's picture: "跳过" left, the seconds right.
    ui::Rect b = bounds();
    // In the 85 by 55 frame set below, half is 34.5: the seconds start at 42.5 and end at 77,
    // leaving 8 on both sides.
    double capsuleY = b.midY() - 14, half = (b.width() - 16) / 2;
    passLabel->setFrame({ 8, capsuleY, half, 28 });
    secondsLabel->setFrame({ 8 + half, capsuleY, half, 28 });
}

std::shared_ptr<ScreenAdView> ScreenAdView::make(const ui::Rect& frame, long duration)
{
    // The button's target and the timer hold the view weakly, so both are set up once the shared
    // pointer owns it, not in the constructor.
    auto view = std::make_shared<ScreenAdView>(frame, duration);
    view->configUI();
    view->startCountdown();
    return view;
}

ScreenAdView::ScreenAdView(const ui::Rect& frame, long duration)
    : ui::ImageView(frame)
    , m_duration(duration)
    , m_remaining(duration)
{
    setUserInteractionEnabled(true);
    setContentMode(ui::ContentMode::ScaleAspectFill);
    setClipsToBounds(true);
    setBackgroundColor(ui::Color::white(1));
}

ScreenAdView::~ScreenAdView()
{
    if (m_timer)
        m_timer->invalidate();
}

void ScreenAdView::configUI()
{
    m_passButton = AdPassButton::make();
    auto skip = ui::Image::named("adViewSkip");
    for (unsigned state : { ui::ControlStateNormal, ui::ControlStateHighlighted, ui::ControlStateSelected })
        m_passButton->setImage(skip, state);
    auto weakSelf = View::weakOf(*this);
    m_passButton->addTarget(weakSelf, &ScreenAdView::passButtonClick, ui::ControlEventTouchUpInside);
    m_passButton->duration = m_duration;
    m_passButton->setFrame({ bounds().width() - 5 - 85, 15, 85, 55 });
    m_passButton->secondsLabel->setText(std::to_string(m_remaining) + "s");
    addSubview(m_passButton);
}

void ScreenAdView::startCountdown()
{
    m_timer = foundation::Timer::scheduled(1, true, weakCall(View::weakOf(*this), &ScreenAdView::tick));
}

void ScreenAdView::tick()
{
    --m_remaining;
    // A duration of 3 shows 3s, 2s, 1s, then 0s and closes on the third tick; a duration of 0
    // closes on the first, the clamp hiding the -1.
    m_passButton->secondsLabel->setText(std::to_string(std::max(0L, m_remaining)) + "s");
    if (m_remaining <= 0)
        passButtonClick();
}

void ScreenAdView::passButtonClick()
{
    stats::countEvent("start_out");
    // Emptied before it runs, so a second call, even from inside the block, finds nothing to run.
    auto block = std::move(passBlock);
    passBlock = nullptr;
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
    if (block)
        block();
}

void ScreenAdView::touchesEnded(const ui::Touches& touches)
{
    (void)touches;
    if (!touchADBlock)
        return;
    // Either block may drop the last reference to this view, which must live until passButtonClick
    // returns.
    auto keep = shared_from_this();
    auto block = touchADBlock;
    block();
    passButtonClick();
}
