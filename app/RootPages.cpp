/*
 * Joins the root to the feature folders by filling their link tables with functions, so a page can
 * be opened from a folder that knows only its table. connect takes a function that finds the side
 * menu, and the hooks that need the menu call it when they run, because the container may not hold
 * it yet; until then they do nothing or answer with a default. The rest are mostly makers that
 * return pages as plain view controllers and forwarders that cast them back, ignoring a page of
 * another type.
 */
#include "app/RootPages.h"

#include "account/session/AccountScreenLinks.h"

#include "account/session/AccountSession.h"
#include "app/AccountPages.h"
#include "app/DUVOPushManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "purchases/DUVOVipPowerVCtrl.h"
#include "purchases/PurchaseEntries.h"
#include "purchases/PurchaseSheetFactory.h"
#include "purchases/RechargeLinks.h"
#include "purchases/RechargeSidePages.h"
#include "purchases/RecordPages.h"
#include "purchases/RewardEntries.h"
#include "purchases/RewardLinks.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOFolivo.h"
#include "reader/ReadingDownloadManager.h"
#include "readinghistory/RecentReadManager.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shelf/DUVOCloudBookManagerViewController.h"
#include "shelf/DUVORecentReadVCtrl.h"
#include "shelf/ShelfLinks.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "sidemenu/SideMenuLinks.h"
#include "storepages/DUVOLeftSideWebVCtrl.h"
#include "storepages/HotWordsFileter.h"
#include "storepages/StoreNavigation.h"
#include "storepages/StorePages.h"
#include "wifitransfer/DUVOWifiTransferVCtrl.h"

namespace {

// The navigation stack of the root's selected tab, where pages of the side menu are pushed.
std::shared_ptr<ui::NavigationController> rootNavigation(const std::shared_ptr<ui::SideMenuController>& menu)
{
    // A tab bar as content is replaced by its selected stack; a navigation controller set as
    // content directly is used as it is. With no menu, or content of another kind, the casts give
    // null and the caller pushes nothing.
    auto content = menu ? menu->contentViewController() : nullptr;
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(content))
        content = tabs->selectedViewController();
    return std::dynamic_pointer_cast<ui::NavigationController>(content);
}

// A store page's phone binding: the screen, the page its delegate, in a
// navigation of its own over whatever shows on the root.
std::shared_ptr<ui::ViewController> presentStoreBinding(
    ui::ViewController& page, std::weak_ptr<QENUserCenterProtocol> delegate)
{
    // Null tells the caller that nothing was shown, for instance because no maker is filled in,
    // the page is not in a window, or the window has no root to present from. On success the
    // screen itself comes back, not the navigation wrapped around it.
    auto& make = AccountScreenLinks::shared().bindPhone;
    auto* window = page.view()->window();
    if (!make || !window || !window->rootViewController())
        return nullptr;
    auto screen = make(std::move(delegate));
    if (!screen)
        return nullptr;
    PageHelpers::findBestViewController(window->rootViewController())
        ->presentViewController(ui::NavigationController::make(screen), true);
    return screen;
}

} // namespace

void RootPages::connect(std::function<std::shared_ptr<ui::SideMenuController>()> sideMenu)
{
    ReadingDownloadManager::shareReaderContentManager();
    PurchaseSheetFactory::install();
    PurchaseEntries::install();

    // Sets both flags together. The book hook below passes fromEdge false either way: an open book
    // gives (false, false), a closed one (true, false).
    auto setPan = [sideMenu](bool enabled, bool fromEdge) {
        if (auto menu = sideMenu()) {
            menu->panGestureEnabled = enabled;
            menu->panFromEdge = fromEdge;
        }
    };
    DUVOFolivo::setPushReadingHook(
        [](bool reading) { DUVOPushManager::sharedManager().setIsReading(reading); });
    DUVOFolivo::setSideMenuHook([setPan](bool bookOpen) { setPan(!bookOpen, false); });

    // The side menu, once the container holds it.
    auto leftMenu = [sideMenu]() -> std::shared_ptr<DUVOLeftSideVCtrl> {
        // Takes the bottom of the stack, so the menu is found even with pages pushed over it. The
        // empty check comes first because front() on an empty vector is undefined.
        auto menu = sideMenu();
        auto nav = menu ? std::dynamic_pointer_cast<ui::NavigationController>(menu->leftMenuViewController())
                        : nullptr;
        if (!nav || nav->viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(nav->viewControllers().front());
    };
    connectSideMenu();

    auto& shelf = ShelfLinks::shared();
    // Answers false while there is no side menu to ask.
    shelf.isAnyReminder = [leftMenu] {
        auto menu = leftMenu();
        return menu && menu->isAnyReminder();
    };
    shelf.presentLeftMenu = [sideMenu] {
        if (auto menu = sideMenu())
            menu->presentLeftMenuViewController();
    };
    shelf.setSideMenuPan = setPan;
    shelf.makeDetailPage = [](long urlId) -> std::shared_ptr<ui::ViewController> {
        auto page = std::make_shared<DUVODetailFreeListVCtrl>();
        // urlId is narrowed to 32 bits here, so ids must not exceed 2147483647.
        page->setDetailID(static_cast<std::int32_t>(urlId));
        return page;
    };
    auto& store = StoreNavigation::shared();
    store.sideMenuPan = setPan;
    store.bindPhone = presentStoreBinding;
    // navigationController is null for a page outside a stack; the call then does nothing.
    store.pushVIPPage = [](ui::ViewController& page) {
        if (auto* navigation = page.navigationController())
            PurchaseEntries::pushVIPPage(*navigation);
    };
    // Pushes onto the stack of the tab selected at the time of the call, whichever page asked.
    store.openRecharge = [sideMenu] {
        if (auto navigation = rootNavigation(sideMenu()))
            PurchaseEntries::pushRechargePage(*navigation);
    };
    store.openNoviceAward = [leftMenu] {
        if (auto menu = leftMenu())
            menu->gotoNoviceAward(true);
    };
    store.openRechargeRecord = [leftMenu] {
        if (auto menu = leftMenu())
            menu->rechargeRecord();
    };
    RechargeLinks::shared().openLeftMenu = [sideMenu] {
        if (auto menu = sideMenu())
            menu->presentLeftMenuViewController();
    };
    auto& rewards = RewardLinks::shared();
    // Login, profile editing and recharge run as actions of the menu page, so without it they are
    // dropped.
    rewards.login = [leftMenu] {
        if (auto menu = leftMenu())
            menu->loginAction(false);
    };
    rewards.editProfile = [leftMenu] {
        if (auto menu = leftMenu())
            menu->editProfile();
    };
    rewards.showTab = [sideMenu](int tab) {
        auto menu = sideMenu();
        if (!menu)
            return;
        // The menu is put away even when the content is no tab bar; then no tab is selected.
        menu->hideMenuViewController();
        if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(menu->contentViewController()))
            tabs->setSelectedIndex(tab);
    };
    rewards.recharge = [leftMenu] {
        if (auto menu = leftMenu())
            menu->rechargeAction(false);
    };

    AccountSession::hooks().refreshHotWordsEveryDay = [] { HotWordsFileter().refreshHotWordsEveryDay(); };
    AccountPages::connect();
}

std::shared_ptr<ui::ViewController> RootPages::makeBookshelf()
{
    return std::make_shared<DUVOBookshelfViewController>();
}

std::shared_ptr<ui::ViewController> RootPages::makeBookStore()
{
    return std::make_shared<RCBookStoreViewController>();
}

std::shared_ptr<ui::ViewController> RootPages::makeBookCategory()
{
    return std::make_shared<RCBookCategoryViewController>();
}

std::shared_ptr<ui::ViewController> RootPages::makeBookRanking()
{
    return std::make_shared<DUVOBookRankingVCtrl>();
}

// Takes the base type, so the caller need not know the shelf's class; a page of another class is
// left alone.
void RootPages::initBookShelfData(ui::ViewController& shelf)
{
    if (auto* bookshelf = dynamic_cast<DUVOBookshelfViewController*>(&shelf))
        bookshelf->initBookShelfData();
}

void RootPages::reloadWebView(ui::ViewController& page, bool afterLogin)
{
    // Only pages derived from RCBookTabWebViewController reload, so the store, category and
    // ranking pages must keep that base for the tab switching to refresh them. afterLogin picks
    // between the page's two reload methods.
    auto* tab = dynamic_cast<RCBookTabWebViewController*>(&page);
    if (tab && afterLogin)
        tab->reloadWebViewAfterLogin();
    else if (tab)
        tab->reloadWebView();
}

void RootPages::connectSideMenu()
{
    // The pages the side menu opens in other folders. A link left empty makes
    // the menu say that its page is not open yet, so every one is filled here.
    auto& links = SideMenuLinks::shared();
    links.makeCloudShelf = [] { return std::make_shared<DUVOCloudBookManagerViewController>(); };
    links.makeWifiTransfer = [] { return std::make_shared<DUVOWifiTransferVCtrl>(); };
    links.makeRecentRead = [] { return std::make_shared<DUVORecentReadVCtrl>(); };
    // The title and link go in before the page is returned, so the menu receives it ready to push.
    links.makeWebPage = [](const std::string& title, const std::string& link) {
        auto page = std::make_shared<DUVOLeftSideWebVCtrl>();
        page->setTitle(title);
        page->setLink(link);
        return page;
    };
    links.makeRecharge = [] { return PurchaseEntries::makeRechargePage(); };
    links.makeRechargeSuccess = RewardEntries::makeRechargeSuccessPage;
    links.makeRechargeRecord = [] { return std::make_shared<MineRechargeRecordVCtrl>(); };
    links.makeBuyRecord = [] { return std::make_shared<DUVOBuyRecordVCtrl>(); };
    links.makeVipPower = [] { return std::make_shared<DUVOVipPowerVCtrl>(); };
    links.makeFreeList = [] { return std::make_shared<DUVOFreeListVCtrl>(); };
    links.makeAutoBuy = RewardEntries::makeAutoBuyPage;
    links.makeSignIn = RewardEntries::makeSignInPage;
    links.makeNoviceAward = RewardEntries::makeNoviceAwardPage;
    links.makeBindingPhoneReward = RewardEntries::makeBindingPhonePage;
    links.restorePurchases = RewardEntries::restorePurchases;
    // The account module fills its makers in at start; asked for when opened.
    auto accountScreen = [](AccountScreenLinks::Maker AccountScreenLinks::*maker) {
        // Captures the member pointer, not the function it names, and reads the table at each
        // call. Copying the maker here would keep it empty if the account module fills it later.
        // For example, makeBondPhone looks up bindPhone when opened and gives null while that is
        // unset.
        return [maker](std::weak_ptr<QENUserCenterProtocol> delegate) -> std::shared_ptr<ui::ViewController> {
            const auto& make = AccountScreenLinks::shared().*maker;
            return make ? make(std::move(delegate)) : nullptr;
        };
    };
    links.makeBondPhone = accountScreen(&AccountScreenLinks::bindPhone);
    links.makeBondedPhone = accountScreen(&AccountScreenLinks::phoneBinding);
    links.makeEditPassword = accountScreen(&AccountScreenLinks::passwordChange);
}

// connect finds this page by looking at the bottom of the menu's navigation stack, so the
// container must wrap it in a navigation controller as its root.
std::shared_ptr<ui::ViewController> RootPages::makeLeftSideMenu()
{
    return std::make_shared<DUVOLeftSideVCtrl>();
}

void RootPages::gotoFeedbackAction(ui::ViewController& leftMenu)
{
    if (auto* menu = dynamic_cast<DUVOLeftSideVCtrl*>(&leftMenu))
        menu->gotoFeedbackAction();
}

std::shared_ptr<ui::ViewController> RootPages::makeAdWebPage() { return std::make_shared<DUVOAdWebVCtrl>(); }

void RootPages::loadWebView(ui::ViewController& page, const std::string& link, bool withBridge)
{
    // The page's bridge answers only the book service's own origins, which is
    // the same rule `withBridge` carries.
    (void)withBridge;
    if (auto* ad = dynamic_cast<DUVOAdWebVCtrl*>(&page))
        ad->loadWebView(link);
}

// Not the maker behind the side menu's link, which is makeRechargePage of the same class.
std::shared_ptr<ui::ViewController> RootPages::makeRechargePage()
{
    return PurchaseEntries::makePushRechargePage();
}

bool RootPages::isRechargePage(const ui::ViewController& page)
{
    return PurchaseEntries::isRechargePage(page);
}

std::shared_ptr<ui::ViewController> RootPages::makeNoviceAwardPage()
{
    return RewardEntries::makeNoviceAwardPage();
}

void RootPages::syncRecentReadRecord() { RecentReadManager::syncRecentReadRecord(); }

// With no current book name the result is an empty string, so callers need not deal with an
// optional.
std::string RootPages::currentBookName()
{
    return ChapterManager::shareChapterManager().currentBookName().value_or("");
}

std::string RootPages::currentChapterName()
{
    return ChapterManager::shareChapterManager().currentChapterName().value_or("");
}
