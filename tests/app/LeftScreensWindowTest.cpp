// Screens left while what they started still runs, in the real GTK window at
// scale 1 and 2, by real clicks and drags: a book read from a page the side
// menu opened and left by the back buttons, and the SMS-code login swiped
// away while its reply is held at the account stand-in. Afterwards the app is
// whole: no empty bar at the top, no indicator, the tab bar in place and
// answering clicks.
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENMessageVerifyViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/SideMenuController.h"
#include "reader/DUVOFolivo.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/controls/MenuTopView.h"
#include "shelf/BookShelfView.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shellui/LoadingIndicator.h"
#include "sidemenu/AccountList.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "storepages/DUVOLeftSideWebVCtrl.h"
#include "storepages/StorePages.h"
#include "tests/app/AccountWindowFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr const char* kPhone = "13700137011";
// A known number logs in, a new one is registered on the spot.
constexpr const char* kLoginPaths[] = { "/clientapi/phone/login", "/clientapi/phone/quickReg" };

class LeftScreensWindowTest : public AccountWindowFixture<ScaledWindowFixture> {
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The reader's first-use guide would take the first tap.
        foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
        // The shelf as a fresh start shows it, bars and all.
        ASSERT_TRUE(until([&] { return topOfRoot() == delegate->sideMenuViewController(); }));
        waitForRepaints();
        shelfAtStart = grab();
        gridAtStart = describeGrid();
    }
    void TearDown() override
    {
        if (shelfAtStart)
            g_object_unref(shelfAtStart);
        AccountWindowFixture::TearDown();
    }

    // Where the shelf's grid and its content are, for a failure to name.
    std::string describeGrid() const
    {
        auto shelf
            = std::dynamic_pointer_cast<DUVOBookshelfViewController>(tabStack(0)->viewControllers().front());
        if (!shelf)
            return "no shelf";
        auto grid = shelf->shelfView()->collectionView();
        const ui::Rect frame = grid->convertRectTo(grid->bounds(), nullptr);
        return "grid at y " + std::to_string(frame.y()) + ", height " + std::to_string(frame.height())
            + ", content offset " + std::to_string(grid->contentOffset().y);
    }

    // Where a page's element is, in the window's points, brought into view first.
    ui::Point elementCenter(
        const std::shared_ptr<RCBookWebViewBaseViewController>& page, const std::string& css)
    {
        const foundation::Value at = foundation::Value::parse(evaluate(page->bookWebView(),
            "(function(){var e=document.querySelector('" + css
                + "');e.scrollIntoView({block:'center'});var r=e.getBoundingClientRect();"
                  "return {x:r.left+r.width/2,y:r.top+r.height/2};})()"));
        EXPECT_TRUE(at.is_object()) << css << ": " << at.dump();
        if (!at.is_object())
            return { -1, -1 };
        return page->bookWebView()->convertPointTo({ at["x"].get<double>(), at["y"].get<double>() }, nullptr);
    }
    template <class Page> std::shared_ptr<Page> topOfRootLoaded()
    {
        std::shared_ptr<Page> page;
        until([&] {
            page = std::dynamic_pointer_cast<Page>(topOfRoot());
            return page && loaded(page);
        });
        return page;
    }

    // The shelf is on screen as at the start: the root stack's bar hidden, no
    // indicator, and the window's top bar and tab bar drawn where they were
    // (an empty bar over the container moves everything 64 points down and
    // the tab bar off the bottom); then the tab bar takes a click.
    void expectTheShelfWhole(const std::string& shot)
    {
        EXPECT_TRUE(delegate->rootNavigationController()->isNavigationBarHidden())
            << "an empty bar over the shelf";
        EXPECT_FALSE(host.findByText(LoadingIndicator::kLoadingText)) << "an indicator is left";
        auto bar = tabs()->tabBar();
        const ui::Rect frame = bar->convertRectTo(bar->bounds(), nullptr);
        EXPECT_NEAR(frame.maxY(), 667, 0.5) << "the tab bar is not at the window's bottom";
        std::vector<ui::Point> probes;
        for (double y : { 10.0, 40.0, 60.0, 70.0, 100.0, 625.0, 642.0, 660.0 })
            for (double x : { 12.0, 187.0, 363.0 })
                probes.push_back({ x, y });
        const bool same = screenShows([&](GdkPixbuf* now) {
            for (auto p : probes)
                if (!near(colourAt(now, p), colourAt(shelfAtStart, p), 6))
                    return false;
            return true;
        });
        saveShot(shot + "_at_" + std::to_string(GetParam()) + "x.png");
        if (!same) {
            std::swap(last, shelfAtStart);
            saveShot(shot + "_start_at_" + std::to_string(GetParam()) + "x.png");
            const std::string before = describeAt(probes);
            std::swap(last, shelfAtStart);
            ADD_FAILURE() << "the window's bars moved; at the start (" << gridAtStart << "):\n"
                          << before << "now (" << describeGrid() << "):\n"
                          << describeAt(probes);
        }
        clickTab(2);
        EXPECT_TRUE(waitForTab(2)) << "the tab bar takes no click";
    }

    GdkPixbuf* shelfAtStart = nullptr;
    std::string gridAtStart;
};

// Side menu, 新人礼包, a book's page, 阅读, a tap on the page, then the
// reader's back, and back twice: the root stack once kept the reader's
// shown bar over the container, empty, for good.
TEST_P(LeftScreensWindowTest, aBookReadFromAMenuPageAndLeftByTheBackButtonsLeavesTheShelfWhole)
{
    openSideMenu();
    ASSERT_TRUE(until([&] { return host.findByText("新人礼包") != nullptr; }));
    click(*host.findByText("新人礼包"));
    auto activity = topOfRootLoaded<DUVOLeftSideWebVCtrl>();
    ASSERT_TRUE(activity);

    click(elementCenter(activity, "a.book-row"));
    auto detail = topOfRootLoaded<DUVOBookDetailVCtrl>();
    ASSERT_TRUE(detail) << "no book page";
    click(elementCenter(detail, "#read"));
    std::shared_ptr<DUVOFolivo> reader;
    ASSERT_TRUE(until([&] {
        reader = std::dynamic_pointer_cast<DUVOFolivo>(topOfRoot());
        auto page = reader ? reader->currentReaderPage() : nullptr;
        return page && !page->textContent().empty() && page->activityView()->isHidden();
    })) << "the book's first page is not shown";
    click({ 187, 333 });
    ASSERT_TRUE(until([&] { return reader->showMenuState(); }));

    click(*reader->topView()->backContrl());
    // A book not on the shelf: the reader may offer to add it first.
    std::shared_ptr<ui::AlertController> ask;
    ASSERT_TRUE(until([&] { return (ask = top<ui::AlertController>()) || topOfRoot() == detail; }));
    if (ask)
        click(*alertButton(*ask->view(), "不添加"));
    ASSERT_TRUE(until([&] { return topOfRoot() == detail; }));
    reader.reset();
    for (auto below :
        std::vector<std::shared_ptr<ui::ViewController>> { activity, delegate->sideMenuViewController() }) {
        auto back = backButton(topOfRoot());
        ASSERT_TRUE(back);
        click(*back);
        ASSERT_TRUE(until([&] { return topOfRoot() == below; }));
    }
    closeSideMenu();
    expectTheShelfWhole("menu_road_shelf");
}

// The SMS-code login sends its code and is swiped away from the left edge
// while the login reply is held: the indicator it put over the stack once
// stayed there, taking every click.
TEST_P(LeftScreensWindowTest, theSmsCodeLoginSwipedAwayWhileItsReplyIsHeldLeavesNoIndicatorOverThePageBelow)
{
    openSideMenu();
    auto menu
        = std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->sideMenuViewController()->leftMenuViewController())
                                                           ->viewControllers()
                                                           .front());
    ASSERT_TRUE(menu);
    click(*menu->loginBtn());
    std::shared_ptr<QENLoginViewController> login;
    ASSERT_TRUE(until([&] { return (login = top<QENLoginViewController>()) != nullptr; }));
    click(*login->messageLoginButton());
    std::shared_ptr<QENMessageVerifyViewController> phone;
    ASSERT_TRUE(until([&] { return (phone = top<QENMessageVerifyViewController>()) != nullptr; }));
    auto code = sendCodeHeld(*phone, kPhone, { kLoginPaths[0], kLoginPaths[1] });
    ASSERT_TRUE(code);
    step(0.5);
    ASSERT_TRUE(host.findByText(LoadingIndicator::kLoadingText)) << "the login shows no indicator";
    auto stack = loginStack();
    ASSERT_TRUE(stack && stack->topViewController() == code);
    std::weak_ptr<QENCheckIdentifyingCodeViewController> gone = code;
    code.reset();

    // The indicator covers the bar's back button: the page is left by the swipe.
    drag({ 2, 300 }, { 320, 300 });
    ASSERT_TRUE(until([&] { return stack->topViewController() == phone; }));
    // The indicator fades out as its page goes.
    EXPECT_TRUE(until([&] { return !host.findByText(LoadingIndicator::kLoadingText); }))
        << "the indicator stayed";
    // The page below takes a click: its button asks for a code again.
    click(*phone->finishButton()->button());
    ASSERT_TRUE(until([&] { return stack->topViewController() != phone; })) << "the click did not arrive";
    // That page swiped away too, the phone page's back button closes the
    // presented login stack as a whole.
    drag({ 2, 300 }, { 320, 300 });
    ASSERT_TRUE(until([&] { return stack->topViewController() == phone; }));
    auto back = backButton(phone);
    ASSERT_TRUE(back);
    click(*back);
    ASSERT_TRUE(until([&] { return !loginStack(); })) << "the back button left the login open";

    // The login the service made still lands: the account is logged in.
    for (auto path : kLoginPaths)
        account().holdReplies(path, false);
    ASSERT_TRUE(waitFor([&] { return account().heldReplies() == 0; }, kGuardSeconds));
    ASSERT_TRUE(settleExchanges());
    EXPECT_TRUE(until([&] { return !accountlist::isAnonymous(); })) << "the late login was dropped";
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(host.findByText(LoadingIndicator::kLoadingText)) << "an indicator came back";
    closeSideMenu();
    expectTheShelfWhole("sms_road_shelf");
}

INSTANTIATE_TEST_SUITE_P(AtScale, LeftScreensWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
