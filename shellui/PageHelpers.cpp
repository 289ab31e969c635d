/*
 * Puts a loading indicator and a tip label into a page's view and finds the page now in front.
 * Views are remembered outside the page, in one static map keyed by the page's address, and the
 * show, hide and accessor functions reach them through entry(). The hide functions do nothing for
 * a page that has none yet. The search for the front page uses no stored state and walks down from
 * the key window's root controller.
 */
#include "shellui/PageHelpers.h"

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

#include <map>

namespace {

// What the helpers keep per page, for as long as the page lives.
struct Kept {
    // Weak, so the map does not keep a page alive; its expiry marks the entry as stale.
    std::weak_ptr<ui::ViewController> page;
    std::shared_ptr<ui::Label> tips;
    std::shared_ptr<ui::ActivityIndicator> loading;
};

std::map<const ui::ViewController*, Kept>& kept()
{
    static std::map<const ui::ViewController*, Kept> entries;
    return entries;
}

// Finds or makes the page's entry. Stale entries are dropped on each call, which also releases the
// map's hold on their views. A fresh entry has an empty weak pointer, so it counts as expired and
// is filled in below. A page that no shared_ptr owns stays expired, so its entry is lost at the
// next call.
Kept& entry(const ui::ViewController& page)
{
    auto& all = kept();
    std::erase_if(all, [](auto& e) { return e.second.page.expired(); });
    auto& e = all[&page];
    if (e.page.expired()) // a new page at a freed page's address starts empty
        e = { const_cast<ui::ViewController&>(page).weak_from_this(), nullptr, nullptr };
    return e;
}

// On a screen 568 points high this gives 284 - 64 = 220.
double middleTop() { return ui::Screen::main().bounds().height() / 2 - 64; }

} // namespace

void PageHelpers::showNetworkLoading(ui::ViewController& page)
{
    auto indicator = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    // Because of this, hideNetworkLoading only has to stop the indicator for it to disappear.
    indicator->setHidesWhenStopped(true);
    setKActivityIndicatorView(page, indicator);
    auto view = page.view();
    view->addSubview(indicator);
    double height = indicator->sizeThatFits({ 0, 0 }).height;
    indicator->setFrame({ 0, middleTop(), view->bounds().width(), height });
    indicator->startAnimating();
}

void PageHelpers::hideNetworkLoading(ui::ViewController& page)
{
    if (auto indicator = kActivityIndicatorView(page))
        indicator->stopAnimating();
}

// The label is made on the first call and reused afterwards. `type` counts only on that first
// call; later calls change the text and show the label again where it is.
void PageHelpers::showTipsLableWithTitle(ui::ViewController& page, const std::string& title, unsigned type)
{
    auto label = kTipsLable(page);
    if (!label) {
        label = std::make_shared<ui::Label>();
        label->setFont(ui::Font::systemFont(14));
        label->setTextColor(ui::Color::gray());
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setHidden(true);
        auto view = page.view();
        view->addSubview(label);
        setKTipsLable(page, label);
        double width = view->bounds().width();
        if (type == 0)
            label->setFrame({ 0, 20, width, 21 });
        else if (type == 1)
            label->setFrame({ 0, middleTop(), width, 21 });
    }
    label->setText(title);
    label->setHidden(false);
}

void PageHelpers::hideTipsLable(ui::ViewController& page)
{
    if (auto label = kTipsLable(page))
        label->setHidden(true);
}

std::shared_ptr<ui::Label> PageHelpers::kTipsLable(const ui::ViewController& page)
{
    return entry(page).tips;
}

void PageHelpers::setKTipsLable(ui::ViewController& page, std::shared_ptr<ui::Label> label)
{
    entry(page).tips = std::move(label);
}

std::shared_ptr<ui::ActivityIndicator> PageHelpers::kActivityIndicatorView(const ui::ViewController& page)
{
    return entry(page).loading;
}

void PageHelpers::setKActivityIndicatorView(
    ui::ViewController& page, std::shared_ptr<ui::ActivityIndicator> view)
{
    entry(page).loading = std::move(view);
}

std::shared_ptr<ui::ViewController> PageHelpers::currentViewController()
{
    auto window = ui::Application::shared().keyWindow();
    return window ? findBestViewController(window->rootViewController()) : nullptr;
}

// Goes down one level per call until a controller has nothing further in front. With a tab bar
// whose selected tab is a stack, it goes tabs, stack, top page. A presented page is checked first
// because it covers whatever the stack or tabs show. An empty stack or tab bar is itself the
// answer, and null gives null.
std::shared_ptr<ui::ViewController> PageHelpers::findBestViewController(
    std::shared_ptr<ui::ViewController> controller)
{
    if (!controller)
        return nullptr;
    if (auto presented = controller->presentedViewController())
        return findBestViewController(presented);
    if (auto* nav = dynamic_cast<ui::NavigationController*>(controller.get());
        nav && !nav->viewControllers().empty())
        return findBestViewController(nav->topViewController());
    if (auto* tabs = dynamic_cast<ui::TabBarController*>(controller.get());
        tabs && !tabs->viewControllers().empty())
        return findBestViewController(tabs->selectedViewController());
    return controller;
}
