// RCBookViewController is the root's content: a page holding the four-tab bar
// (shelf, store, category, ranking), each tab a navigation stack. On the
// first use it covers the tabs with a three-page intro whose last page asks
// for boy or girl books; the choice goes to the book service and only then
// does the shelf load. Leaving (or tapping again) a store, category or
// ranking tab takes it back to its root page and reloads it; a login reloads
// the store tab.
#pragma once

#include "app/IntrolView.h"
#include "platform/foundation/Observation.h"
#include "platform/ui/IntroPagesView.h"
#include "platform/ui/TabBarController.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <functional>
#include <memory>
#include <vector>

class RCBookViewController : public DUVOBaseVCtrl, public ui::TabBarControllerDelegate {
public:
    static constexpr const char* kFirstUseKey = "isFirstUseFolivoForUserDefault220";
    static constexpr const char* kSelectBookStoreTabNotification = "selectBookStoreTab";
    static constexpr const char* kLoginSuccessNotification = "kLoginSuccessNotification";
    static constexpr const char* kStatusBarFrameWillChangeNotification
        = "UIApplicationWillChangeStatusBarFrameNotification";

    struct Tab {
        int tag;
        const char* title;
        const char* image;
        const char* selectedImage;
        const char* event;
    };
    static const std::vector<Tab>& tabs();
    // The tab bar's pictures (its background, each tab's two images).
    static std::vector<std::string> barPictures();

    // Made and loaded at once (its view, and with it the intro or the shelf's first load).
    static std::shared_ptr<RCBookViewController> make();

    std::shared_ptr<ui::TabBarController> tabBarController() const { return m_tabBarController; }
    std::shared_ptr<ui::ViewController> bookshelfViewController() const { return m_pages[0]; }
    std::shared_ptr<ui::ViewController> bookStoreViewController() const { return m_pages[1]; }
    std::shared_ptr<ui::ViewController> bookCategoryViewController() const { return m_pages[2]; }
    std::shared_ptr<ui::ViewController> bookRankingVCtrl() const { return m_pages[3]; }
    std::shared_ptr<DUVOBaseNavCtrl> navigationControllerOfTab(int tag) const { return m_navs.at(tag); }
    std::shared_ptr<ui::IntroPagesView> guidViewOwn() const { return m_guide; }
    std::shared_ptr<IntrolView> introlView() const { return m_introl.lock(); }

    // The side menu's swipe, switched on again when the intro is finished.
    std::function<void(bool enabled)> setSideMenuSwipeEnabled;

    void selectBookStoreTab();
    void loginSuccess();
    void reloadTabViewControllerWithTag(int tag, bool afterLogin = false);
    void reloadAllTabViewController();
    void loadBookBookData();
    void setIntroView();

    bool shouldSelectViewController(ui::TabBarController&, ui::ViewController& controller) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    RCBookViewController();

private:
    void applicationStartWithSettings();
    void finishIntro(unsigned sexType);
    void keepTabBarInPlace();

    std::shared_ptr<ui::TabBarController> m_tabBarController;
    std::vector<std::shared_ptr<ui::ViewController>> m_pages;
    std::vector<std::shared_ptr<DUVOBaseNavCtrl>> m_navs;
    std::shared_ptr<ui::IntroPagesView> m_guide;
    std::weak_ptr<IntrolView> m_introl;
    std::vector<foundation::Observation> m_observations;
};
