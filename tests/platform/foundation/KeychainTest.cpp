/*
 * Checks secrets kept by service and account, first in the file-backed store and then in one
 * installed with setShared. The static set and get work on the current store under a default
 * service, while shared() gives the store itself. Calling AppHome::setRoot again with the same
 * home plays the part of a restart: items held in memory must be dropped and the file read again.
 */
#include "platform/foundation/Keychain.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileKeychain.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using foundation::Keychain;

namespace {

class KeychainTest : public testsupport::TestHome {
protected:
    // The installed store is static state that would carry over into the next test, so it is taken
    // out before the base class cleans up.
    void TearDown() override
    {
        Keychain::setShared(nullptr);
        TestHome::TearDown();
    }
};

TEST_F(KeychainTest, itemsAreKeptPerServiceAndAccountAndSurviveAReload)
{
    // This reference is used again after setRoot, so the store object has to outlive the reload.
    auto& store = Keychain::shared();
    EXPECT_TRUE(store.set("svc", "a", "1"));
    EXPECT_TRUE(store.set("svc", "b", "2"));
    EXPECT_TRUE(store.set("other", "a", "3"));
    EXPECT_TRUE(store.set("svc", "a", "4")); // replaces
    EXPECT_TRUE(store.remove("svc", "b"));
    // Removing an item that is not there counts as success.
    EXPECT_TRUE(store.remove("svc", "never-set"));

    foundation::AppHome::setRoot(home());
    EXPECT_EQ(store.get("svc", "a"), "4");
    EXPECT_EQ(store.get("svc", "b"), std::nullopt);
    EXPECT_EQ(store.get("other", "a"), "3");
    EXPECT_EQ(store.get("nobody", "a"), std::nullopt);
}

TEST_F(KeychainTest, aDamagedFileStartsWithNoItems)
{
    ASSERT_TRUE(Keychain::set("x", "1"));
    // Written without the store's knowledge, so the reload is needed for it to meet the damage.
    std::ofstream(foundation::FileKeychain::path(), std::ios::trunc) << "][";
    foundation::AppHome::setRoot(home());
    EXPECT_EQ(Keychain::get("x"), std::nullopt);
    EXPECT_TRUE(Keychain::set("x", "2"));
    EXPECT_EQ(Keychain::get("x"), "2");
}

TEST_F(KeychainTest, anInstalledStoreReplacesTheFileKeychain)
{
    class MemoryStore : public foundation::SecretStore {
    public:
        bool set(std::string_view service, std::string_view account, std::string_view value) override
        {
            items[std::string(service) + "/" + std::string(account)] = value;
            return true;
        }
        std::optional<std::string> get(std::string_view service, std::string_view account) override
        {
            auto found = items.find(std::string(service) + "/" + std::string(account));
            return found == items.end() ? std::nullopt : std::optional(found->second);
        }
        bool remove(std::string_view, std::string_view) override { return true; }
        std::map<std::string, std::string> items;
    };
    auto memory = std::make_shared<MemoryStore>();
    Keychain::setShared(memory);
    ASSERT_TRUE(Keychain::set("k", "v"));
    // The static set files the item under kDefaultService, which gives the key its first half.
    EXPECT_EQ(memory->items.at(std::string(Keychain::kDefaultService) + "/k"), "v");
    EXPECT_FALSE(std::filesystem::exists(foundation::FileKeychain::path()));

    // Null brings the file keychain back, and k never reached it.
    Keychain::setShared(nullptr);
    EXPECT_EQ(Keychain::get("k"), std::nullopt);
}

} // namespace
