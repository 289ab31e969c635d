/*
 * These tests drive contexts, coordinators and the SQLite file below them as one stack: a child
 * context saves into the main context, the main context into the root context, and the coordinator
 * reads and writes the file. A save in a child or in the main context is visible to the
 * coordinator straight away, although the contexts above the saver still report changes. Tests
 * that look at the file from outside first drop the main context, the root context and the
 * coordinator, then inspect the bytes or open the file again with the same or another model. Work
 * in private-queue contexts runs inside blocks.
 */
#include "tests/platform/store/StoreFixture.h"

#include "platform/foundation/NotificationCenter.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

using namespace storetest;
using store::ConcurrencyType;
using store::Context;
using store::FetchRequest;
using store::Predicate;

// The fixture's SetUp has already created the store, so the test only looks at the file it left
// behind.
TEST_F(StoreTest, firstOpenCreatesAFileOnlyTheUserCanRead)
{
    struct stat info { };
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // st_mode also carries the file type; the mask keeps the nine permission bits, and 0600 is
    // read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, childSaveIsSeenByMainAtOnceAndByANewStoreOverTheFile)
{
    std::vector<const void*> savers;
    // The observer is not limited to one context, so it records the sender of each save announced
    // from here on.
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        Context::didSaveNotification, [&](const foundation::Notification& n) { savers.push_back(n.sender); });
    auto child = Context::make(ConcurrencyType::PrivateQueue, m_main);
    child->performBlockAndWait([&] {
        child->insertObject("Item")->setValue("name", "first");
        EXPECT_TRUE(child->hasChanges());
        EXPECT_TRUE(child->save());
        EXPECT_FALSE(child->hasChanges());
    });
    // One child save must announce itself exactly once, with the child as sender and no parent in
    // the list. The check stands before the main context saves, so that save cannot add to it.
    EXPECT_EQ(savers, std::vector<const void*> { child.get() });
    EXPECT_EQ(names(m_main->fetch(FetchRequest("Item"))), std::vector<std::string> { "first" });
    // The parent holds the child's changes until it saves itself.
    EXPECT_TRUE(m_main->hasChanges());
    EXPECT_TRUE(m_main->save());
    // The root is never saved in this test, so its flag stays set even though the store opened
    // next already finds the row. hasChanges on a parent therefore does not tell whether a row is
    // on disk.
    EXPECT_TRUE(m_root->hasChanges());

    // This second coordinator shares nothing with the fixture's contexts, so whatever it finds
    // must come from the file, while the first coordinator still has it open.
    auto other = store::Coordinator::open(file(), itemModel());
    ASSERT_TRUE(other);
    auto found = other->fetchObjects(FetchRequest("Item"));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front()->stringValue("name"), "first");
    EXPECT_EQ(found->front()->stringValue("tag"), "none"); // the model's default
}

TEST_F(StoreTest, mainObjectsFollowChildSavesUnlessTheyHaveOwnChanges)
{
    insertItems({ { "a", 1, 0 }, { "b", 2, 0 } });
    auto mainObjects = m_main->fetch(FetchRequest("Item"));
    ASSERT_TRUE(mainObjects && mainObjects->size() == 2);
    auto a = (*mainObjects)[0];
    auto b = (*mainObjects)[1];
    // Only b gets an unsaved change in the main context; a stays clean, which is the one
    // difference between them when the child writes 99 to both.
    b->setValue("rank", 20);

    auto child = Context::make(ConcurrencyType::PrivateQueue, m_main);
    child->performBlockAndWait([&] {
        auto objects = child->fetch(FetchRequest("Item"));
        for (auto& object : *objects)
            object->setValue("rank", 99);
        EXPECT_TRUE(child->save());
    });
    auto again = m_main->fetch(FetchRequest("Item"));
    ASSERT_TRUE(again && again->size() == 2);
    EXPECT_EQ((*again)[0], a); // one object per row in a context
    EXPECT_EQ(a->integerValue("rank"), 99);
    // The unsaved 20 in the main context wins over the 99 the child saved, while the clean object
    // a took the 99.
    EXPECT_EQ(b->integerValue("rank"), 20);
    ASSERT_TRUE(m_main->save());
    auto fresh = m_coordinator->fetchObjects(FetchRequest("Item"));
    // Saving the main context then writes b's 20 over the child's 99 in the store as well, so the
    // last context to save decides.
    EXPECT_EQ((*fresh)[1]->integerValue("rank"), 20);
}

TEST_F(StoreTest, deletesHideRowsBeforeAndAfterTheSave)
{
    insertItems({ { "a", 1, 0 }, { "b", 2, 0 } });
    auto objects = *m_main->fetch(FetchRequest("Item"));
    m_main->deleteObject(objects[0]);
    EXPECT_EQ(names(m_main->fetch(FetchRequest("Item"))), std::vector<std::string> { "b" });
    // The coordinator knows nothing of the pending delete and still counts both rows, while the
    // fetch through the main context already leaves the deleted one out.
    EXPECT_EQ(m_coordinator->count(FetchRequest("Item")), 2u); // not saved yet
    ASSERT_TRUE(m_main->save());
    EXPECT_EQ(m_coordinator->count(FetchRequest("Item")), 1u);

    // Deleting an object that was never saved only forgets it.
    auto child = Context::make(ConcurrencyType::PrivateQueue, m_main);
    child->performBlockAndWait([&] {
        auto temporary = child->insertObject("Item");
        child->deleteObject(temporary);
        // The insert and the delete cancel out, so the context has nothing left to save.
        EXPECT_FALSE(child->hasChanges());
    });
}

TEST_F(StoreTest, aDeletedValueLeavesNoCopyInTheFile)
{
    const std::string secret = "revoked-cookie-5f0e2a";
    insertItems({ { secret, 1, 0 }, { "kept", 2, 0 } });
    FetchRequest request("Item");
    request.predicate = Predicate::format("name = %@", { secret });
    auto objects = *m_main->fetch(request);
    ASSERT_EQ(objects.size(), 1u);
    m_main->deleteObject(objects[0]);
    ASSERT_TRUE(m_main->save());

    // Closing the last connection moves everything from the WAL into the file.
    m_main.reset();
    m_root.reset();
    // SQLite removes the -wal file when the last connection closes, so all three references have
    // to go before the check below can hold.
    m_coordinator.reset();
    ASSERT_FALSE(std::filesystem::exists(file().string() + "-wal"));
    std::ifstream in(file(), std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Finding the surviving value proves that the file was really read and that row data sits in
    // it as plain bytes. Without this, an empty read would also pass the search for the secret.
    EXPECT_NE(bytes.find("kept"), std::string::npos);
    EXPECT_EQ(bytes.find(secret), std::string::npos);
}

// While the store stays open (what a kill leaves on disk), a deleted or
// replaced secret is in neither the file nor its WAL; other values may be.
TEST_F(StoreTest, aRemovedSecretLeavesNoCopyInTheFileOrItsWal)
{
    using store::AttributeType;
    auto model = std::make_shared<store::Model>();
    // Only the cookie attribute sets the sixth field. The test then removes a cookie in both
    // possible ways, by deleting its row and by replacing its value.
    model->addEntity(store::Entity("Account",
        { { "name", AttributeType::String },
            { "cookie", AttributeType::String, nullptr, true, false, true } }));
    const auto path = documents() / "Accounts.sqlite";
    auto coordinator = store::Coordinator::open(path, model);
    ASSERT_TRUE(coordinator);
    auto context = store::Context::make(store::ConcurrencyType::MainQueue, coordinator);
    // Reads both files afresh on each call, because every save changes them. A -wal file that does
    // not exist simply adds no bytes.
    auto contents = [&path] {
        std::string bytes;
        for (const auto& name : { path.string(), path.string() + "-wal" }) {
            std::ifstream in(name, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return bytes;
    };

    auto revoked = context->insertObject("Account");
    revoked->setValue("name", "first-account");
    revoked->setValue("cookie", "revoked-cookie-9c41d7");
    auto renewed = context->insertObject("Account");
    renewed->setValue("name", "second-account");
    renewed->setValue("cookie", "old-cookie-e2b870");
    ASSERT_TRUE(context->save());
    // The cookie must be findable before it is removed; otherwise its absence later would say
    // nothing about the removal.
    ASSERT_NE(contents().find("revoked-cookie-9c41d7"), std::string::npos);

    context->deleteObject(revoked);
    renewed->setValue("cookie", "new-cookie-51fa03");
    ASSERT_TRUE(context->save());
    const auto bytes = contents();
    EXPECT_EQ(bytes.find("revoked-cookie-9c41d7"), std::string::npos);
    // The name is not marked like the cookie, but it goes with its deleted row and must not be
    // left behind either.
    EXPECT_EQ(bytes.find("first-account"), std::string::npos);
    EXPECT_EQ(bytes.find("old-cookie-e2b870"), std::string::npos);
    // The replacement has to be present, which shows that the second save did reach the files.
    EXPECT_NE(bytes.find("new-cookie-51fa03"), std::string::npos);
}

TEST_F(StoreTest, valuesAreStoredInTheTypeOfTheirAttribute)
{
    struct Case {
        const char* key;
        foundation::Value given;
        foundation::Value stored;
    };
    // Each case gives the value set and the value read back. Text that is a number becomes one,
    // 3.9 loses its fraction and gives 3, "twelve" has no number in it and gives null, and a flag
    // of 7 becomes 1. The null set on tag stays null and does not fall back to the default "none".
    const std::vector<Case> cases = {
        { "name", 1024, "1024" },
        { "name", "it's 100%", "it's 100%" },
        { "rank", "12", 12 },
        { "rank", 3.9, 3 },
        { "rank", "twelve", nullptr },
        { "score", 2, 2.0 },
        { "flag", true, 1 },
        { "flag", 7, 1 },
        { "seen", 1700000000.5, 1700000000.5 },
        { "tag", nullptr, nullptr },
    };
    auto child = Context::make(ConcurrencyType::PrivateQueue, m_main);
    child->performBlockAndWait([&] {
        for (const auto& c : cases)
            child->insertObject("Item")->setValue(c.key, c.given);
        // A failed ASSERT returns only from this lambda, not from the test, so the size check
        // below is still needed before the rows are indexed.
        ASSERT_TRUE(child->save());
    });
    auto stored = m_coordinator->fetchObjects(FetchRequest("Item"));
    ASSERT_TRUE(stored && stored->size() == cases.size());
    // No sort is asked for; row i is matched with case i because the rows are expected back in the
    // order they were inserted.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ((*stored)[i]->value(cases[i].key), cases[i].stored)
            << cases[i].key << " " << cases[i].given;
}

TEST_F(StoreTest, objectsFetchedWithoutValuesLoadThemOnFirstRead)
{
    insertItems({ { "a", 5, 0.5 } });
    auto request = FetchRequest("Item");
    // The fetch then brings the object without its values, and the two reads below must still give
    // 5 and "a".
    request.includesPropertyValues = false;
    auto objects = m_main->fetch(request);
    ASSERT_TRUE(objects && objects->size() == 1);
    EXPECT_EQ(objects->front()->integerValue("rank"), 5);
    EXPECT_EQ(objects->front()->stringValue("name"), "a");
}

TEST_F(StoreTest, missingMandatoryValuesFailTheSaveAndKeepTheChanges)
{
    auto model = std::make_shared<store::Model>();
    // The third field is the default, here none, and the false after it makes the attribute
    // mandatory. A new object of this entity thus starts with two missing values.
    model->addEntity(store::Entity("Strict",
        { { "a", store::AttributeType::String, nullptr, false },
            { "b", store::AttributeType::Integer, nullptr, false } }));
    auto coordinator = store::Coordinator::open(documents() / "Strict.sqlite", model);
    ASSERT_TRUE(coordinator);
    auto context = Context::make(ConcurrencyType::MainQueue, coordinator);
    auto object = context->insertObject("Strict");

    store::Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.domain, store::Error::cocoaDomain);
    EXPECT_EQ(error.code, store::Error::multipleValidationErrors);
    // There is one detail for each missing value, in the order the model lists the attributes, so
    // index 1 is b.
    ASSERT_EQ(error.details.size(), 2u);
    EXPECT_EQ(error.details[1].code, store::Error::validationMissingMandatoryProperty);
    EXPECT_EQ(error.details[1].entityName, "Strict");
    EXPECT_EQ(error.details[1].key, "b");

    object->setValue("a", "x");
    EXPECT_FALSE(context->save(&error));
    // With only b missing, the error carries the code of that single failure instead of the code
    // for several.
    EXPECT_EQ(error.code, store::Error::validationMissingMandatoryProperty);
    EXPECT_TRUE(context->hasChanges());
    // The refused save wrote no row but kept the object pending, so filling in b and saving the
    // same context again is enough to store it.
    EXPECT_EQ(coordinator->count(FetchRequest("Strict")), 0u);

    object->setValue("b", 1);
    EXPECT_TRUE(context->save(&error));
    EXPECT_EQ(coordinator->count(FetchRequest("Strict")), 1u);
}

TEST_F(StoreTest, addedEntitiesAndAttributesAreMigratedInPlace)
{
    insertItems({ { "old", 1, 0 } });
    m_main.reset();
    m_root.reset();
    m_coordinator.reset();

    store::Error error;
    // The larger model adds the attribute note to Item and the new entity Extra, and opening the
    // file is all it takes to bring it up to date.
    auto grown = store::Coordinator::open(file(), itemModel(true), &error);
    ASSERT_TRUE(grown) << error.description;
    auto rows = grown->fetchObjects(FetchRequest("Item"));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->front()->stringValue("name"), "old");
    // The row was written before note existed, so it reads the default of the new attribute.
    EXPECT_EQ(rows->front()->stringValue("note"), "empty");
    // The count is optional, and an empty one does not equal 0, so this also shows that Extra can
    // be queried.
    EXPECT_EQ(grown->count(FetchRequest("Extra")), 0u);
}

TEST_F(StoreTest, aChangedAttributeTypeIsRefusedAndTheFileKept)
{
    insertItems({ { "old", 1, 0 } });
    m_main.reset();
    m_root.reset();
    m_coordinator.reset();

    auto changed = std::make_shared<store::Model>();
    // The same entity and attribute name now ask for an integer where the file holds text, a
    // change that opening does not convert.
    changed->addEntity(store::Entity("Item", { { "name", store::AttributeType::Integer } }));
    store::Error error;
    EXPECT_FALSE(store::Coordinator::open(file(), changed, &error));
    EXPECT_EQ(error.code, store::Error::migrationMissingMapping);

    // Opening with the first model again shows that the refused attempt neither changed nor
    // removed the file.
    auto original = store::Coordinator::open(file(), itemModel());
    ASSERT_TRUE(original);
    EXPECT_EQ(original->count(FetchRequest("Item")), 1u);
}

TEST_F(StoreTest, damagedFilesFailTheirIntegrityCheck)
{
    auto text = documents() / "Text.sqlite";
    {
        std::ofstream out(text);
        out << "this is not a database file, only text that is long enough to fill a header";
    }
    store::Error error;
    EXPECT_FALSE(store::Coordinator::open(text, itemModel(), &error));
    EXPECT_EQ(error.code, store::Error::persistentStoreCorrupt) << error.description;

    // A real store whose table pages were overwritten.
    std::vector<std::tuple<std::string, int, double>> rows;
    // 400 names of more than 200 characters take over 80,000 bytes, so the range overwritten
    // below, bytes 12288 to 28671, lies well inside the file.
    for (int i = 0; i < 400; ++i)
        rows.emplace_back(std::string(200, 'x') + std::to_string(i), i, i);
    insertItems(rows);
    m_main.reset();
    m_root.reset();
    m_coordinator.reset();
    {
        // Opening for both reading and writing keeps the existing content; a stream opened for
        // output alone would empty the file first.
        std::fstream io(file(), std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(4096 * 3);
        std::string garbage(4096 * 4, '\x5a');
        io.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    // The start of the file is intact, so it still looks like a database, and the damage shows
    // only when the later pages are checked.
    EXPECT_FALSE(store::Coordinator::open(file(), itemModel(), &error));
    EXPECT_EQ(error.code, store::Error::persistentStoreCorrupt) << error.description;
}

TEST_F(StoreTest, aFileOfANewerModelIsRefusedUntouched)
{
    insertItems({ { "old", 1, 0 } });
    m_main.reset();
    m_root.reset();
    m_coordinator.reset();
    auto newer = itemModel(true);
    newer->setVersion(2);
    // The returned coordinator is not kept, so it is gone at the end of this statement and the
    // file is at rest before its bytes are read.
    ASSERT_TRUE(store::Coordinator::open(file(), newer)); // stamps 2 and adds its column

    auto bytes = [&] {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    store::Error error;
    EXPECT_FALSE(store::Coordinator::open(file(), itemModel(), &error));
    EXPECT_EQ(error.code, store::Error::persistentStoreIncompatibleVersion);
    // The version is refused before anything is written, so the file must match byte for byte, not
    // just still open.
    EXPECT_EQ(bytes(), before);
    auto again = store::Coordinator::open(file(), newer);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fetchObjects(FetchRequest("Item"))->front()->stringValue("note"), "empty");
}

TEST_F(StoreTest, anExistingFileAndItsWalFilesAreNarrowedToTheOwner)
{
    m_main.reset();
    m_root.reset();
    m_coordinator.reset();
    const std::vector<std::filesystem::path> files
        = { file(), file().string() + "-wal", file().string() + "-shm" };
    for (const auto& path : files) {
        // Append mode creates a file that is missing and leaves the content of one that exists, so
        // the store itself survives this step.
        std::ofstream(path, std::ios::app).close();
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
    m_coordinator = store::Coordinator::open(file(), itemModel());
    ASSERT_TRUE(m_coordinator);
    // The modes are read while the coordinator is still open, because closing the last connection
    // would remove the -wal and -shm files.
    for (const auto& path : files) {
        struct stat info { };
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }
}

TEST_F(StoreTest, metadataKeepsValuesByKey)
{
    // A new store answers with an empty object rather than with no metadata at all.
    EXPECT_EQ(m_coordinator->metadata(), foundation::Value::object());
    ASSERT_TRUE(m_coordinator->setMetadata("DefaultDataImported", true));
    EXPECT_EQ((*m_coordinator->metadata())["DefaultDataImported"], true);
}

TEST_F(StoreTest, changesAfterTheSaveOfAnInsertAreSavedToo)
{
    auto object = m_main->insertObject("Item");
    object->setValue("rank", 1);
    ASSERT_TRUE(m_main->save());
    // The object was new at the first save and is an existing row now, so this change has to be
    // noted as an update.
    object->setValue("rank", 2);
    EXPECT_TRUE(m_main->hasChanges());
    ASSERT_TRUE(m_main->save());
    auto stored = m_coordinator->fetchObjects(FetchRequest("Item"));
    // A single row shows that the second save updated the first one instead of inserting another.
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_EQ(stored->front()->integerValue("rank"), 2);
}

TEST_F(StoreTest, parallelWritersAndReadersLoseNothing)
{
    constexpr int writers = 8;
    constexpr int rowsPerWriter = 50;
    // Shared with the writers, which may outlive a failed assertion here.
    auto finished = std::make_shared<std::atomic<int>>(0);
    std::vector<store::ContextPtr> children;
    for (int w = 0; w < writers; ++w) {
        auto child = Context::make(ConcurrencyType::PrivateQueue, m_main);
        // The block captures a plain pointer, so the list of children below holds a reference to
        // each context while its block runs. performBlock does not wait, which lets all eight
        // writers run at once.
        child->performBlock([child = child.get(), w, finished] {
            for (int i = 0; i < rowsPerWriter; ++i) {
                auto item = child->insertObject("Item");
                item->setValue("name", "w" + std::to_string(w));
                item->setValue("rank", i);
                EXPECT_TRUE(child->save()); // one transaction per row, interleaved with the others
            }
            ++*finished;
        });
        children.push_back(child);
    }
    std::size_t seen = 0;
    // A writer adds to the counter only after its last save, so once the loop ends every row is
    // stored and the total below is exact: 8 times 50, or 400.
    while (finished->load() < writers) {
        auto count = m_main->count(FetchRequest("Item"));
        ASSERT_TRUE(count);
        EXPECT_GE(*count, seen); // rows only ever appear
        seen = *count;
    }
    EXPECT_EQ(m_main->count(FetchRequest("Item")), std::size_t(writers * rowsPerWriter));
    auto request = FetchRequest("Item");
    request.predicate = Predicate::format("name = %@", { "w3" });
    EXPECT_EQ(m_main->count(request), std::size_t(rowsPerWriter));
}

TEST_F(StoreTest, rowsOfTwoEntitiesWithTheSameIdStayApart)
{
    m_main.reset();
    m_root.reset();
    // The fixture's own model has no Extra entity, so the stack is built again over the same file
    // with the larger model.
    m_coordinator = store::Coordinator::open(file(), storetest::itemModel(true));
    ASSERT_TRUE(m_coordinator);
    m_root = store::Context::make(store::ConcurrencyType::PrivateQueue, m_coordinator);
    m_main = store::Context::make(store::ConcurrencyType::MainQueue, m_root);

    auto child = store::Context::make(store::ConcurrencyType::PrivateQueue, m_main);
    child->performBlockAndWait([&] {
        child->insertObject("Extra")->setValue("label", std::string("extra"));
        auto item = child->insertObject("Item");
        item->setValue("name", std::string("item"));
        ASSERT_TRUE(child->save());
    });

    // Both rows are row 1 of their tables; fetching one must not answer the other.
    auto extras = m_main->fetch(store::FetchRequest("Extra"));
    auto items = m_main->fetch(store::FetchRequest("Item"));
    ASSERT_TRUE(extras && items);
    ASSERT_EQ(extras->size(), 1u);
    ASSERT_EQ(items->size(), 1u);
    // The equal ids are the condition this test depends on; if they differed, the two checks below
    // could not reveal a mix-up between the entities.
    EXPECT_EQ((*extras)[0]->objectID(), (*items)[0]->objectID());
    EXPECT_EQ((*extras)[0]->stringValue("label"), "extra");
    EXPECT_EQ((*items)[0]->stringValue("name"), "item");
}
