/*
 * Shows one block of text with a tappable hot line number, inside a scroll view. viewDidLoad
 * builds the views and the style book, and viewDidLayoutSubviews sizes the label to the current
 * width. A tap on the number runs callHotLine, which asks through an action sheet before the call
 * starts.
 */
#include "accountscreens/QENNoResultViewController.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENHotLine.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "platform/ui/AlertController.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kNoResultSide = 16;
constexpr double kNoResultTop = 20;

} // namespace

void QENNoResultViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    QENNavigationItem::customNavigationTitle(
        navigationItem(), QENRecoverPasswordHomeViewController::kTitle, 17, config.navTitleColor);
    m_scrollView = QENFormLook::scrollView(nullptr);
    view()->addSubview(m_scrollView);
    m_canvasView = std::make_shared<ui::View>();
    m_scrollView->addSubview(m_canvasView);

    // The page owns the label and the label keeps the action, so a strong pointer here would form
    // a cycle and the page would never be freed.
    std::weak_ptr<QENNoResultViewController> weak
        = std::static_pointer_cast<QENNoResultViewController>(shared_from_this());
    m_descriptionLabel = std::make_shared<QENMarkupLabel>();
    m_descriptionLabel->setNumberOfLines(0);
    QENMarkupLabel::StyleBook styles;
    styles["body"] = { ui::Font::systemFont(14), ui::Color::rgb(0x99, 0x99, 0x99), nullptr };
    styles["link"] = { std::nullopt, config.normalColor, nullptr };
    // With no font or colour of its own, the number keeps the body font and takes the link colour,
    // because its style has an action.
    styles["hotLine"]
        = { std::nullopt, std::nullopt, weakCall(weak, &QENNoResultViewController::callHotLine) };
    m_descriptionLabel->setMarkup(
        std::string(kText) + "<hotLine>" + QENHotLine::display() + "</hotLine>\n ", std::move(styles));
    m_canvasView->addSubview(m_descriptionLabel);
}

void QENNoResultViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    const double width = std::max(0.0, bounds.width() - 2 * kNoResultSide);
    // The height depends on the width, so it is measured again on each layout: a 320 wide page
    // leaves 288 for the text after both margins.
    const double height = m_descriptionLabel->sizeThatFits({ width, 1000 }).height;
    m_descriptionLabel->setFrame({ kNoResultSide, kNoResultTop, width, height });
}

void QENNoResultViewController::callHotLine()
{
    auto sheet = ui::AlertController::make("", "", ui::AlertControllerStyle::ActionSheet);
    // Neither entry captures the page, so the sheet does not keep it alive.
    sheet->addAction({ QENHotLine::sheetTitle(), ui::AlertActionStyle::Default, [] { QENHotLine::call(); } });
    sheet->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    presentViewController(sheet, true);
}
