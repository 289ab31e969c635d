#include "shellui/RefreshFooterView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* kFooterDefaultArrow = "blueArrow.png";
constexpr unsigned kFooterTextColour = 0x999999;

// Named images are looked up without their extension.
std::shared_ptr<ui::Image> arrowImage(const std::string& name)
{
    const auto dot = name.rfind(".png");
    return ui::Image::named(dot != std::string::npos && dot + 4 == name.size() ? name.substr(0, dot) : name);
}

} // namespace

RefreshFooterView::RefreshFooterView(const ui::Rect& frame)
    : RefreshArrowView(frame)
{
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
    m_statusLabel = std::make_shared<ui::Label>(ui::Rect { width / 2 - 10, -18, 120, 25 });
    m_statusLabel->setFont(ui::Font::boldSystemFont(13));
    m_statusLabel->setTextColor(textColor);
    addSubview(m_statusLabel);

    buildArrow(*this, { width / 2 - 51, -18, 25, 25 }, arrowImage(arrowImageName));
    setState(Normal);
}

void RefreshFooterView::layoutSubviews()
{
    const double width = bounds().width();
    m_statusLabel->setFrame({ width / 2 - 32, -5, 120, 25 });
    m_arrow->setFrame({ width / 2 - 73, -5, 25, 25 });
    m_activityView->setFrame({ width / 2 - 73, -5, 25, 25 });
}

void RefreshFooterView::setState(std::int32_t state)
{
    if (!changeState(state))
        return;
    switch (state) {
    case ReleaseToLoad:
        m_statusLabel->setText(kRelease);
        turnArrow(0, true);
        break;
    case Normal:
        showResting(kPullUp, M_PI);
        break;
    case Loading:
        showLoading(kLoading);
        break;
    case ReachedTheEnd:
        m_statusLabel->setText(kNoMore);
        m_activityView->setHidden(false);
        m_activityView->stopAnimating();
        m_arrow->setHidden(true);
        break;
    default:
        break;
    }
}
