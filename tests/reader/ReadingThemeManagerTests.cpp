/*
 * Checks how the reader's themes are loaded from a property list, built into theme objects and
 * picked by the current settings. The fixture feeds the shared manager a settings provider that
 * reads a field of the test, so a test changes that field and asks for the current theme again.
 * Some tests replace the manager's theme array, which outlives them, so teardown loads the shipped
 * list back. Lists with unusable content are written to the test's home and read from there.
 */
#include "platform/foundation/Log.h"
#include "reader/controls/ReadingThemeManager.h"
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ReadingThemeManagerTest : public testsupport::TestHome {
protected:
    ReadingThemeManager& manager = ReadingThemeManager::shareReadingThemeManager();
    ReaderThemeSettings settings;

    void SetUp() override
    {
        TestHome::SetUp();
        // The lambda reads the field at call time, so assigning settings later in a test is enough
        // to switch themes.
        manager.setSettingsProvider([this] { return settings; });
    }
    void TearDown() override
    {
        // The provider captures this fixture, so it must go before the fixture is destroyed.
        manager.setSettingsProvider(nullptr);
        // The manager is shared by all tests; without this reload, a one-entry or empty array
        // stored by one test would reach the next.
        manager.storeThemeArray(ReadingThemeManager::readThemeList(
            ReadingThemeManager::resourcesDirectory() / ReadingThemeManager::kThemeListName));
        TestHome::TearDown();
    }
};

TEST_F(ReadingThemeManagerTest, themeListHoldsFiveDayThemesInOrder)
{
    const auto& themes = manager.themeArray();
    ASSERT_EQ(themes.size(), 5u);
    for (std::size_t i = 0; i < themes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(themes[i]->background, static_cast<long>(i));
        EXPECT_EQ(themes[i]->theme, 0);
        EXPECT_TRUE(themes[i]->articleColor);
        EXPECT_TRUE(themes[i]->topBottomTitleColor);
        ASSERT_TRUE(themes[i]->backgroundImage);
        EXPECT_EQ(themes[i]->backgroundImage->scale(), 2);
        EXPECT_TRUE(themes[i]->batteryImage);
        // Only the first theme is drawn stretched.
        EXPECT_EQ(themes[i]->drawsStretched(), i == 0);
    }
    EXPECT_EQ(themes[3]->description(), "<background = 3, theme = 0>");
}

TEST_F(ReadingThemeManagerTest, currentThemeFollowsTheSettings)
{
    struct Case {
        ReaderThemeSettings settings;
        std::optional<long> background; // nothing: no theme
        long theme;
    };
    // With theme 0 the background colour is an index into the list, so 4 gives the last of five
    // themes, while 5 and -1 give none. With theme 1 the colour is ignored: even 99 yields
    // background 0.
    const Case cases[] = {
        { { 0, 0 }, 0, 0 },
        { { 0, 4 }, 4, 0 },
        { { 0, 5 }, std::nullopt, 0 },
        { { 0, -1 }, std::nullopt, 0 },
        { { 1, 3 }, 0, 1 },
        { { 1, 99 }, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.settings.theme) + "/" + std::to_string(c.settings.backgroundColor));
        settings = c.settings;
        auto theme = manager.currentReadingTheme();
        ASSERT_EQ(theme != nullptr, c.background.has_value());
        if (!theme)
            continue;
        EXPECT_EQ(theme->background, *c.background);
        EXPECT_EQ(theme->theme, c.theme);
    }
    settings = { 1, 0 };
    auto night = manager.currentReadingTheme();
    // The night theme is a new object on each call, whereas a day theme is the same stored object
    // every time, as the last check shows.
    EXPECT_NE(night, manager.currentReadingTheme());
    EXPECT_EQ(night->articleColor, ui::Color::rgb(105, 105, 105));
    EXPECT_TRUE(night->backgroundImage);
    EXPECT_TRUE(night->batteryImage);
    settings = { 0, 2 };
    EXPECT_EQ(manager.currentReadingTheme(), manager.currentReadingTheme());
}

TEST_F(ReadingThemeManagerTest, missingListOrBadValuesLeaveThingsEmpty)
{
    EXPECT_TRUE(ReadingThemeManager::readThemeList(home() / "none.plist").empty());
    std::ofstream(home() / "bad.plist") << "not a list";
    EXPECT_TRUE(ReadingThemeManager::readThemeList(home() / "bad.plist").empty());

    // Five hex digits give no colour, three are doubled digit by digit (abc becomes AA BB CC, with
    // or without a leading hash sign), and an unknown image name gives no image. The entry itself
    // stays.
    manager.storeThemeArray(foundation::Value::parse(
        R"([{"articleColor":"#12345","topBottomTitleColor":"abc","backgroundImage":"nothing"}])"));
    ASSERT_EQ(manager.themeArray().size(), 1u);
    EXPECT_FALSE(manager.themeArray()[0]->articleColor);
    EXPECT_EQ(manager.themeArray()[0]->topBottomTitleColor, ui::Color::rgb(0xAA, 0xBB, 0xCC));
    EXPECT_FALSE(manager.themeArray()[0]->backgroundImage);

    manager.storeThemeArray(foundation::Value::array());
    settings = { 0, 0 };
    EXPECT_EQ(manager.currentReadingTheme(), nullptr);
}

TEST_F(ReadingThemeManagerTest, resourcesFolderCanBeMovedAtRunTime)
{
    fs::create_directories(home() / "res");
    std::ofstream(home() / "res" / "theme.plist") << "<?xml version=\"1.0\"?><plist "
                                                     "version=\"1.0\"><array><dict><key>articleColor</"
                                                     "key><string>#010203</string></dict></array></plist>";
    ::setenv(ReadingThemeManager::kResourcesEnvironment, (home() / "res").c_str(), 1);
    // Both reads happen while the variable is set, and it is unset before the first assertion, so
    // a failure cannot leave it set for later tests.
    const auto directory = ReadingThemeManager::resourcesDirectory();
    const auto list = ReadingThemeManager::readThemeList(directory / ReadingThemeManager::kThemeListName);
    ::unsetenv(ReadingThemeManager::kResourcesEnvironment);
    EXPECT_EQ(directory, home() / "res");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["articleColor"], "#010203");
    EXPECT_EQ(ReadingThemeManager::resourcesDirectory(), fs::path(READER_RESOURCES_DIR));
}

TEST_F(ReadingThemeManagerTest, damagedTextInTheThemeListIsSkippedInsteadOfAborting)
{
    // libplist aborts when a text with a NUL inside is read the usual way.
    using namespace std::string_literals;
    // The s suffix keeps the text beyond the NUL. The literal is split after \0 because an octal
    // escape takes up to three digits: joined to 0203 it would become \002 followed by 03.
    const std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                            "<dict><key>articleColor</key><string>#01\0"
                            "0203</string><key>backgroundImage</key><string>bg</string></dict>"
                            "<dict><key>batteryImage</key><integer>3</integer></dict>"
                            "<dict><key>articleColor</key><string>#040506</string></dict></array></plist>"s;
    // A binary list: [{"articleColor": "#\xff\xfe"}], text that is not UTF-8.
    const std::string binary = std::string("bplist00\xa1\x01\xd1\x02\x03\x5c"
                                           "articleColor\x53#\xff\xfe\x08\x0a\x0d\x1a",
                                   34)
        + std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x04" + std::string(8, '\0')
        + std::string(7, '\0') + "\x1e";
    std::ofstream(home() / "damaged.plist", std::ios::binary) << xml;
    std::ofstream(home() / "damaged.bplist", std::ios::binary) << binary;
    std::vector<std::string> logged;
    auto sink = foundation::Log::addSink(
        [&](foundation::Log::Level, const std::string& line) { logged.push_back(line); });

    // Themes keep their places; only the bad values are left out.
    const auto list = ReadingThemeManager::readThemeList(home() / "damaged.plist");
    ASSERT_EQ(list.size(), 3u);
    // The first entry loses its colour but keeps its image name; the second loses its only value
    // and stays as an empty object, so the third keeps index 2.
    EXPECT_EQ(list[0], (foundation::Value { { "backgroundImage", "bg" } }));
    EXPECT_EQ(list[1], foundation::Value::object());
    EXPECT_EQ(list[2]["articleColor"], "#040506");
    const auto fromBinary = ReadingThemeManager::readThemeList(home() / "damaged.bplist");
    ASSERT_EQ(fromBinary.size(), 1u);
    EXPECT_EQ(fromBinary[0], foundation::Value::object());
    EXPECT_NO_THROW(fromBinary.dump());
    // One line for each value left out: two from the XML list, one from the binary list.
    EXPECT_EQ(logged.size(), 3u);
}

} // namespace
