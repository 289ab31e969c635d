// The reading screen with automatic purchase on, against the stand-in book
// service over HTTP: turning to a chapter that is for sale buys it, and the
// page shows the bought text as soon as it is on the device.
#include "tests/reader/ReadingScreenFixture.h"

#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/Settings.h"
#include "reader/ReadingDownloadManager.h"
#include "tests/support/TestHome.h"
#include "tools/bookservice/BookService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

constexpr const char* kBook = "30001";

class AutoPurchaseScreenTest : public ReadingScreenFixture {
protected:
    void SetUp() override
    {
        ReadingScreenFixture::SetUp();
        // The logged-in reader of the fixture (pass id 42) has coins enough.
        std::ofstream(home() / "service-state.json") << R"({"users":{"42":{"currency":100,"vip":0}}})";
        m_service = std::make_unique<bookservice::BookService>(
            testsupport::sourceDir() / "tools" / "bookservice" / "data", home() / "service-state.json");
        ASSERT_NE(m_service->start(), 0);
        setenv(variable(BookServiceSettings::kBaseURL.key).c_str(), m_service->baseUrl().c_str(), 1);
        ChapterDownloading::setShared(&ReadingDownloadManager::shareReaderContentManager());
    }
    void TearDown() override
    {
        ReadingScreenFixture::TearDown();
        m_service->stop();
        unsetenv(variable(BookServiceSettings::kBaseURL.key).c_str());
    }
    static std::string variable(const char* key) { return foundation::Settings::environmentName(key); }

    // The novel on the shelf as a VIP book with automatic purchase on, its
    // catalogue from the service.
    void shelveWithAutomaticPurchase()
    {
        RCBookInfoManager::createBookInfoWithParams(
            foundation::Value { { "id", 30001 }, { "title", "盐田与远帆" }, { "vip", 1 }, { "autoBuy", 1 } });
        waitForWriters();
        RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(kBook, true, nullptr);
        waitForWriters();
        bool stored = false;
        ReadingDownloadManager::shareReaderContentManager().downloadBookCatalog(
            kBook, [&](const foundation::Value&) { stored = true; }, nullptr, false);
        ASSERT_TRUE(testsupport::waitFor([&] { return stored; }));
    }
    bool pageShowsText() const
    {
        auto p = page();
        // A page laid out with its text has no purchase area at all.
        auto hidden = [](const auto& view) { return !view || view->isHidden(); };
        return p && hidden(p->purchaseButton()) && hidden(p->activityView()) && !p->textContent().empty();
    }

    std::unique_ptr<bookservice::BookService> m_service;
};

// The bought chapter's text arrived while the turn to it was still under way
// and found the page before it on screen: the page turned to kept the
// purchase area and its spinner until the user turned away and back.
TEST_F(AutoPurchaseScreenTest, boughtChapterIsShownWhenItsTextArrives)
{
    // Each mode turns from a chapter the reader has to the next one for sale;
    // the chapters are apart so no prefetch of one case buys the next case's.
    struct Case {
        int pagemode;
        int from;
    };
    shelveWithAutomaticPurchase();
    for (auto [pagemode, from] : { Case { 0, 2 }, Case { 1, 5 }, Case { 2, 8 } }) {
        SCOPED_TRACE(pagemode);
        auto catalogue = RCChapterInfoManager::getAllChapterInfosByBookID(kBook);
        const std::string had = catalogue.at(static_cast<std::size_t>(from))->chapterID().value_or("");
        const std::string forSale
            = catalogue.at(static_cast<std::size_t>(from) + 1)->chapterID().value_or("");
        // On the device already, so its arrival starts no prefetch.
        ASSERT_TRUE(
            RCBookManager::defaultManager().writeBookTextWithBookID(kBook, had, chapterText(from, 1)));
        chapters().setBookType(ChapterManager::OnlineNovel);
        chapters().setBookEnterType(ChapterManager::Bookshelf);
        chapters().setBookId(kBook);
        chapters().changeCurrentChapterIDWithIndex(from);
        openScreen(pagemode);
        ASSERT_EQ(shown(), had + ":0");
        ASSERT_TRUE(pageShowsText());

        // The turn asks for the next chapter; its download (the purchase
        // included) ends before the turn does.
        host.tap(kTopRight);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return RCBookManager::defaultManager().isExistBookTextWithBookID(kBook, forSale); }));
        foundation::RunLoop::drain();
        advance(0.6);
        waitForLayout();
        EXPECT_EQ(shown(), forSale + ":0");
        EXPECT_TRUE(pageShowsText()) << "the bought text is on screen, no purchase area";
        EXPECT_NE(page()->textContent().find(u"的"), std::u16string::npos);

        screen->goBack();
        screen.reset();
        navigation.reset();
        foundation::RunLoop::drain();
        resetState();
    }
}

} // namespace
