/*
 * Drives the start-up advertisement from its saved files to its closing, with the clock moved by
 * hand. Most tests save an advertisement first, as an earlier launch would have, then launch or
 * call checkResource() and look for the view on screen. They cover the countdown, the skip button
 * and the link, the validity dates and the once-a-day limit. The last test goes the other way: it
 * starts with nothing saved, lets the app fetch an advertisement from the test service, and reads
 * back what was stored.
 */
#include "app/DUVOScreenAd.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/FakeWebEngine.h"
#include "storepages/StorePages.h"
#include "tests/app/AppFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace testsupport;

namespace {

constexpr double kNoon = 1765713600; // 2025-12-14 12:00 UTC

class ScreenAdTest : public AppFixture {
protected:
    // The first-use value is stored so that a launch counts as a later one; the first-launch test
    // removes it again.
    void SetUp() override
    {
        AppFixture::SetUp();
        m_clock->set(kNoon);
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
    }
    // Goes through a file because writePng() takes a path. The 20 by 30 size is what the
    // first-launch test expects to read back.
    std::string pngBytes()
    {
        auto image = ui::Image::filled(ui::Color::rgb(30, 120, 200), { 20, 30 });
        auto file = home() / "picture.png";
        EXPECT_TRUE(image->writePng(file));
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // An advertisement saved by an earlier launch.
    void saveAd(std::int64_t online, std::int64_t offline, std::int64_t frequency, std::int64_t showtime,
        const std::string& link = "")
    {
        auto& ad = DUVOScreenAd::sharedInstance();
        AdModel model;
        model.online = online;
        model.offline = offline;
        model.frequency = frequency;
        model.showtime = showtime;
        model.image_url = "http://127.0.0.1/ad.png";
        // Without a link the model's field is left as constructed, not set to an empty string.
        if (!link.empty())
            model.link = link;
        std::filesystem::create_directories(ad.imagePath().parent_path());
        ASSERT_TRUE(foundation::AtomicFile::write(ad.imagePath(), pngBytes()));
        ASSERT_TRUE(ad.saveModel(model));
        // The shared object lives on between the simulated launches, so it is reset for the next
        // one to start from the saved files.
        ad.reset();
    }
    // The view can still exist after it has closed, so being shown means having a superview as
    // well.
    std::shared_ptr<ScreenAdView> shownAd()
    {
        auto view = DUVOScreenAd::sharedInstance().adView();
        return view && view->superview() ? view : nullptr;
    }
    static std::int64_t now() { return std::int64_t(foundation::Date::now().timeIntervalSince1970); }
};

TEST_F(ScreenAdTest, savedAdShowsForItsTimeWithItsCountdownThenCloses)
{
    struct Case {
        std::int64_t showtime;
        long seconds;
    };
    // A showtime of 0 falls back to 3 seconds; 5 is used as it stands.
    for (const auto& c : { Case { 0, 3 }, Case { 5, 5 } }) {
        SCOPED_TRACE(c.showtime);
        resetApp();
        saveAd(now() - 100, now() + 100, 0, c.showtime);
        // Has to exist before the launch to record its events.
        services::Analytics::Recorder events;
        AppDelegate::initialize();
        AppDelegate::shared()->didFinishLaunchingWithOptions(foundation::Value());
        auto view = shownAd();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->passButton()->secondsLabel->text(), std::to_string(c.seconds) + "s");
        // On a screen 375 points wide, a button of 85 with a margin of 5 on the right starts at x
        // = 285.
        EXPECT_EQ(view->passButton()->frame(), (ui::Rect { 375 - 5 - 85, 15, 85, 55 }));
        advance(1);
        EXPECT_EQ(view->passButton()->secondsLabel->text(), std::to_string(c.seconds - 1) + "s");
        // Stops one second short of the end. For 5 seconds, 1 + 3 makes 4 and the view is still
        // up; the next second makes 5. For 3 seconds it is 1 + 1, then 3.
        advance(double(c.seconds - 2));
        EXPECT_TRUE(shownAd());
        advance(1);
        // Counting stops at once, but the view leaves its superview only after the fade, hence the
        // wait before the next check.
        EXPECT_FALSE(view->isCounting());
        settle(0.5); // the fade
        EXPECT_FALSE(shownAd());
        EXPECT_EQ(events.events(), std::vector<std::string> { "start_out" });
    }
}

TEST_F(ScreenAdTest, skipClosesOnceAndTappingThePictureOpensItsLinkFirst)
{
    saveAd(now() - 100, now() + 100, 0, 5, "http://127.0.0.1/activity");
    // The advertisement's page on the fake engine, which keeps the addresses it was given.
    web::WebView::setEngineFactory(web::FakeWebEngine::factory());
    // A failed ASSERT returns from the test early; the destructor removes the fake engine on that
    // path too, so later tests do not inherit it.
    struct Restore {
        ~Restore() { web::WebView::setEngineFactory(nullptr); }
    } restore;
    // The refreshes fail, so the saved advertisement stays in force.
    for (int i = 0; i < 2; ++i)
        service().queueReply("version.screen", bookservice::ScriptedReply::json({ { "status", 0 } }));
    services::Analytics::Recorder events;
    auto delegate = launch();
    auto view = shownAd();
    ASSERT_TRUE(view);
    ASSERT_TRUE(host.tap(*view));
    settle();
    EXPECT_EQ(events.events(), (std::vector<std::string> { "start_in", "start_out" }));
    EXPECT_FALSE(shownAd());
    auto presented = delegate->window()->rootViewController()->presentedViewController();
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented);
    ASSERT_TRUE(stack); // the advertisement's page, in a stack of its own
    auto page = std::dynamic_pointer_cast<DUVOAdWebVCtrl>(stack->topViewController());
    ASSERT_TRUE(page && page->bookWebView());
    EXPECT_EQ(static_cast<web::FakeWebEngine&>(page->bookWebView()->engine()).loadedURLs(),
        std::vector<std::string> { "http://127.0.0.1/activity" });
    presented->dismissViewController(false);
    settle();

    // A second launch the same day: the skip button closes it, "start_out" once.
    resetApp();
    services::Analytics::Recorder again;
    // The saved frequency is 0, so having been shown earlier the same day does not hold it back.
    // The second queued reply is for this launch.
    launch();
    view = shownAd();
    ASSERT_TRUE(view);
    ASSERT_TRUE(host.tap(*view->passButton()));
    // The local pointer keeps the view alive after it has closed, so the handler can be called
    // directly.
    view->passButtonClick(); // a second close only counts the event again
    settle();
    EXPECT_FALSE(shownAd());
    EXPECT_EQ(again.events(), (std::vector<std::string> { "start_out", "start_out" }));
}

TEST_F(ScreenAdTest, validityBoundsAreExclusiveAndSixtyFourBit)
{
    struct Case {
        std::int64_t online, offline;
        bool shown;
    };
    // Read once, so that the cases and their bounds share the same instant.
    std::int64_t t = now();
    // Shown only when online < t < offline, so a bound equal to t already fails. The last end,
    // 2^40, is 1099511627776; cut to 32 bits it would be 0 and the advertisement would look long
    // over.
    const Case cases[] {
        { t - 1, t + 1, true }, { t, t + 100, false }, { t - 100, t, false }, { t + 1, t + 100, false },
        { t - 100, std::int64_t(1) << 40, true }, // beyond 2038
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.online) + ".." + std::to_string(c.offline));
        EXPECT_EQ(DUVOScreenAd::isDateAvailableWithStart(c.online, c.offline), c.shown);
    }
}

TEST_F(ScreenAdTest, onceADayAdShowsAtTheDaysFirstLaunchOnly)
{
    // Frequency 1 is the once-a-day setting. The ten days of validity keep the dates from being
    // the reason for a refusal when the clock moves on a day.
    saveAd(now() - 100, now() + 10 * 86400, 1, 3);
    host.keyWindow();
    auto& ad = DUVOScreenAd::sharedInstance();
    ad.checkResource();
    EXPECT_TRUE(shownAd());
    // The reset does not forget that the advertisement was shown today, so that record outlasts
    // the object's own state.
    ad.reset();
    ad.checkResource();
    EXPECT_FALSE(shownAd()); // already shown today
    m_clock->set(kNoon + 86400);
    ad.checkResource();
    EXPECT_TRUE(shownAd());
}

TEST_F(ScreenAdTest, firstLaunchFetchesAndSavesWithoutShowing)
{
    foundation::UserDefaults::standard().removeObjectForKey(RCBookViewController::kFirstUseKey);
    std::string image = service().baseUrl() + "ads/today.png";
    // Both replies are queued before the launch that asks for them. The picture's address points
    // at the same test service.
    service().queueReply("/ads/today.png", bookservice::ScriptedReply::text(pngBytes(), "image/png"));
    service().queueReply("version.screen",
        bookservice::ScriptedReply::json({ { "status", 1 }, { "modified", 1765000000 },
            { "data",
                { { "online", now() - 10 }, { "offline", now() + 86400 }, { "frequency", 0 },
                    { "showtime", 4 }, { "image_url", image }, { "link", "" } } } }));
    launch();
    EXPECT_FALSE(shownAd());
    auto& defaults = foundation::UserDefaults::standard();
    // The download ends some time after launch() returns, so the files are read only once this
    // flag is set.
    ASSERT_TRUE(waitFor([&] { return defaults.boolForKey(DUVOScreenAd::kImageExistKey); }));
    auto& ad = DUVOScreenAd::sharedInstance();
    std::shared_ptr<ui::Image> saved;
    auto model = ad.readArchive(&saved);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->showtime, 4);
    EXPECT_EQ(model->image_url, image);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), (ui::Size { 20, 30 }));
    EXPECT_EQ(defaults.stringForKey(DUVOScreenAd::kLastModifiedKey), "1765000000");
    auto screen = requestsTo("version", "screen");
    ASSERT_EQ(screen.size(), 1u);
    // Nothing was stored yet, so the first request carries an empty value; the 1765000000 from its
    // reply is what the second launch sends.
    EXPECT_EQ(screen[0].queryValue("modified"), "");

    // The next reply without data switches it off; the file stays.
    resetApp();
    service().queueReply("version.screen",
        bookservice::ScriptedReply::json({ { "status", 1 }, { "data", foundation::Value::object() } }));
    launch();
    ASSERT_TRUE(waitFor([&] { return !defaults.boolForKey(DUVOScreenAd::kImageExistKey); }));
    // The flag alone switches the advertisement off, so a file being present does not mean that it
    // is in force.
    EXPECT_TRUE(std::filesystem::exists(ad.path()));
    EXPECT_EQ(requestsTo("version", "screen").back().queryValue("modified"), "1765000000");
}

} // namespace
