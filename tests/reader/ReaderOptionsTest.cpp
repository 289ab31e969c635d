/*
 * Drives the reader's option panel, the more-settings page and the page-turn style page with taps
 * and drags, and checks what is stored, posted, counted and drawn. Tests mostly store a settings
 * row first, open a screen that starts from it, act on it, and read the row back through the
 * shared settings manager. Notifications are counted by posts and posted, which share a map of
 * counters, so posts has to run before the action it measures. Database writes finish on their own
 * time and need waitForWriters before they are checked. The last tests send random input and
 * compare screenshots.
 */
#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/Unicode.h"
#include "platform/host/Driving.h"
#include "platform/host/Monkey.h"
#include "platform/ui/Application.h"
#include "reader/PaginateManager.h"
#include "reader/controls/FlipStyleVCtrl.h"
#include "reader/controls/MoreSettingVCtrl.h"
#include "reader/controls/OptionViewController.h"
#include "reader/controls/ReadingThemeManager.h"
#include "shellui/NavigationLook.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ReaderBarsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One chapter of numbered paragraphs, so every passage can be told apart.
class ChapterSource : public PageTextSource {
public:
    // Set by the test before paginating; the manager is given only a pointer to this object, so it
    // has to stay alive while pages are laid out.
    std::u16string text;
    std::optional<std::u16string> readChapterContent() override { return text; }
    BookType bookType() const override { return BookType::OnlineNovel; }
    std::optional<std::string> currentChapterName() override { return "第三章 夜渡"; }
    std::uint32_t txtMarkId() const override { return 0; }
    // Offsets reported by the pagination are dropped, so laying out pages leaves no reading
    // position behind.
    void persistentOffset(std::int64_t) override { }
};

std::u16string chapterText()
{
    // Put together as UTF-8, since std::to_string gives narrow digits, and converted once at the
    // end to the UTF-16 that a page source returns.
    std::string body;
    for (int i = 1; i <= 120; ++i)
        body += "　　第" + std::to_string(i)
            + "段，船家撑着竹篙穿过雾气，岸边的灯火一盏接一盏亮起来，"
              "少年抱着行囊坐在船头，数着水面上晃动的影子。\n";
    return foundation::Unicode::toUtf16(body);
}

// The page index whose text holds `offset`, as the reading screen finds it again.
int pageHolding(PaginateManager& pages, std::uint32_t offset)
{
    const auto& offsets = pages.pageOffsets();
    // Finds the first page that starts after the offset and steps back one. With page starts 0,
    // 100 and 200, offset 150 gives index 2 - 1 = 1, and offset 100 also gives 1, because a page
    // owns its own start. An empty list or an offset before the first start would give -1, which
    // is raised to 0. The offsets have to be in ascending order.
    auto it = std::upper_bound(offsets.begin(), offsets.end(), offset);
    return static_cast<int>(std::max<std::ptrdiff_t>(0, (it - offsets.begin()) - 1));
}

} // namespace

// Adds ways to store settings, open the screens and count notifications to the bars fixture. Both
// open helpers replace the window's root controller, so opening a second time builds a new screen
// from what is stored by then.
class ReaderOptionsTest : public ReaderBarsFixture {
protected:
    void TearDown() override
    {
        // The source is a local of the test body and is already destroyed here, so the shared
        // manager must drop its pointer before anything paginates again.
        PaginateManager::sharePaginateManager().setSource(nullptr);
        // The keep-screen-on switch changes this application-wide flag, which would otherwise
        // carry over from the test.
        ui::Application::shared().setIdleTimerDisabled(false);
        ReaderBarsFixture::TearDown();
    }
    // Lets the caller change the current row and then writes it back. Call it before opening a
    // screen whose starting state matters, because an open panel is not told of the change.
    void store(const std::function<void(ReaderSetting&)>& change)
    {
        auto row = settings().readerSetting();
        change(*row);
        settings().persistentReaderSetting(row);
    }
    // The panel laid over the lower part of a plain screen, as the sheet shows it.
    std::shared_ptr<OptionViewController> openPanel()
    {
        auto screen = std::make_shared<ui::ViewController>();
        window->setRootViewController(screen);
        auto panel = std::make_shared<OptionViewController>();
        // The top edge is the screen height less the panel's, so the panel ends exactly at 667,
        // the bottom of the phone screen.
        panel->view()->setFrame(
            { 0, 667 - OptionViewController::kHeight, 375, OptionViewController::kHeight });
        panel->view()->setAlpha(0.96);
        screen->addChildViewController(panel);
        screen->view()->addSubview(panel->view());
        advance(0.1);
        return panel;
    }
    // The more-settings page on a navigation stack.
    std::shared_ptr<MoreSettingVCtrl> openMoreSettings()
    {
        auto page = std::make_shared<MoreSettingVCtrl>();
        window->setRootViewController(DUVOBaseNavCtrl::make(page));
        settle();
        return page;
    }
    // Lets the pushes finish and lays out what they brought, as a frame would.
    void settle()
    {
        host::settle(host);
        // Rows are looked up and tapped by their cells, so the table has to be laid out again
        // after a push or pop has finished.
        window->layoutIfNeeded();
    }
    // Starts counting a notification from zero; it posts nothing itself, and the returned 0
    // carries no result. The counter is shared between the callback and the map, so both see the
    // same number. A second call with the same name puts a new counter in the map, and posted then
    // reads only what came after it.
    int posts(const char* name)
    {
        auto count = std::make_shared<int>(0);
        observations.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [count](const foundation::Notification&) { ++*count; }));
        counters[name] = count;
        return 0;
    }
    // Needs an earlier posts call with the same name: for an unknown name the map would insert an
    // empty pointer, which must not be dereferenced.
    int posted(const char* name) { return *counters[name]; }

    // Holds the observer handles as long as the fixture, so counting goes on after posts returns.
    std::vector<foundation::Observation> observations;
    std::map<std::string, std::shared_ptr<int>> counters;
};

TEST_F(ReaderOptionsTest, plusAtTwentyNineStoresThirtyAndDisablesPlus)
{
    // One step below the upper end, so a single tap takes 29 to 30 and has to switch the button
    // off at once.
    store([](ReaderSetting& row) { row.setFontsize(29); });
    auto panel = openPanel();
    posts(OptionViewController::kFontSizeDidChangeNotification);
    ASSERT_TRUE(panel->increaseButton()->isEnabled());

    host.tap(*panel->increaseButton());
    EXPECT_EQ(settings().readerSetting()->fontsize(), 30);
    EXPECT_FALSE(panel->increaseButton()->isEnabled());
    EXPECT_TRUE(panel->decreaseButton()->isEnabled());
    EXPECT_EQ(posted(OptionViewController::kFontSizeDidChangeNotification), 1);
    EXPECT_EQ(eventCount("read_setting_FZadd"), 1);
    // A disabled plus takes no tap: nothing more is stored or posted.
    host.tap(*panel->increaseButton());
    EXPECT_EQ(settings().readerSetting()->fontsize(), 30);
    EXPECT_EQ(posted(OptionViewController::kFontSizeDidChangeNotification), 1);

    // A panel opened at the other end starts with minus disabled.
    store([](ReaderSetting& row) { row.setFontsize(12); });
    auto again = openPanel();
    EXPECT_FALSE(again->decreaseButton()->isEnabled());
    EXPECT_TRUE(again->increaseButton()->isEnabled());
}

TEST_F(ReaderOptionsTest, brightnessSliderShowsTheLightLeftAndStoresTheDimming)
{
    // The row stores how much the page is dimmed, while the slider shows what is left of its
    // range: 0.5 - 0.2 = 0.3. The overlay's alpha equals the stored dimming.
    store([](ReaderSetting& row) { row.setBrightness(0.2); });
    auto panel = openPanel();
    EXPECT_FLOAT_EQ(panel->slider()->value(), 0.3f);
    EXPECT_FLOAT_EQ(panel->slider()->maximumValue(), 0.5f);
    EXPECT_NEAR(panel->brightnessView()->brightnessView()->alpha(), 0.2, 1e-6);

    posts(BrightnessView::kBrightnessDidChangeNotification);
    auto slider = panel->slider();
    // Gives the thumb's centre for a value in window coordinates, which is what the host's drag
    // works with.
    auto at = [&](float value) { return slider->convertPointTo(slider->thumbCenterFor(value), nullptr); };
    // Ends 40 points past the thumb's last position, so the value has to stop at the slider's end:
    // full light, 0.5 - 0.5 = 0 dimming.
    host.drag(at(0.3f), { at(0.5f).x + 40, at(0.5f).y });
    EXPECT_DOUBLE_EQ(settings().readerSetting()->brightness(), 0.0);
    int drags = posted(BrightnessView::kBrightnessDidChangeNotification);
    EXPECT_GT(drags, 1); // reported while the finger moves
    // The number of steps in a drag is not fixed by the test; what must hold is one counted event
    // for each notification.
    EXPECT_EQ(eventCount("read_setting_brightness"), drags);
    EXPECT_NEAR(panel->brightnessView()->brightnessView()->alpha(), 0.0, 1e-6);
    // The opposite end: slider value 0 means the largest dimming, 0.5 - 0 = 0.5.
    host.drag(at(0.5f), { at(0.0f).x - 40, at(0.0f).y });
    EXPECT_DOUBLE_EQ(settings().readerSetting()->brightness(), 0.5);
}

// The panel's part: each tap stores the size and announces it; the observer
// here lays out as the reading screen does. The screen's own return to the
// passage: DUVOFolivoTest.threeFontSizeChangesKeepTheSameCharacterOnScreen.
TEST_F(ReaderOptionsTest, threePlusTapsStoreAndAnnounceEachSizeAndItsLayoutKeepsThePassage)
{
    ChapterSource source;
    source.text = chapterText();
    auto& pages = PaginateManager::sharePaginateManager();
    pages.setSource(&source);
    // The size is stored before the first pagination, so the offsets taken below belong to size
    // 18.
    store([](ReaderSetting& row) { row.setFontsize(18); });
    pages.paginate();
    // Page 5 is read next, so the test has to stop here if the text fills too few pages.
    ASSERT_GT(pages.pageCount(), 6u);
    // The reader is on page 5; the screen keeps its offset while the panel is open.
    const int shown = 5;
    // The offset is a place in the text and stays valid when the size changes, whereas page number
    // 5 will hold other text after a new layout.
    const std::uint32_t readOffset = pages.pageOffsets()[shown];
    const std::u16string passage = pages.stringOfPage(shown).substr(0, 8);

    std::vector<std::u16string> onScreen;
    // Declared after the variables its callback captures by reference, so the handle is destroyed
    // before they are.
    auto relayout = foundation::NotificationCenter::defaultCenter().addObserver(
        OptionViewController::kFontSizeDidChangeNotification, nullptr, [&](const foundation::Notification&) {
            // Lays out anew first, because pageHolding searches the page starts and would find the
            // old page with the old ones.
            pages.paginate();
            onScreen.push_back(pages.stringOfPage(pageHolding(pages, readOffset)));
        });
    auto panel = openPanel();
    for (int i = 0; i < 3; ++i)
        host.tap(*panel->increaseButton());

    // Three taps of one step each: 18 to 19, 20 and 21, with one entry in onScreen for each.
    EXPECT_EQ(settings().readerSetting()->fontsize(), 21);
    ASSERT_EQ(onScreen.size(), 3u);
    for (const auto& page : onScreen)
        EXPECT_NE(page.find(passage), std::u16string::npos) << foundation::Unicode::toUtf8(page);
}

TEST_F(ReaderOptionsTest, backgroundAndSpacingAreStoredAndAnnouncedEvenWhenUnchanged)
{
    // Starts by night, so that choosing a background can be seen to bring the day theme back as
    // well as store the colour.
    store([](ReaderSetting& row) {
        row.setTheme(ReaderSetting::Night);
        row.setBackgroundColor(1);
        row.setRowspace(1);
    });
    auto panel = openPanel();
    // By night the mark shows nothing until a background is chosen.
    EXPECT_TRUE(panel->selectedBackgroundThemeView()->isHidden());
    posts(ReaderSettingManager::kReadingModeChangedNotification);
    posts(OptionViewController::kRowSpaceDidChangeNotification);

    host.tap(*panel->backGroundButtonArray()[3]);
    // Fetched once and read again after the later taps, so the checks also rely on the manager
    // changing this same row object.
    auto row = settings().readerSetting();
    EXPECT_EQ(row->backgroundColor(), 3);
    EXPECT_EQ(row->theme(), ReaderSetting::Day);
    EXPECT_FALSE(panel->selectedBackgroundThemeView()->isHidden());
    EXPECT_EQ(
        panel->selectedBackgroundThemeView()->center().x, panel->backGroundButtonArray()[3]->center().x);
    EXPECT_EQ(eventCount("read_setting_white"), 1);
    EXPECT_EQ(posted(ReaderSettingManager::kReadingModeChangedNotification), 1);

    host.tap(*panel->typeButton(1)); // the spacing already chosen
    // The stored value stays 1, yet the tap is still posted and counted; observers cannot take the
    // notification as proof of a new value.
    EXPECT_EQ(row->rowspace(), 1);
    EXPECT_EQ(posted(OptionViewController::kRowSpaceDidChangeNotification), 1);
    EXPECT_EQ(eventCount("read_setting_lineM"), 1);
    host.tap(*panel->typeButton(2));
    EXPECT_EQ(row->rowspace(), 2);
    EXPECT_EQ(eventCount("read_setting_lineL"), 1);
}

TEST_F(ReaderOptionsTest, flipStyleNoneStoresTwoAndResetsThePages)
{
    // The curl is stored first, so that choosing no animation is a real change and the page reset
    // has a reason to be posted.
    store([](ReaderSetting& row) { row.setPagemode(ReaderSetting::Curl); });
    openMoreSettings();
    EXPECT_TRUE(host::findRow(host, "仿真"));
    posts(FlipStyleVCtrl::kResetPageVCtrlNotification);

    ASSERT_TRUE(host::tapRow(host, "翻页方式"));
    settle();
    ASSERT_TRUE(host::tapRow(host, "无"));
    EXPECT_EQ(settings().readerSetting()->pagemode(), ReaderSetting::NoAnimation);
    EXPECT_EQ(posted(FlipStyleVCtrl::kResetPageVCtrlNotification), 1);
    EXPECT_EQ(eventCount("read_more_none"), 1);
    // The tick has to move on the open page itself, without going back and opening it again.
    EXPECT_EQ(host::findRow(host, "无")->accessoryType(), ui::TableViewCellAccessory::Checkmark);
    // The checked row again: counted, nothing stored or posted.
    ASSERT_TRUE(host::tapRow(host, "无"));
    // The event count goes up to 2 while the notification stays at 1, which tells a tap on the
    // current style apart from a change.
    EXPECT_EQ(eventCount("read_more_none"), 2);
    EXPECT_EQ(posted(FlipStyleVCtrl::kResetPageVCtrlNotification), 1);

    // Back on the more-settings page the first row names the new style.
    ASSERT_TRUE(host.tapTag(NavigationLook::kEditButtonTag)); // the app's back button
    // The way back has to finish before the first row can be found on the page underneath.
    settle();
    auto first = std::dynamic_pointer_cast<MoreSettingCell>(host::findRow(host, "翻页方式"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->flipLabel()->text(), "无");
}

TEST_F(ReaderOptionsTest, keepScreenOnSwitchesTheIdleTimerAndAutoPurchaseShowsWhatIsStored)
{
    openNovel(3, 0); // book "7", not on the shelf
    auto page = openMoreSettings();
    // Captures page by reference, so after page is assigned anew below, the same lambda reads the
    // cells of the new page. Section 1 holds the keep-screen-on switch and section 2 automatic
    // purchase.
    auto cellOf = [&](int section) {
        return std::dynamic_pointer_cast<MoreSettingCell>(page->tableView()->cellForRow({ section, 0 }));
    };
    auto keepOn = cellOf(1)->brightnessSwitch();
    ASSERT_TRUE(host.tap(*keepOn));
    EXPECT_TRUE(keepOn->isOn());
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    EXPECT_TRUE(settings().readerSetting()->alwaysbright());
    EXPECT_EQ(eventCount("read_more_bright"), 1);

    auto autoBuy = cellOf(2)->brightnessSwitch();
    host.tap(*autoBuy);
    // The switch is checked only after the write has run, because its final position follows what
    // was stored and not the tap.
    waitForWriters();
    EXPECT_FALSE(autoBuy->isOn()) << "nothing was stored for a book without a VIP record";
    EXPECT_EQ(RCBookInfoManager::getBookAutoPurchaseStatusWithBookID("7"), 0);

    // A VIP book on the shelf with automatic purchase stored on shows it on;
    // switched off, the page opened again shows it off.
    RCBookInfoManager::createBookInfoWithParams(foundation::Value { { "id", 7 }, { "vip", 1 } });
    // The book has to be in the store before its purchase status is updated on the next line.
    waitForWriters();
    RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId("7", true, nullptr);
    waitForWriters();
    // Opened again because the switch takes its position from the store when the page is built.
    page = openMoreSettings();
    autoBuy = cellOf(2)->brightnessSwitch();
    EXPECT_TRUE(autoBuy->isOn());
    host.tap(*autoBuy);
    waitForWriters();
    EXPECT_EQ(RCBookInfoManager::getBookAutoPurchaseStatusWithBookID("7"), 0);
    page = openMoreSettings();
    EXPECT_FALSE(cellOf(2)->brightnessSwitch()->isOn());

    // A printed book leaves the third section empty.
    chapters().setBookType(ChapterManager::PrintedBook);
    // The book type is changed under an open page, so the table has to be reloaded and laid out
    // before the cell is asked for again.
    page->tableView()->reloadData();
    window->layoutIfNeeded();
    EXPECT_TRUE(cellOf(2)->isHidden());
}

TEST_F(ReaderOptionsTest, monkeyRunsOnEachScreenWithoutFailing)
{
    // Gives the screens an open book to work on. Settings are not put back between the three runs,
    // so a later screen starts from whatever the earlier input left stored.
    openNovel(3, 0);
    struct Screen {
        const char* name;
        std::function<void()> open;
    };
    std::vector<Screen> screens = {
        { "options", [&] { openPanel(); } },
        { "more settings", [&] { openMoreSettings(); } },
        { "page-turn style",
            [&] {
                auto page = std::make_shared<FlipStyleVCtrl>();
                window->setRootViewController(DUVOBaseNavCtrl::make(page));
                settle();
            } },
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.open();
        host::MonkeyOptions options;
        // A fixed seed repeats the same input in every run, so a failure can be brought back.
        options.seed = 7;
        options.events = 10000;
        // Whatever is tapped or dragged, the stored font size and dimming must stay within their
        // limits. The small allowance on the upper brightness limit covers rounding between the
        // slider's float and the stored double.
        options.check = [&](int) {
            auto row = settings().readerSetting();
            return row->fontsize() >= ReaderSetting::kMinFontsize
                && row->fontsize() <= ReaderSetting::kMaxFontsize && row->brightness() >= 0
                && row->brightness() <= ReaderSetting::kMaxBrightness + 1e-6;
        };
        auto report = host::runMonkey(host, options);
        EXPECT_TRUE(report.ok) << report.failure;
        // The full number shows that the run was not cut short.
        EXPECT_EQ(report.events, 10000);
    }
}

TEST_F(ReaderOptionsTest, screenshotsOfThePanelByDayAndNightAndOfTheMoreSettingsPage)
{
    // Probes in pixels of the 2x screen.
    auto orange = [](int r, int g, int b) { return r > 180 && g > 100 && g < 190 && b < 120; };
    auto white = [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; };
    // Scale 1 means the rectangles are already in pixels, like the probes and unlike the areas in
    // the bars' screenshot test.
    auto inked = [](const ui::Image& shot, ui::Rect pixels, const std::function<bool(int, int, int)>& ink) {
        return testsupport::inkedPixels(shot, pixels, 1, ink);
    };
    openNovel(3, 0);
    for (int theme : { 0, 1 }) {
        SCOPED_TRACE(theme);
        // Every value that shows in the probes is set for both themes, so the two passes differ
        // only in the theme. Dimming 0.1 leaves 0.5 - 0.1 = 0.4 of 0.5 on the slider, which puts
        // the thumb between the probes at 300 and 570.
        store([theme](ReaderSetting& row) {
            row.setTheme(theme);
            row.setBackgroundColor(2);
            row.setBrightness(0.1);
            row.setFontsize(18);
            row.setRowspace(1);
        });
        openPanel();
        auto shot = host.screenshot();
        ASSERT_TRUE(shot);
        EXPECT_TRUE(shot->writePng(home() / (theme ? "options-night.png" : "options-day.png")));
        // The slider shows the light: 0.1 of dimming leaves it four fifths along.
        testsupport::expectProbes(*shot,
            {
                { "page above the panel", 375, 400, { 0, 0, 0 } },
                { "panel", 375, 900, { 33, 33, 33 } },
                { "slider left of the thumb", 300, 851, { 206, 128, 65 } },
                { "slider right of the thumb", 570, 851, { 159, 159, 159 } },
                { "first background", 73, 990, { 201, 188, 159 } },
                { "fifth background", 677, 990, { 212, 194, 196 } },
                { "chosen line spacing's border", 271, 1268, { 206, 128, 65 } },
            },
            1, 3);
        // The chosen background is ringed and ticked by day only.
        const int ring = inked(*shot, { 330, 940, 90, 100 }, orange);
        if (theme == 0) {
            EXPECT_GT(ring, 800);
        } else {
            // By night the mark is hidden although background 2 is still stored.
            EXPECT_EQ(ring, 0);
        }
    }
    // Makes the first of the two switches below show orange; book "7" is not on the shelf, so
    // automatic purchase stays off and has no orange at all.
    store([](ReaderSetting& row) { row.setAlwaysbright(true); });
    openMoreSettings();
    auto more = host.screenshot();
    EXPECT_TRUE(more->writePng(home() / "more-settings.png"));
    testsupport::expectProbes(*more,
        { { "navigation bar", 375, 30, { 58, 58, 58 } }, { "background", 375, 800, { 240, 240, 240 } },
            { "first row", 375, 200, { 255, 255, 255 } } },
        1, 3);
    EXPECT_GT(inked(*more, { 290, 60, 170, 50 }, white), 800) << "the title";
    EXPECT_GT(inked(*more, { 600, 285, 120, 75 }, orange), 2000) << "screen always on: on";
    EXPECT_EQ(inked(*more, { 600, 405, 120, 75 }, orange), 0) << "automatic purchase: off";
    host::tapRow(host, "翻页方式");
    settle();
    auto flip = host.screenshot();
    EXPECT_TRUE(flip->writePng(home() / "flip-style.png"));
    // The test stores no page mode, so the tick on the curl comes from the fresh settings row.
    EXPECT_GT(inked(*flip, { 660, 140, 80, 65 }, orange), 80) << "the curl is ticked";
    EXPECT_EQ(inked(*flip, { 660, 230, 80, 65 }, orange), 0) << "no page turn is not";
    // Copies the pictures out of the test's own home only when the variable is set. The directory
    // has to exist already, since copy_file does not create it and throws on failure; older
    // pictures of the same name are replaced.
    if (const char* dir = std::getenv("READER_SHOTS_DIR"))
        for (auto name : { "options-day.png", "options-night.png", "more-settings.png", "flip-style.png" })
            std::filesystem::copy_file(home() / name, std::filesystem::path(dir) / name,
                std::filesystem::copy_options::overwrite_existing);
}
