/*
 * Ties a store page's web view to the controller's life cycle and to the navigation bar. Loading
 * the view creates the web view, then the bridge and its handlers, then the progress bar. Each
 * finished load decides from the web history and the page kind whether the back button is shown,
 * and that button runs the dismissal, which walks back through the web history before leaving the
 * page.
 */
#include "storepages/RCBookWebViewBaseViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "storepages/StoreNavigation.h"

bool RCBookWebViewBaseViewController::isPushedPage() const
{
    switch (pageKind()) {
    case PageKind::SearchList:
    case PageKind::DetailFreeList:
    case PageKind::AdWeb:
    case PageKind::BookDetail:
    case PageKind::SignIn:
    case PageKind::LeftSideWeb:
        return true;
    default:
        return false;
    }
}

void RCBookWebViewBaseViewController::viewDidLoad()
{
    BaseBookViewController::viewDidLoad();
    attach(*this);
    auto weak = weakPage(*this);
    m_leftButtonItem = NavigationLook::customNavigationBackButton(*this, "mine_list_back_icon_normal",
        "mine_list_back_icon_press", weakCall(weak, &RCBookWebViewBaseViewController::dismiss), 0, "", 16,
        "#252525", "#9dbae3");
    // Pages that were not pushed have nothing to return to yet; pageDidFinishLoad() puts the kept
    // button back once there is web history.
    if (!isPushedPage())
        navigationItem().setLeftBarButtonItem(nullptr);
    makeWebView();
    registerHandler();
    m_offlineObservation
        = foundation::NotificationCenter::defaultCenter().addObserver(kOffLineDownLoadSuccessNotification,
            weakCall(weak, &RCBookWebViewBaseViewController::offLineDownLoadSuccessWhenPreReader));
    view()->setBackgroundColor(ui::Color::rgb(245, 245, 245));
    reloadSetProgressEstimate();
}

void RCBookWebViewBaseViewController::viewDidLayoutSubviews()
{
    BaseBookViewController::viewDidLayoutSubviews();
    layoutWebView();
}

void RCBookWebViewBaseViewController::viewDidAppear(bool animated)
{
    BaseBookViewController::viewDidAppear(animated);
    showProgressView();
}

void RCBookWebViewBaseViewController::viewWillDisappear(bool animated)
{
    BaseBookViewController::viewWillDisappear(animated);
    hideProgressView();
}

void RCBookWebViewBaseViewController::reloadSetProgressEstimate()
{
    // Calling this again keeps the existing bar instead of stacking a second one.
    if (!progressView())
        makeProgressView();
}

void RCBookWebViewBaseViewController::registerHandler()
{
    // The bridge comes first, because registerStoreHandlers() registers nothing without one.
    makeBridge();
    registerStoreHandlers();
}

void RCBookWebViewBaseViewController::pageDidFinishLoad()
{
    auto webView = bookWebView();
    auto& navigation = StoreNavigation::shared();
    if (webView && webView->canGoBack()) {
        NavigationLook::setLeftBarButtonItem(navigationItem(), m_leftButtonItem);
        if (pageKind() == PageKind::Tab && navigation.sideMenuPan)
            navigation.sideMenuPan(false, true);
    } else {
        // A tab gives the side menu hook the opposite pair of flags from the branch above, so the
        // two states undo each other as the history grows and empties.
        if (pageKind() == PageKind::Tab && navigation.sideMenuPan)
            navigation.sideMenuPan(true, false);
        // A pushed page keeps its button even without web history, since dismiss() can still take
        // it off the stack.
        if (!isPushedPage())
            navigationItem().setLeftBarButtonItem(nullptr);
    }
}

void RCBookWebViewBaseViewController::bookWebViewDidReceiveMainFrameTitle(
    RCBookWebView&, const std::string& title)
{
    NavigationLook::customNavigationTitle(
        *this, this->title().empty() ? title : this->title(), 18, "#EBEBEB");
}

void RCBookWebViewBaseViewController::dismiss()
{
    auto webView = bookWebView();
    // Web history is used up first: three pages deep, two presses go back and the third leaves the
    // controller.
    if (webView && webView->canGoBack()) {
        webView->goBack();
        return;
    }
    auto* navigation = navigationController();
    switch (pageKind()) {
    case PageKind::SearchList:
    case PageKind::DetailFreeList:
    case PageKind::SignIn:
        if (navigation)
            navigation->popViewController(true);
        break;
    case PageKind::AdWeb:
        // The page's parts are released before it leaves, and even when there is no navigation
        // controller to leave through.
        releaseComponent();
        if (navigation)
            navigation->dismissViewController(true, [] {});
        break;
    case PageKind::LeftSideWeb:
        releaseComponent();
        if (navigation)
            navigation->popViewController(true);
        break;
    case PageKind::BookDetail:
        if (navigation)
            navigation->popViewController(false);
        break;
    default:
        // Tabs and other roots cannot be popped, so leaving them means selecting the first tab.
        if (auto* tabs = tabBarController())
            tabs->setSelectedIndex(0);
        break;
    }
}
