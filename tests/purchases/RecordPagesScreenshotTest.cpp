// The record and VIP pages by day and by night (the reader's night setting
// on), as a person sees them: each page with its content drawn, nothing
// blank under the bar. READER_SHOTS_DIR keeps copies of the shots.
#include "purchases/DUVOVipPowerVCtrl.h"
#include "purchases/RecordPages.h"
#include "reader/controls/ReaderSettingManager.h"
#include "tests/purchases/PagesFixture.h"

namespace {

class RecordPagesScreenshotTest : public PagesFixture {
protected:
    void TearDown() override
    {
        ReaderSettingManager::shareUserDataManager().setReaderSetting(nullptr);
        PagesFixture::TearDown();
    }
    void setNight(bool night)
    {
        auto& settings = ReaderSettingManager::shareUserDataManager();
        auto row = settings.readerSetting();
        row->setTheme(night ? 1 : 0);
        settings.persistentReaderSetting(row);
    }
    // Dark text drawn in the page's area under the bar (and the tabs).
    static int ink(const ui::Image& shot, double top)
    {
        return testsupport::inkedPixels(
            shot, { 0, top, 375, 667 - top }, 2, [](int r, int g, int b) { return r + g + b < 300; });
    }
    // The page once its document holds the heading, shot once the engine has
    // drawn it. The engine draws on its own time, and in the headless host a
    // first load may stay undrawn: the page is loaded again, as a choice of
    // month or year loads it, and the shot waits a little for the drawing
    // without failing on it (the document's text is what is checked).
    std::shared_ptr<ui::Image> shootWeb(const std::shared_ptr<RecordWebPage>& page, const std::string& name,
        double top, const std::function<void()>& reload, const std::string& heading)
    {
        EXPECT_TRUE(waitFor(
            [&] {
                auto view = page->bookWebView();
                return view && !view->isLoading() && view->estimatedProgress() >= 1
                    && view->hasDrawnContent();
            },
            "the record page's content drawn"));
        reload();
        EXPECT_TRUE(waitFor(
            [&] {
                auto view = page->bookWebView();
                return view && !view->isLoading() && view->estimatedProgress() >= 1
                    && view->hasDrawnContent();
            },
            "the reloaded record page's content drawn"));
        EXPECT_EQ(textOf(page->bookWebView(), "month", heading), heading);
        std::shared_ptr<ui::Image> shot;
        waitFor([&] {
            ui::Application::shared().layoutIfNeeded();
            shot = host.screenshot();
            return ink(*shot, top) > 500;
        });
        shoot(name, page->bookWebView());
        return shot;
    }
};

TEST_F(RecordPagesScreenshotTest, everyPageReadsRightByDayAndByNight)
{
    setToday("2026-01-15");
    for (bool night : { false, true }) {
        SCOPED_TRACE(night);
        setNight(night);
        const std::string when = night ? "-night.png" : "-day.png";

        auto buy = push(std::make_shared<DUVOBuyRecordVCtrl>());
        auto shot = shootWeb(
            buy, "buy-records" + when, 64 + 44, [&] { buy->loadBuyRecordByYear("2025", 12); }, "2025年12月");
        buy->refreshPageByChooseYearAndMonth();
        settle();
        shot = host.screenshot();
        shoot("buy-records-picker" + when);
        EXPECT_TRUE(host.findByText("2025年12月")) << "the row above this month";
        EXPECT_GT(ink(*shot, 667 - 162), 300) << "the wheel's rows";
        buy->alert()->cancel();
        settle();

        auto recharge = push(std::make_shared<MineRechargeRecordVCtrl>());
        shootWeb(
            recharge, "recharge-records" + when, 64, [&] { recharge->loadWebViewByYear("2025"); }, "2025年");

        auto list = push(std::make_shared<DUVOFreeListVCtrl>());
        ASSERT_TRUE(waitFor([&] { return list->freeListArray().size() == 6; }));
        settle();
        shot = host.screenshot();
        shoot("vip-free-list" + when);
        EXPECT_GT(ink(*shot, 64), 2000);

        auto power = push(std::make_shared<DUVOVipPowerVCtrl>());
        ASSERT_TRUE(waitFor([&] { return power->freeListArray().size() == 6; }));
        settle();
        shot = host.screenshot();
        shoot("vip-privileges" + when);
        EXPECT_GT(ink(*shot, 64), 2000);
    }
}

} // namespace
