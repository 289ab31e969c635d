// The home's claim and its request socket in one process: what stands at the
// lock's path decides nothing but a refusal, and requests that keep coming
// are read a bounded number at a time and folded into one raise a quiet
// period, leaving the main loop its other work.
#include "app/SingleInstance.h"
#include "tests/support/Guards.h"
#include "tests/support/TestHome.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using Kind = SingleInstance::Problem::Kind;

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(SingleInstanceTest, whatStandsAtTheLockOrTheLibraryIsRefusedAndNothingIsMade)
{
    struct Case {
        const char* name;
        // Puts the obstacle in `library` (made beforehand), `outside` a folder beside the home.
        std::function<void(const std::filesystem::path& library, const std::filesystem::path& outside)> put;
        Kind kind;
        const char* failed; // relative to the home
    };
    const Case cases[] = {
        { "a folder at the lock",
            [](const auto& library, const auto&) {
                std::filesystem::create_directory(library / "reader.lock");
            },
            Kind::NotAFile, "Library/reader.lock" },
        { "a link at the lock to a file elsewhere",
            [](const auto& library, const auto& outside) {
                std::ofstream(outside / "target") << "kept";
                std::filesystem::create_symlink(outside / "target", library / "reader.lock");
            },
            Kind::NotAFile, "Library/reader.lock" },
        { "a link at the lock to nothing",
            [](const auto& library, const auto& outside) {
                std::filesystem::create_symlink(outside / "target", library / "reader.lock");
            },
            Kind::NotAFile, "Library/reader.lock" },
        { "a fifo at the lock",
            [](const auto& library, const auto&) {
                ASSERT_EQ(::mkfifo((library / "reader.lock").c_str(), 0600), 0);
            },
            Kind::NotAFile, "Library/reader.lock" },
        { "a file at the library",
            [](const auto& library, const auto&) {
                std::filesystem::remove(library);
                std::ofstream(library) << "not a folder";
            },
            Kind::NotAFolder, "Library" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        const auto home = folder.path() / "home";
        const auto outside = folder.path() / "outside";
        std::filesystem::create_directories(home / "Library");
        std::filesystem::create_directories(outside);
        c.put(home / "Library", outside);
        const std::string targetBefore = bytesOf(outside / "target");

        SingleInstance instance(home);
        EXPECT_EQ(instance.claim(), SingleInstance::Claim::Unavailable);
        EXPECT_EQ(instance.problem().kind, c.kind);
        EXPECT_EQ(instance.problem().path, home / c.failed);
        EXPECT_FALSE(std::filesystem::exists(home / "Documents"));
        EXPECT_FALSE(std::filesystem::exists(home / "Library" / SingleInstance::kSocketName));
        EXPECT_EQ(bytesOf(outside / "target"), targetBefore);
    }
}

// Sends `count` requests, the i-th with the startup id "id-i".
void sendRequests(const std::filesystem::path& home, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        ASSERT_TRUE(SingleInstance::askToRaise(home, "id-" + std::to_string(i)));
}

TEST(SingleInstanceTest, waitingRequestsFoldIntoOneRaiseABoundedNumberAtATime)
{
    testsupport::TempDir folder;
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::Ours);
    std::vector<std::string> raises;
    instance.listen([&](const std::string& startupId) { raises.push_back(startupId); });

    // One more than a turn reads (the kernel's default queue holds them all).
    sendRequests(folder.path(), 1, SingleInstance::kMaxRequestsPerWake + 1);
    instance.readRequests();
    const std::string lastOfTurn = "id-" + std::to_string(SingleInstance::kMaxRequestsPerWake);
    EXPECT_EQ(raises, std::vector<std::string> { lastOfTurn });
    instance.readRequests();
    instance.readRequests();
    const std::string leftOver = "id-" + std::to_string(SingleInstance::kMaxRequestsPerWake + 1);
    EXPECT_EQ(raises, (std::vector<std::string> { lastOfTurn, leftOver }));
}

// Senders that always keep up: each raise brings the next request.
class SingleInstanceFloodTest : public testsupport::TestHome { };

TEST_F(SingleInstanceFloodTest, requestsThatKeepComingRaiseOncePerQuietPeriodAndLeaveTheLoopItsTurns)
{
    SingleInstance instance(home());
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::Ours);
    constexpr int kFlood = 1000; // long enough to stand out, short enough to end
    int raises = 0;
    instance.listen([&](const std::string&) {
        if (++raises < kFlood)
            SingleInstance::askToRaise(home(), "");
    });
    ASSERT_TRUE(SingleInstance::askToRaise(home(), ""));
    ASSERT_TRUE(waitFor([&] { return raises == 1; }, "the first raise"));

    // The least urgent work of the loop still gets its turn, and requests
    // go unread until the quiet period ends.
    int raisesBeforeLowWork = -1;
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) -> gboolean {
            auto* at = static_cast<std::pair<int*, int*>*>(data);
            *at->first = *at->second;
            return G_SOURCE_REMOVE;
        },
        new std::pair<int*, int*>(&raisesBeforeLowWork, &raises),
        [](gpointer data) { delete static_cast<std::pair<int*, int*>*>(data); });
    ASSERT_TRUE(waitFor([&] { return raisesBeforeLowWork >= 0; }, "the low-priority work"));
    EXPECT_EQ(raisesBeforeLowWork, 1);

    // What came meanwhile is one raise when the period ends, and then quiet again.
    advance(SingleInstance::kQuietSeconds);
    ASSERT_TRUE(waitFor([&] { return raises >= 2; }, "the raise after the quiet period"));
    bool turned = false;
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &turned, nullptr);
    ASSERT_TRUE(waitFor([&] { return turned; }, "a turn of the loop"));
    EXPECT_EQ(raises, 2);
}

} // namespace
