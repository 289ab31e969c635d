#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileKeychain.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "tests/platform/foundation/ChildProcess.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

using foundation::AppHome;
using foundation::Date;
using foundation::Keychain;
using foundation::UserDefaults;
using foundation::Value;

namespace {

constexpr const char* kChildHome = "READER_TEST_CHILD_HOME";

unsigned permissions(const std::filesystem::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

void storeSample()
{
    auto& defaults = UserDefaults::standard();
    defaults.setBool("flag", true);
    defaults.setInteger("count", 9007199254740993); // beyond a double's exact range
    defaults.setDouble("ratio", 0.25);
    defaults.setString("name", "书架");
    defaults.setDate("when", Date { 1700000000.5 });
    defaults.setArray("list", Value { 1, "二", nullptr });
    defaults.setDictionary("dict", Value { { "z", 1 }, { "a", { { "b", true } } } });
    ASSERT_TRUE(Keychain::set("folivoToken", "secret-token"));
}

// Expectations rather than assertions, so a child process reports every miss.
void expectSample()
{
    auto& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey("flag"));
    EXPECT_EQ(defaults.integerForKey("count"), 9007199254740993);
    EXPECT_EQ(defaults.doubleForKey("ratio"), 0.25);
    EXPECT_EQ(defaults.stringForKey("name"), "书架");
    EXPECT_EQ(defaults.dateForKey("when"), Date { 1700000000.5 });
    EXPECT_EQ(defaults.arrayForKey("list"), (Value { 1, "二", nullptr }));
    auto dict = defaults.dictionaryForKey("dict");
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->dump(), "{\"z\":1,\"a\":{\"b\":true}}"); // key order kept
    EXPECT_EQ(Keychain::get("folivoToken"), "secret-token");
}

class UserDefaultsTest : public testsupport::TestHome { };

TEST_F(UserDefaultsTest, valuesSurviveReloadingTheSameHome)
{
    storeSample();
    AppHome::setRoot(home()); // as a new instance would: everything is read from disk again
    expectSample();
}

TEST_F(UserDefaultsTest, valuesSurviveANewProcess)
{
    storeSample();
    EXPECT_TRUE(
        testsupport::runTestInChildProcess("UserDefaultsChildProcess.*", kChildHome, home().string()));
}

TEST(UserDefaultsChildProcess, readsWhatTheParentStored)
{
    const char* parentHome = std::getenv(kChildHome);
    if (!parentHome)
        GTEST_SKIP() << "runs only as the child of valuesSurviveANewProcess";
    AppHome::setRoot(parentHome);
    expectSample();
}

TEST_F(UserDefaultsTest, filesArePrivateToTheUser)
{
    storeSample();
    EXPECT_EQ(permissions(UserDefaults::standard().path()), 0600u);
    EXPECT_EQ(permissions(foundation::FileKeychain::path()), 0600u);
}

TEST_F(UserDefaultsTest, aDamagedFileIsLoggedAndReplacedWithoutACrash)
{
    UserDefaults::standard().setString("old", "value");
    std::ofstream(UserDefaults::standard().path(), std::ios::trunc) << "{\"old\": {\"type\": \"str";
    std::vector<std::string> errors;
    auto sink = foundation::Log::addSink([&](foundation::Log::Level level, const std::string& text) {
        if (level == foundation::Log::Level::Error)
            errors.push_back(text);
    });

    AppHome::setRoot(home());
    EXPECT_EQ(UserDefaults::standard().stringForKey("old"), std::nullopt);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UserDefaults"), std::string::npos);

    UserDefaults::standard().setInteger("fresh", 3);
    AppHome::setRoot(home());
    EXPECT_EQ(UserDefaults::standard().integerForKey("fresh"), 3);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(UserDefaultsTest, aValueAlreadyStoredIsNotWrittenAgainUnlessItsWriteFailed)
{
    auto& defaults = UserDefaults::standard();
    const auto file = defaults.path();
    // The file written by hand on one line stays so until it is written again
    // (the defaults write one entry a line).
    auto mark = [&] {
        std::ofstream(file, std::ios::trunc) << "{\"count\": {\"type\": \"integer\", \"value\": 1}}";
    };
    auto marked = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {}).find('\n') == std::string::npos;
    };
    defaults.setInteger("count", 1);
    mark();
    defaults.setInteger("count", 1);
    EXPECT_TRUE(marked());
    AppHome::setRoot(home()); // read again from the file
    defaults.setInteger("count", 1);
    EXPECT_TRUE(marked());
    defaults.setDouble("count", 1); // another type is another value
    EXPECT_FALSE(marked());

    // A directory in the file's place makes the write fail; the same value
    // is written once the place is free again.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    defaults.setInteger("count", 2);
    std::filesystem::remove(file);
    defaults.setInteger("count", 2);
    AppHome::setRoot(home());
    EXPECT_EQ(defaults.integerForKey("count"), 2);
}

TEST_F(UserDefaultsTest, eachHomeHasItsOwnValues)
{
    UserDefaults::standard().setString("where", "first");
    testsupport::TempDir other;
    AppHome::setRoot(other.path());
    EXPECT_EQ(UserDefaults::standard().stringForKey("where"), std::nullopt);
    AppHome::setRoot(home());
    EXPECT_EQ(UserDefaults::standard().stringForKey("where"), "first");
}

TEST_F(UserDefaultsTest, typesConvertAsThePhonesDefaultsDo)
{
    auto& defaults = UserDefaults::standard();
    defaults.setString("numericText", "42");
    defaults.setString("plainText", "abc");
    defaults.setInteger("number", 7);
    defaults.setDate("date", Date { 5 });
    defaults.setBool("yes", true);

    EXPECT_EQ(defaults.integerForKey("numericText"), 42);
    EXPECT_TRUE(defaults.boolForKey("numericText"));
    EXPECT_EQ(defaults.integerForKey("plainText"), 0);
    EXPECT_EQ(defaults.stringForKey("number"), "7");
    EXPECT_EQ(defaults.doubleForKey("number"), 7.0);
    EXPECT_EQ(defaults.integerForKey("yes"), 1);
    EXPECT_EQ(defaults.dateForKey("number"), std::nullopt); // a number is not a date
    EXPECT_EQ(defaults.stringForKey("date"), std::nullopt);
    EXPECT_EQ(defaults.arrayForKey("number"), std::nullopt);
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_EQ(defaults.integerForKey("missing"), 0);

    defaults.removeObjectForKey("number");
    EXPECT_EQ(defaults.objectForKey("number"), std::nullopt);
    EXPECT_FALSE(defaults.setArray("notArray", Value::object()));
}

TEST_F(UserDefaultsTest, integerOfANumberOutOfRangeIsZero)
{
    auto& defaults = UserDefaults::standard();
    defaults.setString("text", "1e300");
    defaults.setDouble("double", -1e30);
    defaults.setString("fits", "-2.5e3");
    EXPECT_EQ(defaults.integerForKey("text"), 0);
    EXPECT_EQ(defaults.integerForKey("double"), 0);
    EXPECT_EQ(defaults.integerForKey("fits"), -2500);
    EXPECT_EQ(defaults.doubleForKey("text"), 1e300); // still readable as a double
}

TEST_F(UserDefaultsTest, textThatIsNotUtf8IsRefusedAndDoesNotBlockLaterWrites)
{
    auto& defaults = UserDefaults::standard();
    defaults.setString("bad", std::string("\xff\xfe"));
    defaults.setString("good", "ok");
    AppHome::setRoot(home());
    EXPECT_EQ(defaults.stringForKey("bad"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("good"), "ok");
}

} // namespace
