// The side menu in the real GTK window, driven by real mouse clicks
// (xdotool) on an X server of the test's own: opened from the shelf, its
// header and rows, the about page reached through my account and left again
// by the back buttons, and a web row of the book service's menu opened.
// Screenshots of each step are kept for people to look at.
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/SideMenuController.h"
#include "shellui/NavigationLook.h"
#include "sidemenu/DUVOAboutVCtrl.h"
#include "sidemenu/DUVOEditProfile.h"
#include "sidemenu/DUVOIndividualCenterVCtrl.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "storepages/DUVOLeftSideWebVCtrl.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace testsupport;

namespace {

class SideMenuWindowTest : public WindowFixture {
protected:
    std::shared_ptr<DUVOLeftSideVCtrl> menu() const
    {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->sideMenuViewController()->leftMenuViewController());
        return nav ? std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(nav->viewControllers().front()) : nullptr;
    }
    // The back button of the page on show.
    std::shared_ptr<ui::View> backButton() const { return host.findByTag(NavigationLook::kEditButtonTag); }
    // Once the screen shows what `looks` wants (after the slides ended), the
    // shot is kept under `name`; false when it never does.
    bool shoot(const std::string& name, const std::function<bool(GdkPixbuf*)>& looks = nullptr)
    {
        step(1);
        const bool shown = screenShows([&](GdkPixbuf* shot) { return !looks || looks(shot); });
        saveShot(name);
        return shown;
    }
};

TEST_F(SideMenuWindowTest, theMenuOpensFromTheShelfLeadsToTheAboutPageAndBackAndOpensAWebRow)
{
    // The shelf's menu button, at the left of its bar.
    auto shelf = delegate->bookViewController()->bookshelfViewController();
    ASSERT_TRUE(shelf);
    const auto& items = shelf->navigationItem().leftBarButtonItems();
    ASSERT_FALSE(items.empty());
    auto item = items.back();
    ASSERT_TRUE(item && item->customView());
    click(*item->customView());
    ASSERT_TRUE(until([&] { return delegate->sideMenuViewController()->isMenuVisible(); }));
    auto left = menu();
    ASSERT_TRUE(left);
    // The service's menu replaces the built-in rows; its web row comes last.
    ASSERT_TRUE(until([&] { return host.findByText("新人礼包") != nullptr; }));
    EXPECT_FALSE(left->nameLabel()->text().empty());
    EXPECT_NE(left->coinLabel()->text().find("阅读币"), std::string::npos);
    EXPECT_TRUE(host.findByText("阅读记录"));
    shoot("sidemenu_window_menu.png");

    // My account, then the about page, then back twice to the open menu.
    auto mine = host.findByText("我的");
    ASSERT_TRUE(mine);
    click(*mine);
    ASSERT_TRUE(
        until([&] { return std::dynamic_pointer_cast<DUVOIndividualCenterVCtrl>(topOfRoot()) != nullptr; }));
    auto aboutRow = host.findByText("关于墨川");
    ASSERT_TRUE(aboutRow);
    click(*aboutRow);
    ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<DUVOAboutVCtrl>(topOfRoot()) != nullptr; }));
    shoot("sidemenu_window_about.png");
    for (int page = 0; page < 2; ++page) {
        auto back = backButton();
        ASSERT_TRUE(back) << "page " << page;
        const auto before = topOfRoot();
        click(*back);
        ASSERT_TRUE(until([&] { return topOfRoot() != before; }));
    }
    EXPECT_EQ(delegate->rootNavigationController()->viewControllers().size(), 1u);
    ASSERT_TRUE(delegate->sideMenuViewController()->isMenuVisible());

    // The web row: the book service's own page, loaded and drawn.
    auto webRow = host.findByText("新人礼包");
    ASSERT_TRUE(webRow);
    click(*webRow);
    ASSERT_TRUE(
        until([&] { return std::dynamic_pointer_cast<DUVOLeftSideWebVCtrl>(topOfRoot()) != nullptr; }));
    auto web = std::dynamic_pointer_cast<DUVOLeftSideWebVCtrl>(topOfRoot());
    // The engine loads and draws in real time.
    ASSERT_TRUE(waitFor(
        [&] {
            return web->progress() >= 1 && web->bookWebView() && !web->bookWebView()->isLoading()
                && web->bookWebView()->hasDrawnContent();
        },
        "the side menu's web page's content drawn"));
    EXPECT_EQ(web->title(), "新人礼包");
    // The page's orange banner under the bar.
    EXPECT_TRUE(shoot("sidemenu_window_web_row.png", [](GdkPixbuf* shot) {
        auto [r, g, b] = pixel(shot, 187, 120);
        return r > 200 && g < 200 && b < 150;
    })) << "the web row's page is not drawn";
}

// The open desktop file chooser of the photo picker, if any.
GtkWidget* openFileChooser()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    g_list_free(windows);
    return found;
}

// The profile's avatar in the GTK window: "拍照" says this desktop has no
// camera; "从相册获取" opens the desktop's file chooser, for images only;
// a file chosen there becomes the avatar, a cancel changes nothing. The
// chooser's own buttons are answered through the toolkit (there is no
// window manager here to give it the keyboard).
TEST_F(SideMenuWindowTest, theProfilesPhotoComesFromTheDesktopsFileChooserAndThereIsNoCamera)
{
    ShownMessages shown;
    auto told = [&](const std::string& text) {
        return std::find(shown.texts().begin(), shown.texts().end(), text) != shown.texts().end();
    };
    auto profile = std::make_shared<DUVOEditProfile>();
    delegate->rootNavigationController()->pushViewController(profile, false);
    ASSERT_TRUE(until([&] { return topOfRoot() == profile && host.findByText("头像"); }));
    auto choose = [&](const std::string& action) {
        click(*host.findByText("头像"));
        ASSERT_TRUE(until([&] { return host.findByText(action) != nullptr; }));
        click(*host.findByText(action));
    };

    choose("拍照");
    ASSERT_TRUE(until([&] { return told(DUVOEditProfile::kNoCamera); }));
    EXPECT_FALSE(openFileChooser());
    step(2.5); // the toast goes

    const auto photo = home() / "photo.png";
    ASSERT_TRUE(ui::Image::filled(ui::Color::rgb(30, 160, 90), { 640, 480 })->writePng(photo));
    choose("从相册获取");
    GtkWidget* chooser = nullptr;
    ASSERT_TRUE(until([&] { return (chooser = openFileChooser()) != nullptr; }));
    GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    ASSERT_TRUE(filter);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "图片 (PNG, JPEG)");
    ASSERT_TRUE(gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), photo.c_str()));
    ASSERT_TRUE(until([&] {
        auto chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        const bool ready = chosen && photo == chosen;
        g_free(chosen);
        return ready;
    }));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(until([&] { return profile->headImage() != nullptr; }));
    EXPECT_EQ(profile->headImage()->size().width, DUVOEditProfile::kAvatarSide);
    EXPECT_FALSE(openFileChooser());
    const auto picked = profile->headImage();
    // No account service runs here: the upload fails, its indicator goes, the photo stays.
    ASSERT_TRUE(until([&] { return ui::ProgressHUD::allOn(*profile->view()).empty(); }));
    EXPECT_TRUE(shoot("sidemenu_window_profile_photo.png"));

    choose("从相册获取");
    ASSERT_TRUE(until([&] { return (chooser = openFileChooser()) != nullptr; }));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(until([&] { return openFileChooser() == nullptr; }));
    EXPECT_EQ(profile->headImage(), picked) << "a cancel changes nothing";
}

} // namespace
