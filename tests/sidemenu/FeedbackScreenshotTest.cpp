/*
 * Opens the feedback page, the my-feedback page and the user centre under reader themes 0 and 1,
 * saves a picture of each and samples a few pixels. The same brightness limits apply in both
 * rounds, which is how the test shows that the reader's theme leaves these pages alone. The user
 * and the message list are set up once, while the reply, the pages and the theme are renewed in
 * each round. The reader's setting is shared state, so it is cleared before the base fixture goes
 * down.
 */
#include "reader/controls/ReaderSettingManager.h"
#include "sidemenu/DUVOBookMineVCtrl.h"
#include "sidemenu/DUVOFeedBackCell.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"
#include "sidemenu/DUVOMyFeedBackViewController.h"
#include "tests/sidemenu/SideMenuFixture.h"

using bookservice::ScriptedReply;
using foundation::Value;

// The feedback, my-feedback and user-centre pages as a person sees them, with
// the reader set to day and to night (these pages keep their one look).
class FeedbackScreenshotTest : public SideMenuFixture {
protected:
    void setReaderTheme(int theme)
    {
        auto& settings = ReaderSettingManager::shareUserDataManager();
        auto row = settings.readerSetting();
        ASSERT_TRUE(row);
        // The change call takes no target theme, so it is made only when the current one differs.
        // A call without this check could move the reader off the wanted theme.
        if (row->theme() != theme)
            settings.changeReadingTheme();
    }
    void TearDown() override
    {
        ReaderSettingManager::shareUserDataManager().setReaderSetting(nullptr);
        SideMenuFixture::TearDown();
    }
    // A pixel's brightness, 0 to 765.
    int brightness(const ui::Image& shot, double x, double y)
    {
        // Positions are given in points and the picture has two pixels to a point, so (30, 120)
        // reads pixel (60, 240).
        auto [r, g, b] = testsupport::rgbOf(shot.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)));
        return r + g + b;
    }
};

TEST_F(FeedbackScreenshotTest, theFeedbackPagesAndTheUserCentreByDayAndByNight)
{
    auto user = signIn(true);
    user->message = 1;
    user->propmt = 1;
    user->currency_total = 1280;
    // Three replies of different shape: a paragraph with bold text, one with struck text, a line
    // break and an image, and an empty one.
    const Value messages = Value { { "status", 1 },
        { "data",
            Value { { "pageSize", 20 }, { "totalPage", 1 },
                { "list",
                    Value::array({
                        Value { { "id", "1" }, { "content", "书架上的书能按书名排序吗？" },
                            { "add_time", "2026-12-01 09:12:00" }, { "nickname", "读者甲" },
                            { "reply",
                                "<p>您好，目前书架按<b>最近阅读</b>排序，按书名排序已经记下了，谢谢建议！</"
                                "p>" },
                            { "reply_time", "2026-12-01 10:30:00" } },
                        Value { { "id", "2" },
                            { "content", "夜间模式下翻页的时候会闪一下白色，能修一下吗？用的是仿真翻页。" },
                            { "add_time", "2026-12-02 21:40:00" }, { "nickname", "读者甲" },
                            { "reply",
                                "<p>收到，<del>已经修好</del>正在排查。<br>请先换成滑动翻页试试。</p><img "
                                "src=\"x.png\">" },
                            { "reply_time", "2026-12-03 09:05:00" } },
                        Value { { "id", "3" }, { "content", "谢谢！" }, { "add_time", "2026-12-03 12:00:00" },
                            { "nickname", "读者甲" }, { "reply", "" }, { "reply_time", "" } },
                    }) } } } };
    for (int theme : { 0, 1 }) {
        SCOPED_TRACE(theme);
        setReaderTheme(theme);
        const std::string suffix = theme ? "-night" : "-day";

        auto page = std::make_shared<DUVOFeedbackVCtrl>();
        auto navigation = show(page);
        ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 5; }));
        settle();
        auto shot = shoot("feedback" + suffix);
        // The form on white, the orange send button, the input's grey border.
        EXPECT_GT(brightness(*shot, 30, 120), 740);
        // Reads the point (187, 254), pixel (374, 508). Orange shows as strong red with weak blue;
        // green is read but not judged.
        auto [r, g, b] = testsupport::rgbOf(shot->pixel(187 * 2, (64 + 190) * 2));
        EXPECT_GT(r, 200);
        EXPECT_LT(b, 120);
        (void)g;

        // Queued before the page is pushed, because opening the page is what asks for the list.
        service().queueReply("version.userNotification", ScriptedReply::json(messages));
        navigation->pushViewController(std::make_shared<DUVOMyFeedBackViewController>(), false);
        settle();
        auto mine = std::dynamic_pointer_cast<DUVOMyFeedBackViewController>(top());
        ASSERT_TRUE(mine);
        ASSERT_TRUE(waitFor([&] { return mine->dataArray().size() == 3; }));
        settle();
        shot = shoot("my_feedback" + suffix);
        // The first reply's bubble is drawn under its message.
        auto cell = std::dynamic_pointer_cast<DUVOFeedBackCell>(mine->tableView()->cellForRow({ 0, 0 }));
        // The null target gives the bubble's place in window coordinates, the ones the picture is
        // sampled in.
        ASSERT_TRUE(cell);
        const ui::Rect bubble
            = cell->replyView()->bgView()->convertRectTo(cell->replyView()->bgView()->bounds(), nullptr);
        const int inBubble = brightness(*shot, bubble.x() + 100, bubble.y() + 20);
        // Pure white sums to 765. The limits 680 and 750 accept a light grey, so a missing bubble
        // on white would fail, and so would a dark one.
        EXPECT_LT(inBubble, 750);
        EXPECT_GT(inBubble, 680);

        auto centre = std::make_shared<DUVOBookMineVCtrl>();
        navigation = show(centre);
        shot = shoot("user_centre" + suffix);
        EXPECT_LT(brightness(*shot, 200, 20), 250); // the dark header
        EXPECT_GT(brightness(*shot, 200, 240), 700); // the white rows
        // Takes the pages off the window so the next theme starts with newly made ones.
        window->setRootViewController(nullptr);
        settle();
    }
}
