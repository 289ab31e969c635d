/*
 * Builds the four tab stacks, shows them under one page and decides between intro and shelf.
 * Construction comes first: make fills the pages, stacks and tab bar, and only then asks for the
 * view, whose loading hooks up the observers and starts either the intro or the shelf's load. A
 * tab's tag is also its index into the pages and stacks, and the popping and reloading code relies
 * on that. After the intro, control returns through dismissBlock to finishIntro.
 */
#include "app/RCBookViewController.h"

#include "app/CommonsImages.h"
#include "app/RootPages.h"
#include "app/SessionRestore.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

namespace {
const ui::Color kTitleNormal = ui::Color::rgb(153, 153, 153);
const ui::Color kTitleSelected = ui::Color::rgb(237, 148, 75);
constexpr const char* kBarBackground = "biaoqian_bg";
} // namespace

// Order matters: each tag equals the row's position and must match the order in which
// applicationStartWithSettings fills m_pages.
const std::vector<RCBookViewController::Tab>& RCBookViewController::tabs()
{
    static const std::vector<Tab> list {
        { 0, "书架", "tab_book_shelf", "tab_book_shelf_selected", "bottom_shelf" },
        { 1, "书城", "tab_book_store", "tab_book_store_selected", "bottom_bookstore" },
        { 2, "分类", "tab_book_category", "tab_book_category_selected", "bottom_class" },
        { 3, "排行", "tab_book_ranking", "tab_book_ranking_selected", "bottom_ranking" },
    };
    return list;
}

// Gives nine names: the background, then the normal and selected picture of each of the four tabs.
std::vector<std::string> RCBookViewController::barPictures()
{
    std::vector<std::string> names { kBarBackground };
    for (const auto& tab : tabs()) {
        names.push_back(tab.image);
        names.push_back(tab.selectedImage);
    }
    return names;
}

RCBookViewController::RCBookViewController() = default;

std::shared_ptr<RCBookViewController> RCBookViewController::make()
{
    // Loading cannot move into the constructor: viewDidLoad calls shared_from_this, which needs an
    // owning shared_ptr, and it uses the tab bar made by applicationStartWithSettings.
    auto page = std::make_shared<RCBookViewController>();
    page->applicationStartWithSettings();
    page->view(); // the intro, or the shelf's first load, starts here
    return page;
}

void RCBookViewController::applicationStartWithSettings()
{
    m_pages = { RootPages::makeBookshelf(), RootPages::makeBookStore(), RootPages::makeBookCategory(),
        RootPages::makeBookRanking() };
    std::vector<std::shared_ptr<ui::ViewController>> navs;
    for (const auto& tab : tabs()) {
        auto nav = DUVOBaseNavCtrl::make(m_pages[std::size_t(tab.tag)]);
        nav->tabBarItem().setTag(tab.tag);
        nav->navigationBar()->setBarTintColor(ui::Color::rgb(255, 0, 0));
        m_navs.push_back(nav);
        navs.push_back(nav);
    }
    // The shelf's bar shows no line and no background of its own: a clear
    // background wins over the red tint the bars get.
    double width = ui::Screen::main().bounds().width();
    m_navs[0]->navigationBar()->setBarTintColor(ui::Color::clear());

    m_tabBarController = std::make_shared<ui::TabBarController>();
    m_tabBarController->setViewControllers(navs);
    m_tabBarController->setSelectedIndex(0);
    for (const auto& tab : tabs()) {
        auto& item = navs[std::size_t(tab.tag)]->tabBarItem();
        item.setImage(ui::Image::named(tab.image));
        item.setSelectedImage(ui::Image::named(tab.selectedImage));
        item.setTitle(tab.title);
    }
    auto bar = m_tabBarController->tabBar();
    bar->setBarTintColor(ui::Color::white(1));
    bar->setBackgroundColor(ui::Color::white(1));
    // Without the picture the bar keeps its white background. With it, index 0 puts it beneath the
    // bar's other views, and switching off interaction keeps it from taking their taps.
    if (auto background = ui::Image::named(kBarBackground)) {
        auto picture = std::make_shared<ui::ImageView>(background);
        picture->setFrame({ 0, 0, width, ui::TabBar::kHeight });
        picture->setContentMode(ui::ContentMode::ScaleToFill);
        picture->setUserInteractionEnabled(false);
        bar->insertSubview(picture, 0);
    }
    bar->setTintColor(kTitleSelected);
    bar->setUnselectedItemTintColor(kTitleNormal);
}

void RCBookViewController::loadView() { setView(std::make_shared<ui::View>(ui::Screen::main().bounds())); }

void RCBookViewController::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    auto self = std::static_pointer_cast<RCBookViewController>(shared_from_this());
    m_tabBarController->setDelegate(std::weak_ptr<ui::TabBarControllerDelegate>(self));
    addChildViewController(m_tabBarController);
    m_tabBarController->view()->setFrame(view()->bounds());
    view()->addSubview(m_tabBarController->view());

    // The observations last as long as this page holds them, so a strong capture would keep both
    // alive for good.
    std::weak_ptr<RCBookViewController> weak = self;
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_observations.push_back(center.addObserver(
        kSelectBookStoreTabNotification, weakCall(weak, &RCBookViewController::selectBookStoreTab)));
    m_observations.push_back(
        center.addObserver(kLoginSuccessNotification, weakCall(weak, &RCBookViewController::loginSuccess)));
    m_observations.push_back(center.addObserver(
        kStatusBarFrameWillChangeNotification, weakCall(weak, &RCBookViewController::keepTabBarInPlace)));
    setIntroView();
    SessionRestore::initializationAppData();
}

void RCBookViewController::viewWillAppear(bool animated)
{
    DUVOBaseVCtrl::viewWillAppear(animated);
    keepTabBarInPlace();
}

// Resets only the origin: a frame of (0, 20, 375, 647) becomes (0, 0, 375, 647). Runs at each
// appearance and each status bar frame notification.
void RCBookViewController::keepTabBarInPlace()
{
    auto tabView = m_tabBarController->view();
    ui::Rect frame = tabView->frame();
    tabView->setFrame({ 0, 0, frame.width(), frame.height() });
}

void RCBookViewController::selectBookStoreTab() { m_tabBarController->setSelectedIndex(1); }

void RCBookViewController::loginSuccess() { reloadAllTabViewController(); }

// The shelf, tag 0, is refused along with out-of-range values, which also guards the two index
// lookups. Two or more controllers on the stack mean something is pushed over the root; it is
// popped without animation and the root page is reloaded, not the page that was on top.
void RCBookViewController::reloadTabViewControllerWithTag(int tag, bool afterLogin)
{
    if (tag < 1 || tag > 3)
        return;
    auto nav = m_navs[std::size_t(tag)];
    if (nav->viewControllers().size() >= 2)
        nav->popToRootViewController(false);
    RootPages::reloadWebView(*m_pages[std::size_t(tag)], afterLogin);
}

void RCBookViewController::reloadAllTabViewController()
{
    // Only after a login.
    for (int tag : { 1 })
        reloadTabViewControllerWithTag(tag, true);
}

void RCBookViewController::loadBookBookData() { RootPages::initBookShelfData(*m_pages[0]); }

bool RCBookViewController::shouldSelectViewController(
    ui::TabBarController& tabBar, ui::ViewController& controller)
{
    // Counted for the tab being asked for, while the reload below uses selectedIndex, which still
    // names the old tab because this is asked before the switch. Going from store to ranking
    // counts bottom_ranking and reloads the store; leaving the shelf reloads nothing.
    int tag = controller.tabBarItem().tag();
    if (tag >= 0 && tag < int(tabs().size()))
        stats::countEvent(tabs()[std::size_t(tag)].event);
    // The tab being left (or tapped again) goes back to its root and reloads.
    reloadTabViewControllerWithTag(int(tabBar.selectedIndex()));
    return true;
}

void RCBookViewController::setIntroView()
{
    // A key that was never written reads as 0, so a first start falls through to the intro.
    if (foundation::UserDefaults::standard().integerForKey(kFirstUseKey) == 1) {
        loadBookBookData();
        return;
    }
    m_tabBarController->view()->setHidden(true);
    ui::Rect screen = ui::Screen::main().bounds();
    auto introl = IntrolView::load({ 0, 0, screen.width(), screen.height() });
    std::vector<ui::IntroPage> pages {
        { CommonsImages::image4AllDevice("introPage01"), nullptr },
        { CommonsImages::image4AllDevice("introPage02"), nullptr },
        { nullptr, introl },
    };
    // The page owns the guide, which holds the intro page and so its block; a strong reference
    // here would close a cycle.
    std::weak_ptr<RCBookViewController> weak
        = std::static_pointer_cast<RCBookViewController>(shared_from_this());
    introl->dismissBlock = weakCall(weak, &RCBookViewController::finishIntro);
    m_introl = introl;
    m_guide = ui::IntroPagesView::make(view()->bounds(), std::move(pages));
    m_guide->setPageControlY(40);
    m_guide->pageControl()->setHidden(false);
    m_guide->pageControl()->setCurrentPageIndicatorTintColor(ui::Color::white(1));
    m_guide->pageControl()->setPageIndicatorTintColor(ui::Color::white(1, 0.5));
    m_guide->showInView(*view(), 0);
}

// Expects 0, 1 or 2 from the intro. A choice of 2 counts start_girl and then start_use; 0 counts
// start_use alone, and is still sent to the service.
void RCBookViewController::finishIntro(unsigned sexType)
{
    if (setSideMenuSwipeEnabled)
        setSideMenuSwipeEnabled(true);
    if (m_guide)
        m_guide->hideWithFadeOutDuration(1);
    if (sexType == IntrolView::kBoy)
        stats::countEvent("start_boy");
    else if (sexType == IntrolView::kGirl)
        stats::countEvent("start_girl");
    stats::countEvent("start_use");
    auto& defaults = foundation::UserDefaults::standard();
    // Stored before the upload and whatever its result, so a failed request does not bring the
    // intro back.
    defaults.setInteger(kFirstUseKey, 1);
    m_tabBarController->view()->setHidden(false);
    // The shelf loads once the choice has reached the service, or failed.
    auto self = std::static_pointer_cast<RCBookViewController>(shared_from_this());
    // Captured strongly: the page has to outlive the request, as the reply starts the shelf's
    // load.
    DUVONetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::uploadGuideChoose(long(sexType)),
        [self](std::shared_ptr<DUVOResponse>) { self->loadBookBookData(); });
}
