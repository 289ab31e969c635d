#include "tests/bookdata/BookStoreTest.h"

#include "bookdata/Model.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCChapterInfoManager.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <mutex>
#include <sys/stat.h>

using foundation::Value;

namespace {

class RCCoreDataManagerTest : public BookStoreTest {
protected:
    std::vector<std::string> crashLines() { return m_lines; }
    void SetUp() override
    {
        BookStoreTest::SetUp();
        m_sink = foundation::Log::addSink([this](foundation::Log::Level level, const std::string& text) {
            if (level == foundation::Log::Level::Error)
                m_lines.push_back(text);
        });
    }
    std::vector<std::string> m_lines;
    foundation::Observation m_sink;
};

} // namespace

TEST_F(RCCoreDataManagerTest, aSavedTemporaryContextReachesMainAtOnceAndTheFileThroughTheCascade)
{
    auto& manager = RCCoreDataManager::defaultManager();
    struct stat info { };
    ASSERT_EQ(::stat((documents() / "Model.sqlite").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The root saves on its own queue, so its notification may reach this
    // observer while the main context's is still being delivered.
    std::mutex mutex;
    std::vector<const void*> savers;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        store::Context::didSaveNotification, [&](const foundation::Notification& n) {
            std::lock_guard lock(mutex);
            savers.push_back(n.sender);
        });
    auto child = RCCoreDataManager::temporaryChildContext();
    child->performBlockAndWait([&] {
        child->insertObject(Model::kSearchHistory)->setValue("title", "word");
        child->save();
    });
    auto found = manager.getDataWithEntityName(Model::kSearchHistory, std::nullopt, nullptr, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 1u);

    auto saved = [&] {
        std::lock_guard lock(mutex);
        return savers;
    };
    ASSERT_TRUE(foundation::RunLoop::runUntil([&] { return saved().size() == 3; }));
    auto order = saved();
    EXPECT_EQ(order[0], child.get());
    std::sort(order.begin() + 1, order.end());
    std::vector<const void*> parents
        = { manager.managedObjectContext().get(), manager.privateObjectContext().get() };
    std::sort(parents.begin(), parents.end());
    EXPECT_EQ(std::vector<const void*>(order.begin() + 1, order.end()), parents);
    EXPECT_FALSE(manager.managedObjectContext()->hasChanges());
    EXPECT_FALSE(manager.privateObjectContext()->hasChanges());

    auto other = store::Coordinator::open(manager.storeURL(), Model::shared());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->count(store::FetchRequest(Model::kSearchHistory)), 1u);
}

TEST_F(RCCoreDataManagerTest, savesOfAnotherStoreOrOfAContextWithoutParentCauseNoSave)
{
    auto coordinator = store::Coordinator::open(documents() / "Other.sqlite", Model::shared());
    ASSERT_TRUE(coordinator);
    auto otherRoot = store::Context::make(store::ConcurrencyType::PrivateQueue, coordinator);
    auto otherMain = store::Context::make(store::ConcurrencyType::MainQueue, otherRoot);
    otherMain->insertObject(Model::kSearchHistory);
    ASSERT_TRUE(otherMain->save());
    foundation::RunLoop::drain();
    EXPECT_TRUE(otherRoot->hasChanges()); // nobody carried it on

    auto loneRoot = store::Context::make(
        store::ConcurrencyType::MainQueue, RCCoreDataManager::defaultManager().persistentStoreCoordinator());
    loneRoot->insertObject(Model::kSearchHistory);
    ASSERT_TRUE(loneRoot->save());
    foundation::RunLoop::drain();
    EXPECT_FALSE(RCCoreDataManager::defaultManager().managedObjectContext()->hasChanges());
}

TEST_F(RCCoreDataManagerTest, validationErrorsAreReportedWithTheirTexts)
{
    const std::string close = " , Please double-tap the home button and close this application by swiping "
                              "the application screenshot upwards";
    auto error = [](long code, std::string key = "title") {
        return store::Error { store::Error::cocoaDomain, code, "failed", "SearchHistory", key, {} };
    };
    struct Case {
        store::Error error;
        std::string text;
    };
    const std::vector<Case> cases = {
        { error(1550), "generated validation error (Code 1550)" },
        { error(1570), "the 'title' property is missing (Code 1570)." },
        { error(1580), "the 'title' relationship count is too small (Code 1580)." },
        { error(1590), "the 'title' relationship count is too large (Code 1590)." },
        { error(1600, "folder"),
            "SearchHistory delete was denied because there are associated folder\n(Error Code "
            "\u27A51600)\n\n" },
        { error(1610), "the 'title' number is too large (Code 1610)." },
        { error(1620), "the 'title' number is too small (Code 1620)." },
        { error(1630), "the 'title' date is too late (Code 1630)." },
        { error(1640), "the 'title' date is too soon (Code 1640)." },
        { error(1650), "the 'title' date is invalid (Code 1650)." },
        { error(1660), "the 'title' text is too long (Code 1660)." },
        { error(1670), "the 'title' text is too short (Code 1670)." },
        { error(1680), "the 'title' text doesn't match the specified pattern (Code 1680)." },
        { error(1700), "Unhandled error code 1700 in showValidationError method" },
        { store::Error {
              store::Error::cocoaDomain, 1560, "", "", "", { error(1570, "a"), error(1660, "b") } },
            "the 'a' property is missing (Code 1570).the 'b' text is too long (Code 1660)." },
        { store::Error { store::Error::cocoaDomain, 1560, "", "", "", {} }, "" },
    };
    for (const auto& c : cases) {
        m_lines.clear();
        RCCoreDataManager::showValidationError(&c.error);
        EXPECT_EQ(m_lines, std::vector<std::string> { "Core Data Save  Error : " + c.text + close })
            << c.error.code;
    }

    m_lines.clear();
    RCCoreDataManager::showValidationError(nullptr);
    auto foreign = error(1570);
    foreign.domain = store::Error::sqliteDomain;
    RCCoreDataManager::showValidationError(&foreign);
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(RCCoreDataManagerTest, getDataSortsByTheKeyAndDirectionOfTheSortDictionary)
{
    auto& manager = RCCoreDataManager::defaultManager();
    for (const char* title : { "b", "c", "a" })
        manager.newObjectByEntityName(Model::kSearchHistory)->setValue("title", title);
    ASSERT_TRUE(manager.managedObjectContext()->save());

    auto titles = [&](const Value& sort, unsigned limit) {
        std::string result;
        auto objects = manager.getDataWithEntityName(Model::kSearchHistory, std::nullopt, sort, limit);
        for (const auto& object : objects.value())
            result += object->stringValue("title").value_or("?");
        return result;
    };
    EXPECT_EQ(titles({ { "key", "title" }, { "sort", "desc" } }, 0), "cba");
    EXPECT_EQ(titles({ { "key", "title" }, { "sort", "DESC" } }, 0), "abc");
    EXPECT_EQ(titles({ { "key", "title" } }, 2), "ab");
    EXPECT_EQ(manager.getDataWithEntityName(42, std::nullopt, nullptr, 0)->size(), 0u);
    EXPECT_FALSE(manager.getDataWithEntityName("Nothing", std::nullopt, nullptr, 0));
    EXPECT_EQ(manager.newObjectByEntityName(nullptr), nullptr);
}

TEST_F(RCCoreDataManagerTest, anUnreadableStoreFileIsLoggedAndLeftInPlace)
{
    testsupport::TempDir home;
    std::filesystem::create_directories(home.path() / "Documents");
    const auto file = home.path() / "Documents" / "Model.sqlite";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("not a database, but long enough to be read as a header of one", f);
        std::fclose(f);
    }
    foundation::AppHome::setRoot(home.path());
    auto& manager = RCCoreDataManager::defaultManager();
    EXPECT_EQ(manager.persistentStoreCoordinator(), nullptr);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0].rfind("addPersistentStore Error : ", 0), 0u) << m_lines[0];
    EXPECT_FALSE(manager.getDataWithEntityName(Model::kBookInfo, std::nullopt, nullptr, 0));
    // Writers and readers run on without a store.
    RCBookInfoManager::createBookInfoWithParams({ { "id", 1 } });
    RCBookInfoManager::createWifiTranformTxtBookWithBookName(std::string("a.txt"));
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        Value::array({ { { "id", 1 } } }), 0, std::string("1"));
    waitForWriters();
    EXPECT_FALSE(RCBookInfoManager::getAllBooks());
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(std::string("1")), -1);
    EXPECT_TRUE(std::filesystem::exists(file));
    foundation::AppHome::setRoot(home.path() / "next");
    RCCoreDataManager::defaultManager();
}

TEST_F(RCCoreDataManagerTest, defaultDataImportedIsReadFromTheStoreMetadata)
{
    auto& manager = RCCoreDataManager::defaultManager();
    EXPECT_FALSE(manager.isDefaultDataAlreadyImportedForStoreWithURL(
        manager.storeURL(), RCCoreDataManager::kStoreType));
    manager.persistentStoreCoordinator()->setMetadata(RCCoreDataManager::kDefaultDataImportedKey, true);
    EXPECT_TRUE(manager.isDefaultDataAlreadyImportedForStoreWithURL(
        manager.storeURL(), RCCoreDataManager::kStoreType));
    EXPECT_TRUE(
        manager.isDefaultDataAlreadyImportedForStoreWithURL(documents() / "missing.sqlite", "SQLite"));
}
