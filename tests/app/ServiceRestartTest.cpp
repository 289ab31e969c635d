// A user restarts the run command: the book service stops and starts again on
// its data folder, the app starts again on the same home, and the screens show
// what the user left before: the nickname and the VIP trial in the menu, the
// reading records, and the books taken off the cloud shelf.
#include "accountscreens/DUVOBookServiceLogin.h"
#include "app/RCBookViewController.h"
#include "bookdata/BookModal.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/SideMenuController.h"
#include "readinghistory/RecentReadManager.h"
#include "shelf/DUVOCloudBookManagerViewController.h"
#include "shelf/DUVORecentReadVCtrl.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/app/AppFixture.h"

#include <algorithm>

namespace {

class ServiceRestartTest : public testsupport::AppFixture {
protected:
    std::filesystem::path serviceStateFile() override { return m_serviceData.path() / "state.json"; }

    std::shared_ptr<DUVOLeftSideVCtrl> menu(AppDelegate& delegate)
    {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate.sideMenuViewController()->leftMenuViewController());
        return nav ? std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(nav->viewControllers().front()) : nullptr;
    }
    // Sends what a screen sends and waits for the service's answer.
    bool send(
        const DUVORequest::Pointer& request, const std::function<void(const DUVOResponse&)>& take = nullptr)
    {
        bool answered = false, done = false;
        DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
            request, [&](std::shared_ptr<DUVOResponse> response) {
                answered = true;
                done = response && response->retCode() == 1;
                if (done && take)
                    take(*response);
            });
        return waitFor([&] { return answered; }) && done;
    }
    // Waits for `done`, moving the clock so the pages' slides end.
    bool until(const std::function<bool()>& done)
    {
        return waitFor([&] {
            settle(0.2);
            return done();
        });
    }

    testsupport::TempDir m_serviceData;
};

TEST_F(ServiceRestartTest, whatTheUserLeftIsOnTheScreensAfterBothStartAgain)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1); // past the intro
    {
        auto delegate = launch();
        // Logged in (the trial wants an account), as the login page takes a QQ answer.
        ASSERT_TRUE(send(DUVORequest::qqLogin(std::string("restart-reader")), [](const DUVOResponse& answer) {
            DUVOBookServiceLogin::takeEffect(answer, DUVOApplication::LoginStyleQQ);
        }));
        ASSERT_TRUE(send(DUVORequest::freeExperienceVIP()));
        ASSERT_TRUE(send(DUVORequest::editNickName(std::string("晚风"))));
        ASSERT_TRUE(send(DUVORequest::deleteCloudBookWithDeruRavaIDs(std::string("60002"), std::string())));
        bool uploaded = false;
        RecentReadManager::uploadRecentReadHistory(
            "10001-1000102-1700000500|10003-1000301-1700000300|10004-1000401-1700000400",
            [&](bool ok) { uploaded = ok; });
        ASSERT_TRUE(waitFor([&] { return uploaded; }));
    }
    resetApp();
    restartService();
    service().clearRequests();

    auto delegate = launch();
    auto left = menu(*delegate);
    ASSERT_TRUE(left);
    // The menu shows what the service answers about the user.
    ASSERT_TRUE(waitForRequest("app", "ajaxUserInfo"));
    until([&] { return left->nameLabel()->text() == "晚风"; });
    EXPECT_EQ(left->nameLabel()->text(), "晚风");
    EXPECT_EQ(left->buyVipButton()->currentTitle(), "续费VIP") << "the trial is on";

    auto root = delegate->rootNavigationController();
    left->gotoRecentRead();
    std::shared_ptr<DUVORecentReadVCtrl> records;
    ASSERT_TRUE(until([&] {
        records = std::dynamic_pointer_cast<DUVORecentReadVCtrl>(root->topViewController());
        return records && records->page() > 1;
    }));
    std::vector<std::string> books;
    for (const auto& record : records->recentReadManager().recentReadList())
        books.push_back(record.bookID.value_or(""));
    EXPECT_EQ(books, (std::vector<std::string> { "10001", "10004", "10003" }));

    root->popToRootViewController(false);
    left->cloudBookshelf(true);
    std::shared_ptr<DUVOCloudBookManagerViewController> cloud;
    ASSERT_TRUE(until([&] {
        cloud = std::dynamic_pointer_cast<DUVOCloudBookManagerViewController>(root->topViewController());
        return cloud && !cloud->booksArray().empty();
    }));
    const auto& shelf = cloud->booksArray();
    EXPECT_TRUE(std::none_of(shelf.begin(), shelf.end(), [](const BookModal& book) {
        return book.url_id == std::optional<std::string>("60002");
    })) << "the book taken off the cloud shelf stays off";
    EXPECT_TRUE(std::any_of(shelf.begin(), shelf.end(),
        [](const BookModal& book) { return book.url_id == std::optional<std::string>("60001"); }));
}

} // namespace
