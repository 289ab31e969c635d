// The app program started twice on one home, as a double click on the
// launcher does: the second start exits at once, writes nothing into the
// home (even while the first is stopped dead) and tells the user; the first
// one's window comes forward, or, when the open app cannot be asked, the
// second start says so in a window of its own. A first start that is killed
// leaves the home free for the next. On a home that cannot be kept no start
// runs: each says why in a window and leaves it as it was. A tour's folder
// that cannot be made ends a start at once. The app's services point at a
// closed port.
#include "bookdata/BookServiceSettings.h"
#include "bookdata/Model.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Settings.h"
#include "platform/store/Coordinator.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/Guards.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/capability.h>
#include <map>
#include <set>
#include <spawn.h>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kAlreadyOpenStatus = 4;
constexpr int kHomeUnusableStatus = 5;
constexpr int kTourFolderStatus = 6;

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// One entry of a home: its type and mode, size, times and a digest of its bytes.
struct Entry {
    mode_t mode = 0;
    off_t size = 0;
    std::string times;
    std::size_t contents = 0;
    bool operator==(const Entry&) const = default;
};
using HomeState = std::map<std::string, Entry>;

HomeState homeState(const std::filesystem::path& home)
{
    HomeState state;
    std::vector<std::filesystem::path> entries { home };
    if (std::filesystem::is_directory(home)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
            entries.push_back(entry.path());
    }
    for (const auto& path : entries) {
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        Entry described { info.st_mode, info.st_size,
            std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " "
                + std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec),
            S_ISREG(info.st_mode) ? std::hash<std::string> {}(fileText(path)) : 0 };
        state[std::filesystem::relative(path, home).string()] = described;
    }
    return state;
}

// The home as it was: on failure, every entry's name and size, the ones that
// differ marked with what differs (a file's bytes are not printed). The
// entries named in `mayChange` may have changed or be new.
::testing::AssertionResult unchanged(
    const HomeState& before, const HomeState& after, const std::set<std::string>& mayChange = {})
{
    auto left = [&](HomeState state) {
        for (const auto& name : mayChange)
            state.erase(name);
        return state;
    };
    if (left(before) == left(after))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the home changed:";
    std::map<std::string, std::pair<const Entry*, const Entry*>> names;
    for (const auto& [name, entry] : before)
        names[name].first = &entry;
    for (const auto& [name, entry] : after)
        names[name].second = &entry;
    for (const auto& [name, pair] : names) {
        const auto [was, is] = pair;
        failure << "\n  ";
        if (!is) {
            failure << "gone     " << name << " (" << was->size << " bytes)";
            continue;
        }
        if (!was) {
            failure << "new      " << name << " (" << is->size << " bytes)";
            continue;
        }
        if (*was == *is) {
            failure << "same     " << name << " (" << is->size << " bytes)";
            continue;
        }
        failure << "changed  " << name << " (" << was->size << " -> " << is->size << " bytes;";
        if (was->mode != is->mode) {
            std::ostringstream modes;
            modes << std::oct << was->mode << " -> " << is->mode;
            failure << " mode " << modes.str() << ";";
        }
        if (was->times != is->times)
            failure << " times;";
        if (was->contents != is->contents)
            failure << " contents;";
        failure << ")";
    }
    return failure;
}

// The app program in a process group of its own (with whatever it starts),
// its output in a file (through a pipe when it may write no file).
struct App {
    pid_t pid = -1;
    std::filesystem::path output;
    int status = 0;
    bool ended = false;
    int pipe = -1; // the read end of the program's output, when it goes through one

    App() = default;
    App(App&& other) noexcept
        : pid(other.pid)
        , output(std::move(other.output))
        , status(other.status)
        , ended(other.ended)
        , pipe(std::exchange(other.pipe, -1))
    {
    }
    App& operator=(App&&) = delete;
    ~App()
    {
        if (pipe >= 0)
            ::close(pipe);
    }
    bool hasEnded()
    {
        drain();
        if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            drain();
        }
        return ended;
    }
    // Moves what came through the pipe into the output file.
    void drain()
    {
        if (pipe < 0)
            return;
        std::ofstream file(output, std::ios::binary | std::ios::app);
        char bytes[4096];
        for (ssize_t got; (got = ::read(pipe, bytes, sizeof bytes)) > 0;)
            file.write(bytes, got);
    }
    void stop()
    {
        if (pid <= 0 || ended)
            return;
        ::kill(-pid, SIGKILL);
        EXPECT_TRUE(testsupport::waitFor([&] { return hasEnded(); }, "the app ended"));
    }
};

// Who the app runs as: the test's own user, or, for a folder the test made
// read-only, one that the folder's mode binds. Root writes through any mode;
// without the capabilities that let it, it is bound like any owner.
// NoFileGrowth runs it as BoundByModes does, and under a file size limit of
// nothing, so that no write into a file lands (as on a full disk).
enum class Rights { Test, BoundByModes, NoFileGrowth };

App startApp(const std::filesystem::path& home, const std::filesystem::path& output,
    Rights rights = Rights::Test, std::vector<std::string> more = {})
{
    App app;
    app.output = output;
    const std::string closed = "http://127.0.0.1:1/";
    std::vector<std::string> variables;
    for (const char* key : { BookServiceSettings::kBaseURL.key, "account_service_base_url",
             "stats_service_base_url", "analytics_ping_base_url" })
        variables.push_back(foundation::Settings::environmentName(key) + "=" + closed);
    testsupport::ChildEnvironment environment(std::move(variables));
    std::string program = READER_APP_PROGRAM;
    std::string homeArgument = home.string();
    std::string homeOption = "--home";
    std::vector<char*> argumentList { program.data(), homeOption.data(), homeArgument.data() };
    for (auto& argument : more)
        argumentList.push_back(argument.data());
    argumentList.push_back(nullptr);
    char** arguments = argumentList.data();

    if ((rights == Rights::BoundByModes && ::geteuid() == 0) || rights == Rights::NoFileGrowth) {
        // Its output cannot go into a file when no file may grow.
        int ends[2] = { -1, -1 };
        if (rights == Rights::NoFileGrowth && ::pipe2(ends, O_CLOEXEC) != 0)
            return app;
        // Only calls a child of a threaded process may make, up to exec.
        app.pid = ::fork();
        if (app.pid == 0) {
            ::setpgid(0, 0);
            const int out
                = ends[1] >= 0 ? ends[1] : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
                ::_exit(127);
            for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
                if (::geteuid() == 0 && ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                    ::_exit(127);
            if (rights == Rights::NoFileGrowth) {
                // A write past the limit fails with EFBIG rather than ending the process.
                struct sigaction ignore { };
                ignore.sa_handler = SIG_IGN;
                const rlimit nothing { 0, 0 };
                if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &nothing) != 0)
                    ::_exit(127);
            }
            ::execve(program.c_str(), arguments, environment.get());
            ::_exit(127);
        }
        if (ends[1] >= 0) {
            ::close(ends[1]);
            ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
            app.pipe = ends[0];
            std::ofstream(output, std::ios::trunc).flush();
        }
        return app;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&app.pid, program.c_str(), &actions, &attributes, arguments, environment.get()) != 0)
        app.pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return app;
}

// The X server's top-level windows, bottom to top, and the app's among them.
class Screen {
public:
    Screen()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pidAtom = atom("_NET_WM_PID");
    }
    ~Screen()
    {
        if (m_cover)
            xcb_destroy_window(m_connection, m_cover);
        xcb_disconnect(m_connection);
    }
    bool connected() const { return m_root != 0 && m_pidAtom != 0; }

    std::vector<xcb_window_t> stacking()
    {
        std::vector<xcb_window_t> windows;
        auto* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.assign(children, children + xcb_query_tree_children_length(tree));
        free(tree);
        return windows;
    }
    // The shown top-level window of the process `pid`, or 0.
    xcb_window_t windowOf(pid_t pid)
    {
        for (xcb_window_t window : stacking()) {
            auto* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!shown)
                continue;
            auto* property = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool owned = property && xcb_get_property_value_length(property) == 4
                && *static_cast<const std::uint32_t*>(xcb_get_property_value(property))
                    == static_cast<std::uint32_t>(pid);
            free(property);
            if (owned)
                return window;
        }
        return 0;
    }
    bool above(xcb_window_t upper, xcb_window_t lower)
    {
        auto windows = stacking();
        auto up = std::find(windows.begin(), windows.end(), upper);
        auto low = std::find(windows.begin(), windows.end(), lower);
        return up != windows.end() && low != windows.end() && up > low;
    }
    // Asks the window's client to close it, as a window manager's close button does.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(
            m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }
    // A window of the test's own over the whole screen, shown on top.
    xcb_window_t cover()
    {
        m_cover = xcb_generate_id(m_connection);
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_cover, m_root, 0, 0, screen->width_in_pixels,
            screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_cover);
        xcb_flush(m_connection);
        return m_cover;
    }

private:
    xcb_atom_t atom(const std::string& name)
    {
        auto* reply = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        free(reply);
        return value;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    xcb_window_t m_cover = 0;
};

TEST(SecondStartTest, secondStartOnAnOpenHomeExitsWritingNothingAndRaisesTheOpenWindow)
{
    Screen screen;
    ASSERT_TRUE(screen.connected()) << "needs the X server (xvfb-run)";
    testsupport::TempDir folder;
    const auto home = folder.path() / "home";

    App first = startApp(home, folder.path() / "first.log");
    ASSERT_GT(first.pid, 0);
    xcb_window_t window = 0;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (window = screen.windowOf(first.pid)) != 0 || first.hasEnded(); },
            "the first start's window"));
    ASSERT_NE(window, 0u) << fileText(first.output);
    const xcb_window_t cover = screen.cover();
    ASSERT_TRUE(testsupport::waitFor([&] { return screen.above(cover, window); }, "the cover on top"));

    // Stopped dead, the first can neither write nor answer: the second
    // start neither waits for it nor writes anything.
    ASSERT_EQ(::kill(-first.pid, SIGSTOP), 0);
    const auto before = homeState(home);
    App second = startApp(home, folder.path() / "second.log");
    ASSERT_GT(second.pid, 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return second.hasEnded(); }, "the second start's exit"));
    second.stop();
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == kAlreadyOpenStatus)
        << "status " << second.status << ": " << fileText(second.output);
    EXPECT_NE(fileText(second.output).find("already open"), std::string::npos) << fileText(second.output);
    EXPECT_TRUE(unchanged(before, homeState(home)));

    ASSERT_EQ(::kill(-first.pid, SIGCONT), 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return screen.above(window, cover); }, "the open window raised"));
    EXPECT_FALSE(first.hasEnded());

    // Killed, the first leaves the home to the next start.
    first.stop();
    App next = startApp(home, folder.path() / "next.log");
    ASSERT_GT(next.pid, 0);
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return screen.windowOf(next.pid) != 0 || next.hasEnded(); }, "the next start's window"));
    EXPECT_FALSE(next.hasEnded()) << fileText(next.output);
    next.stop();
}

TEST(SecondStartTest, secondStartOnAHomeWhoseAppTakesNoRequestTellsTheUserInAWindow)
{
    Screen screen;
    ASSERT_TRUE(screen.connected()) << "needs the X server (xvfb-run)";
    testsupport::TempDir folder;
    const auto home = folder.path() / "home";
    std::filesystem::create_directories(home / "Library");
    // The home held open by a process that cannot be asked to come forward.
    foundation::AtomicFile::Lock held(home / "Library" / "reader", foundation::AtomicFile::Lock::Mode::Try);
    ASSERT_TRUE(held.held());
    const auto before = homeState(home);

    App second = startApp(home, folder.path() / "second.log");
    ASSERT_GT(second.pid, 0);
    xcb_window_t message = 0;
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (message = screen.windowOf(second.pid)) != 0 || second.hasEnded(); },
        "the second start's message"));
    ASSERT_NE(message, 0u) << "no message shown: " << fileText(second.output);
    screen.askToClose(message);
    EXPECT_TRUE(testsupport::waitFor([&] { return second.hasEnded(); }, "the second start's exit"));
    second.stop();
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == kAlreadyOpenStatus)
        << "status " << second.status << ": " << fileText(second.output);
    EXPECT_TRUE(unchanged(before, homeState(home)));
}

// Starts the app `starts` times at once on `home`: each says in a window and
// on its terminal which file or folder failed and what the user can do, and
// exits 5; the home is left as it was.
void checkRefusal(Screen& screen, const std::filesystem::path& home, const std::string& failed, Rights rights,
    int starts, const std::set<std::string>& mayChange)
{
    const auto before = homeState(home);
    testsupport::TempDir logs;
    std::vector<App> apps;
    for (int i = 0; i < starts; ++i)
        apps.push_back(startApp(home, logs.path() / ("start-" + std::to_string(i) + ".log"), rights));
    for (auto& start : apps) {
        ASSERT_GT(start.pid, 0);
        xcb_window_t message = 0;
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return (message = screen.windowOf(start.pid)) != 0 || start.hasEnded(); },
            "a start's message"));
        EXPECT_NE(message, 0u) << "no message shown: " << fileText(start.output);
        if (message)
            screen.askToClose(message);
    }
    for (auto& start : apps) {
        EXPECT_TRUE(testsupport::waitFor([&] { return start.hasEnded(); }, "a start's exit"));
        start.stop();
        const std::string output = fileText(start.output);
        EXPECT_TRUE(WIFEXITED(start.status) && WEXITSTATUS(start.status) == kHomeUnusableStatus)
            << "status " << start.status << ": " << output;
        EXPECT_NE(output.find(failed + " "), std::string::npos) << output;
        EXPECT_NE(output.find("or start with another --home"), std::string::npos) << output;
    }
    EXPECT_TRUE(unchanged(before, homeState(home), mayChange));
}

// A home the app has been run on: its folders, lock, defaults, keychain,
// settings and store, each with something in it.
void makeUsedHome(const std::filesystem::path& home)
{
    const auto library = home / "Library";
    std::filesystem::create_directories(library / "Preferences");
    std::filesystem::create_directories(home / "Documents");
    std::ofstream(library / "reader.lock").flush();
    std::ofstream(library / "Preferences" / "UserDefaults.json")
        << R"({"kUserLoginStyle": {"type": "integer", "value": 2}})";
    std::ofstream(library / "Keychain.json") << R"({"reader.app": {"folivoPassId": "4711"}})";
    std::ofstream(library / "settings.json") << R"({"book_service_base_url": "http://127.0.0.1:1/"})";
    ASSERT_TRUE(store::Coordinator::open(home / "Documents" / "Model.sqlite", Model::shared()));
}

// A store file written by a model newer than the app's.
void stampNewerModel(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA user_version=999999", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

// A small file system of the test's own at `folder`, where the test may
// mount one (root); taken down when the object goes.
class SmallDisk {
public:
    explicit SmallDisk(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        m_mounted = ::geteuid() == 0
            && ::mount("reader-test", m_folder.c_str(), "tmpfs", 0, "size=2m,mode=0700") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }
    // Writes `filler` until no block is left.
    static void fill(const std::filesystem::path& filler)
    {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) { }
        for (std::size_t size = block.size() / 2; size > 0; size /= 2)
            while (::write(fd, block.data(), size) > 0) { }
        ::close(fd);
    }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

TEST(SecondStartTest, aHomeThatCannotBeKeptIsRefusedInAWindowByEveryStartAndLeftAsItWas)
{
    Screen screen;
    ASSERT_TRUE(screen.connected()) << "needs the X server (xvfb-run)";
    using std::filesystem::path;
    struct Case {
        const char* name;
        std::function<void(const path& home, const path& outside)> make;
        const char* failed; // what the start names, relative to the home ("" for the home)
        Rights rights;
        int starts; // at once
        std::set<std::string> mayChange; // entries of the home a start may touch
    };
    const auto readOnly
        = [](const path& folder) { std::filesystem::permissions(folder, std::filesystem::perms(0500)); };
    const auto unreadable
        = [](const path& file) { std::filesystem::permissions(file, std::filesystem::perms::none); };
    // A start that opens the store takes the lock and makes its socket
    // (and removes it) in Library, and logs the store's failure for the
    // crash reporter.
    const std::set<std::string> storeOpened { "Library", "Library/Logs", "Library/Logs/crash-report.log" };
    const Case cases[] = {
        { "a new home in a read-only folder",
            [&](const path& home, const path&) {
                std::filesystem::create_directories(home);
                readOnly(home);
            },
            "Library", Rights::BoundByModes, 2, {} },
        { "a used home made read-only, its lock file still writable",
            [&](const path& home, const path&) {
                std::filesystem::create_directories(home / "Library");
                std::filesystem::create_directories(home / "Documents");
                std::ofstream(home / "Library" / "reader.lock").flush();
                for (const auto& folder : { home / "Documents", home / "Library", home })
                    readOnly(folder);
            },
            "Library", Rights::BoundByModes, 2, {} },
        { "a read-only Documents and no Library",
            [&](const path& home, const path&) {
                std::filesystem::create_directories(home / "Documents");
                readOnly(home / "Documents");
            },
            "Documents", Rights::BoundByModes, 2, {} },
        { "a plain file for a home",
            [](const path& home, const path&) { std::ofstream(home) << "not a folder"; }, "", Rights::Test, 2,
            {} },
        { "a folder at the lock",
            [](const path& home, const path&) {
                std::filesystem::create_directories(home / "Library" / "reader.lock");
            },
            "Library/reader.lock", Rights::Test, 2, {} },
        { "a link at the lock",
            [](const path& home, const path& outside) {
                std::filesystem::create_directories(home / "Library");
                std::ofstream(outside / "target") << "kept";
                std::filesystem::create_symlink(outside / "target", home / "Library" / "reader.lock");
            },
            "Library/reader.lock", Rights::Test, 2, {} },
        { "defaults that cannot be read",
            [&](const path& home, const path&) {
                makeUsedHome(home);
                unreadable(home / "Library/Preferences/UserDefaults.json");
            },
            "Library/Preferences/UserDefaults.json", Rights::BoundByModes, 2, {} },
        { "a folder in the defaults' place",
            [&](const path& home, const path&) {
                makeUsedHome(home);
                std::filesystem::remove(home / "Library/Preferences/UserDefaults.json");
                std::filesystem::create_directory(home / "Library/Preferences/UserDefaults.json");
            },
            "Library/Preferences/UserDefaults.json", Rights::Test, 2, {} },
        { "a keychain that cannot be read",
            [&](const path& home, const path&) {
                makeUsedHome(home);
                unreadable(home / "Library/Keychain.json");
            },
            "Library/Keychain.json", Rights::BoundByModes, 2, {} },
        { "settings that cannot be read",
            [&](const path& home, const path&) {
                makeUsedHome(home);
                unreadable(home / "Library/settings.json");
            },
            "Library/settings.json", Rights::BoundByModes, 2, {} },
        { "a store that cannot be read",
            [&](const path& home, const path&) {
                makeUsedHome(home);
                unreadable(home / "Documents/Model.sqlite");
            },
            "Documents/Model.sqlite", Rights::BoundByModes, 2, {} },
        { "a read-only store",
            [&](const path& home, const path&) {
                makeUsedHome(home);
                std::filesystem::permissions(
                    home / "Documents/Model.sqlite", std::filesystem::perms::owner_read);
            },
            "Documents/Model.sqlite", Rights::BoundByModes, 2, {} },
        // The lock is held while the store is opened, so a start beside it
        // may be told that the app is open; one start shows the refusal.
        { "a store of a newer model",
            [&](const path& home, const path&) {
                makeUsedHome(home);
                stampNewerModel(home / "Documents/Model.sqlite");
            },
            "Documents/Model.sqlite", Rights::Test, 1, storeOpened },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        const auto home = folder.path() / "home";
        c.make(home, folder.path());
        if (HasFatalFailure())
            return;
        checkRefusal(screen, home, *c.failed ? (home / c.failed).string() : home.string(), c.rights, c.starts,
            c.mayChange);
        if (std::filesystem::exists(folder.path() / "target"))
            EXPECT_EQ(fileText(folder.path() / "target"), "kept");
        for (const auto& made : { home, home / "Library", home / "Documents" })
            if (std::filesystem::is_directory(made))
                std::filesystem::permissions(made, std::filesystem::perms::owner_all);
    }
    // A full disk where the test can make one; else no file may grow.
    SCOPED_TRACE("a home on a full disk");
    testsupport::TempDir folder;
    const auto home = folder.path() / "disk";
    SmallDisk disk(home);
    makeUsedHome(home);
    if (disk.mounted())
        SmallDisk::fill(home / "filler");
    checkRefusal(screen, home, (home / "Library").string(),
        disk.mounted() ? Rights::Test : Rights::NoFileGrowth, 2, {});
}

// A tour's folder that could not be made ended the program on an uncaught
// exception (status 134), after it had made the home.
TEST(SecondStartTest, aTourFolderThatCannotBeMadeIsNamedAndEndsTheStartBeforeTheHome)
{
    testsupport::TempDir folder;
    std::ofstream(folder.path() / "plain") << "a file, not a folder";
    const auto tour = folder.path() / "plain" / "shots";
    const auto home = folder.path() / "home";
    App start = startApp(home, folder.path() / "start.log", Rights::Test, { "--tour", tour.string() });
    ASSERT_GT(start.pid, 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return start.hasEnded(); }, "the start's exit"));
    start.stop();
    EXPECT_TRUE(WIFEXITED(start.status) && WEXITSTATUS(start.status) == kTourFolderStatus)
        << "status " << start.status << ": " << fileText(start.output);
    EXPECT_NE(
        fileText(start.output).find(tour.string() + " cannot be made: Not a directory"), std::string::npos)
        << fileText(start.output);
    EXPECT_FALSE(std::filesystem::exists(home));
}

} // namespace
