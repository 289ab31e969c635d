#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileKeychain.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "tests/platform/foundation/ChildProcess.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/Guards.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/capability.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using foundation::AppHome;
using foundation::Date;
using foundation::Keychain;
using foundation::UserDefaults;
using foundation::Value;

namespace {

constexpr const char* kChildHome = "READER_TEST_CHILD_HOME";
constexpr const char* kStartingHome = "READER_TEST_STARTING_HOME";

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

// The files several processes of one home write, each with its one value "old".
std::vector<std::filesystem::path> sharedFilesHolding(const char* value)
{
    UserDefaults::standard().setString("name", value);
    EXPECT_TRUE(Keychain::set("token", value));
    return { UserDefaults::standard().path(), foundation::FileKeychain::path() };
}

// What a write killed before its rename leaves: its temporary file beside
// the file.
std::string killedWrite(const std::filesystem::path& file, const std::string& bytes)
{
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return temporary;
}

// A write in flight in a child process: the child writes "new" through the
// defaults or the keychain and is held just before the write's rename (its
// lock taken, its temporary file complete) until the parent lets it go.
class HeldWriter {
public:
    HeldWriter(const std::filesystem::path& home, const char* file)
    {
        int report[2];
        int resume[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(resume, O_CLOEXEC) != 0)
            return;
        m_report = report[0];
        m_resume = resume[1];
        testsupport::ChildEnvironment environment(
            { std::string(kWriterHome) + "=" + home.string(), std::string(kWriterFile) + "=" + file });
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=UserDefaultsHeldWriter.*";
        char* arguments[] = { program.data(), filter.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
        posix_spawn_file_actions_adddup2(&actions, resume[0], kResumeFd);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, arguments, environment.get()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(report[1]);
        ::close(resume[0]);
    }
    ~HeldWriter()
    {
        letGo();
        if (m_pid > 0 && !m_ended)
            ::waitpid(m_pid, nullptr, 0);
        if (m_report >= 0)
            ::close(m_report);
    }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    // Waits until the write is held (false: the child ended or never started).
    bool held()
    {
        if (m_pid <= 0)
            return false;
        pollfd ready { m_report, POLLIN, 0 };
        char byte = 0;
        return ::poll(&ready, 1, static_cast<int>(testsupport::guardSeconds() * 1000)) == 1
            && ::read(m_report, &byte, 1) == 1;
    }
    // Lets the write land and answers whether the child passed.
    bool finish()
    {
        letGo();
        int status = -1;
        m_ended = m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid;
        return m_ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static constexpr const char* kWriterHome = "READER_TEST_WRITER_HOME";
    static constexpr const char* kWriterFile = "READER_TEST_WRITER_FILE";
    static constexpr int kReportFd = 200;
    static constexpr int kResumeFd = 201;

private:
    void letGo()
    {
        if (m_resume >= 0)
            ::close(m_resume); // the held rename reads its end
        m_resume = -1;
    }

    pid_t m_pid = -1;
    int m_report = -1;
    int m_resume = -1;
    bool m_ended = false;
};

// The one rename a HeldWriter child holds: the file it writes.
std::string& heldRenameTarget()
{
    static std::string target;
    return target;
}

} // namespace

// Every rename of this program comes here (AtomicFile's among them); only the
// one a held writer names waits, and only in that child.
extern "C" int rename(const char* from, const char* to) __THROW
{
    auto& target = heldRenameTarget();
    if (!target.empty() && target == to) {
        target.clear();
        char byte = 'h';
        if (::write(HeldWriter::kReportFd, &byte, 1) == 1) {
            while (::read(HeldWriter::kResumeFd, &byte, 1) < 0 && errno == EINTR) { }
        }
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

TEST(UserDefaultsHeldWriter, writesNewWhenLetGo)
{
    const char* home = std::getenv(HeldWriter::kWriterHome);
    const char* file = std::getenv(HeldWriter::kWriterFile);
    if (!home || !file)
        GTEST_SKIP() << "runs only as a HeldWriter child";
    AppHome::setRoot(home);
    if (std::string(file) == "keychain") {
        heldRenameTarget() = foundation::FileKeychain::path().string();
        EXPECT_TRUE(Keychain::set("token", "new"));
    } else {
        UserDefaults::standard().stringForKey("name"); // loaded before the write that is held
        heldRenameTarget() = UserDefaults::standard().path().string();
        UserDefaults::standard().setString("name", "new");
    }
    EXPECT_TRUE(heldRenameTarget().empty()) << "the write was not held";
}

// A second process starting on the home while real writes of the defaults
// and the keychain are under way in other processes leaves their temporary
// files alone, so the writes still land.
TEST_F(UserDefaultsTest, aWriteInFlightSurvivesAnotherProcessStarting)
{
    sharedFilesHolding("old");
    HeldWriter defaults(home(), "defaults");
    HeldWriter keychain(home(), "keychain");
    ASSERT_TRUE(defaults.held());
    ASSERT_TRUE(keychain.held());
    EXPECT_TRUE(
        testsupport::runTestInChildProcess("UserDefaultsStartingProcess.*", kStartingHome, home().string()));
    EXPECT_TRUE(defaults.finish());
    EXPECT_TRUE(keychain.finish());
    AppHome::setRoot(home());
    EXPECT_EQ(UserDefaults::standard().stringForKey("name"), "new");
    EXPECT_EQ(Keychain::get("token"), "new");
}

TEST(UserDefaultsStartingProcess, readsTheValuesOfTheLastFinishedWrite)
{
    const char* parentHome = std::getenv(kStartingHome);
    if (!parentHome)
        GTEST_SKIP() << "runs only as the child of aWriteInFlightSurvivesAnotherProcessStarting";
    AppHome::setRoot(parentHome);
    EXPECT_EQ(UserDefaults::standard().stringForKey("name"), "old");
    EXPECT_EQ(Keychain::get("token"), "old");
}

// What a killed write left (its temporary file, and no lock held) goes at
// the next start, and the file keeps its last finished write.
TEST_F(UserDefaultsTest, whatAKilledWriteLeftIsRemovedAtTheNextStart)
{
    std::vector<std::string> leftovers;
    for (const auto& file : sharedFilesHolding("old")) {
        leftovers.push_back(killedWrite(file, "half"));
        ASSERT_TRUE(std::filesystem::exists(leftovers.back()));
    }
    AppHome::setRoot(home());
    EXPECT_EQ(UserDefaults::standard().stringForKey("name"), "old");
    EXPECT_EQ(Keychain::get("token"), "old");
    for (const auto& leftover : leftovers)
        EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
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

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// While it lives, the calling thread is bound by files' modes as any owner
// is: root's capabilities to read and write through them are lowered (they
// are the thread's own, so only this thread is bound), and a user without
// them is bound already.
class BoundByModes {
public:
    BoundByModes()
    {
        m_changed = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_changed)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            lowered[0].effective &= ~(1u << capability);
        m_changed = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~BoundByModes()
    {
        if (m_changed)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    BoundByModes(const BoundByModes&) = delete;
    BoundByModes& operator=(const BoundByModes&) = delete;

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_changed = false;
};

// A file that is there but cannot be read (its owner without read access)
// was read as empty, and the next change wrote the empty set over it: the
// signed-in account in the defaults, the identifiers kept for good in the
// keychain.
TEST_F(UserDefaultsTest, aFileThatCannotBeReadIsNeverWrittenOverAsIfEmpty)
{
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::function<void()> keep; // stores "kept" under the key "account"
        std::function<std::optional<std::string>()> read;
        std::function<bool()> change; // stores "other" under another key
    };
    auto& defaults = UserDefaults::standard();
    const Case cases[] = {
        { "the defaults", defaults.path(), [&] { defaults.setString("account", "kept"); },
            [&] { return defaults.stringForKey("account"); },
            [&] {
                defaults.setString("another", "other");
                return defaults.synchronize();
            } },
        { "the keychain", foundation::FileKeychain::path(),
            [] { ASSERT_TRUE(Keychain::set("account", "kept")); }, [] { return Keychain::get("account"); },
            [] { return Keychain::set("another", "other"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.keep();
        const std::string kept = bytesOf(c.file);
        std::vector<std::string> errors;
        auto sink = foundation::Log::addSink([&](foundation::Log::Level level, const std::string& text) {
            if (level == foundation::Log::Level::Error)
                errors.push_back(text);
        });
        std::filesystem::permissions(c.file, std::filesystem::perms::none);
        {
            BoundByModes bound;
            AppHome::setRoot(home()); // read again, as a new start does
            EXPECT_EQ(c.read(), std::nullopt);
            EXPECT_FALSE(c.change());
        }
        std::filesystem::permissions(
            c.file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        sink.reset();
        EXPECT_EQ(bytesOf(c.file), kept) << "written over";
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(c.file.string() + " cannot be read (Permission denied)"), std::string::npos)
            << errors[0];
        AppHome::setRoot(home());
        EXPECT_EQ(c.read(), "kept");
    }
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
