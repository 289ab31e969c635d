#include "tests/bookdata/BookStoreTest.h"

#include "reader/controls/ReaderSettingManager.h"

#include "account/DUVOApplication.h"
#include "bookdata/Model.h"

namespace {

class ReaderSettingManagerTest : public BookStoreTest {
protected:
    void SetUp() override
    {
        BookStoreTest::SetUp();
        logIn(7);
        ReaderSettingManager::shareUserDataManager().setReaderSetting(nullptr);
    }
    void TearDown() override
    {
        ReaderSettingManager::shareUserDataManager().setReaderSetting(nullptr);
        DUVOApplication::sharedApplication().setUser(nullptr);
        BookStoreTest::TearDown();
    }
    void logIn(std::int64_t passId)
    {
        auto user = std::make_shared<User>();
        user->passid = passId;
        DUVOApplication::sharedApplication().setUser(user);
    }
    std::size_t rowsFor(std::int64_t passId)
    {
        store::FetchRequest request(ReaderSetting::kEntityName);
        request.predicate = store::Predicate::format("passid = %@", { passId });
        return RCCoreDataManager::defaultManager().persistentStoreCoordinator()->count(request).value_or(99);
    }
};

TEST_F(ReaderSettingManagerTest, eachPassIdGetsOneRowWithDefaultsInRange)
{
    auto& manager = ReaderSettingManager::shareUserDataManager();
    auto setting = manager.readerSetting();
    EXPECT_EQ(manager.readerSetting(), setting);
    EXPECT_EQ(setting->passid(), 7);
    EXPECT_EQ(rowsFor(7), 1u);
    EXPECT_GE(setting->fontsize(), ReaderSetting::kMinFontsize);
    EXPECT_LE(setting->fontsize(), ReaderSetting::kMaxFontsize);
    EXPECT_GE(setting->rowspace(), 0);
    EXPECT_LE(setting->rowspace(), 2);
    EXPECT_EQ(setting->theme(), ReaderSetting::Day);
    EXPECT_GE(setting->backgroundColor(), 0);
    EXPECT_LE(setting->backgroundColor(), 4);
    EXPECT_GE(setting->brightness(), 0.0);
    EXPECT_LE(setting->brightness(), ReaderSetting::kMaxBrightness);
    EXPECT_TRUE(
        setting->pagemode() == ReaderSetting::Curl || setting->pagemode() == ReaderSetting::NoAnimation);
    EXPECT_FALSE(setting->alwaysbright());

    setting->setFontsize(24);
    manager.persistentReaderSetting(setting);
    EXPECT_EQ(manager.contentFont().pointSize, 24.0);

    // A new user keeps the cached row until the refresh, then gets a row of its own.
    logIn(8);
    EXPECT_EQ(manager.readerSetting(), setting);
    manager.refreshReadingTheme();
    EXPECT_EQ(manager.readerSetting()->passid(), 8);
    EXPECT_NE(manager.readerSetting()->fontsize(), 24);

    logIn(7);
    manager.refreshReadingTheme();
    EXPECT_EQ(manager.readerSetting()->fontsize(), 24);
    EXPECT_EQ(rowsFor(7), 1u);
    EXPECT_EQ(rowsFor(8), 1u);
}

TEST_F(ReaderSettingManagerTest, dayNightSwitchIsSavedAndAnnounced)
{
    auto& manager = ReaderSettingManager::shareUserDataManager();
    std::vector<foundation::Value> posted;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        ReaderSettingManager::kReadingModeChangedNotification,
        [&](const foundation::Notification& n) { posted.push_back(n.userInfo); });

    manager.changeReadingTheme();
    EXPECT_EQ(manager.readerSetting()->theme(), ReaderSetting::Night);
    waitForWriters();
    foundation::RunLoop::drain();
    auto other = store::Coordinator::open(RCCoreDataManager::defaultManager().storeURL(), Model::shared());
    auto rows = other->fetchObjects(store::FetchRequest(ReaderSetting::kEntityName));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->front()->integerValue(ReaderSetting::kTheme), 1);

    manager.changeReadingTheme();
    EXPECT_EQ(manager.readerSetting()->theme(), ReaderSetting::Day);
    const foundation::Value expected = { { "type", "readerSettingManager" } };
    EXPECT_EQ(posted, (std::vector<foundation::Value> { expected, expected }));
}

} // namespace
