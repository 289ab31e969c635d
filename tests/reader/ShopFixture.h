// ShopFixture runs the stand-in book service with the sample data and a state
// file of its own in the test's home, a registered user (pass id 7) and the
// reader's download manager, so purchases go over real HTTP. Tests may write
// the state file before restart() to give the user another balance.
#pragma once

#include "account/DUVOApplication.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/ChapterInfo.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "reader/ChapterManager.h"
#include "reader/ReaderStateManager.h"
#include "reader/ReadingDownloadManager.h"
#include "tests/bookdata/BookStoreTest.h"
#include "tests/support/TestHome.h"
#include "tools/bookservice/BookService.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

class ShopFixture : public BookStoreTest {
protected:
    static constexpr const char* kNovel = "30001";
    static constexpr const char* kPrinted = "40001";
    static constexpr std::int64_t kPassId = 7;

    void SetUp() override
    {
        BookStoreTest::SetUp();
        net::Reachability::setOverride(true);
        restart();
        auto user = std::make_shared<User>();
        user->passid = kPassId;
        user->currency_total = 100;
        DUVOApplication::sharedApplication().setUser(user);
        auto& chapters = ChapterManager::shareChapterManager();
        chapters.closeBook();
        chapters.setBookType(ChapterManager::OnlineNovel);
        ReaderStateManager::sharedReaderStateManager().removeAllChapters();
        ChapterDownloading::setShared(&downloads());
    }
    void TearDown() override
    {
        m_service->stop();
        foundation::RunLoop::drain();
        ChapterManager::shareChapterManager().closeBook();
        DUVOApplication::sharedApplication().setUser(nullptr);
        unsetenv(baseUrlVariable().c_str());
        net::Reachability::reset();
        BookStoreTest::TearDown();
    }

    ReadingDownloadManager& downloads() { return ReadingDownloadManager::shareReaderContentManager(); }
    bookservice::BookService& service() { return *m_service; }
    std::filesystem::path stateFile() const { return home() / "shop-state.json"; }

    // Starts the service anew over the same state file.
    void restart()
    {
        if (m_service)
            m_service->stop();
        m_service = std::make_unique<bookservice::BookService>(
            testsupport::sourceDir() / "tools" / "bookservice" / "data", stateFile());
        ASSERT_NE(m_service->start(), 0);
        setenv(baseUrlVariable().c_str(), m_service->baseUrl().c_str(), 1);
    }
    void setBalance(long long coins, bool vip = false)
    {
        std::ofstream(stateFile()) << "{\"users\":{\"7\":{\"currency\":" << coins
                                   << ",\"vip\":" << (vip ? 1 : 0) << "}}}";
        restart();
    }

    // Opens a book: its catalogue from the service, the chapter at `index` current.
    std::shared_ptr<ChapterInfo> open(const std::string& bookId, BookType type, int index)
    {
        auto& chapters = ChapterManager::shareChapterManager();
        chapters.setBookType(type);
        bool stored = false;
        downloads().downloadBookCatalog(
            bookId, [&](const foundation::Value&) { stored = true; }, nullptr, false);
        EXPECT_TRUE(testsupport::waitFor([&] { return stored; }));
        auto all = RCChapterInfoManager::getAllChapterInfosByBookID(bookId);
        if (static_cast<int>(all.size()) <= index)
            return nullptr;
        chapters.setBookId(bookId);
        chapters.setChapterId(all[static_cast<size_t>(index)]->chapterID());
        return all[static_cast<size_t>(index)];
    }
    // Puts the book on the shelf as a VIP book with automatic purchase on or off.
    void shelve(const std::string& bookId, bool autoBuy)
    {
        RCBookInfoManager::createBookInfoWithParams(foundation::Value { { "id", std::stoll(bookId) },
            { "title", "盐田与远帆" }, { "vip", 1 }, { "autoBuy", autoBuy ? 1 : 0 } });
        waitForWriters();
        if (autoBuy)
            RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(bookId, true, nullptr);
        waitForWriters();
    }

    // Requests of one route, oldest first.
    std::vector<bookservice::RecordedRequest> requestsOf(const std::string& c, const std::string& a) const
    {
        std::vector<bookservice::RecordedRequest> found;
        for (auto& request : m_service->requests()) {
            if (request.c == c && request.a == a)
                found.push_back(request);
        }
        return found;
    }
    long long balance() const
    {
        auto user = DUVOApplication::sharedApplication().user();
        return user ? user->currency_total : -1;
    }

private:
    static std::string baseUrlVariable()
    {
        return foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key);
    }
    std::unique_ptr<bookservice::BookService> m_service;
};

// Records the names (and user info) of the notifications posted while it lives.
class PostedNotifications {
public:
    explicit PostedNotifications(std::vector<std::string> names)
    {
        for (auto& name : names) {
            m_observations.push_back(foundation::NotificationCenter::defaultCenter().addObserver(name,
                [this](const foundation::Notification& notification) { posted.push_back(notification); }));
        }
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (auto& notification : posted)
            all.push_back(notification.name);
        return all;
    }
    std::vector<foundation::Notification> posted;

private:
    std::vector<foundation::Observation> m_observations;
};
