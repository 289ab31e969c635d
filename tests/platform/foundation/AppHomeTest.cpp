/*
 * Checks the permission bits that AppHome, Log and PrivateFiles leave on disk, read back with
 * stat. Each test points the app's root at a folder below its own home with setRoot, which also
 * makes folders such as Documents there. Each then sets the root back to home(), because the root
 * is shared state and would otherwise stay on the subfolder.
 */
#include "platform/foundation/AppHome.h"
#include "platform/foundation/PrivateFiles.h"

#include "platform/foundation/Log.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AppHomeTest : public testsupport::TestHome { };

// Keeps the permission, set-id and sticky bits and drops the file type. A path that can't be read
// gives 0, a mode no test expects, so a missing folder fails the comparison.
mode_t modeOf(const fs::path& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

TEST_F(AppHomeTest, givenHomeKeepsItsModeAndStickyBit)
{
    const fs::path shared = home() / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // A separate chmod is needed because the umask cuts the mode given to mkdir.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    foundation::AppHome::setRoot(shared);
    EXPECT_EQ(modeOf(shared), 01777u);
    EXPECT_EQ(modeOf(shared / "Documents"), 0700u);
    EXPECT_EQ(modeOf(shared / "Library"), 0700u);
    foundation::AppHome::setRoot(home());
}

TEST_F(AppHomeTest, foldersTheAppCreatesArePrivate)
{
    // A home that does not exist yet is the app's own.
    const fs::path fresh = home() / "parent" / "home";
    foundation::AppHome::setRoot(fresh);
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_EQ(modeOf(fresh / "Documents"), 0700u);
    foundation::Log::crashReport("a line for the crash log");
    EXPECT_EQ(modeOf(fresh / "Library" / "Logs"), 0700u);
    EXPECT_EQ(modeOf(foundation::Log::crashReportPath()), 0600u);

    // Folders that exist already are left alone.
    const fs::path open = home() / "open";
    fs::create_directories(open / "Documents");
    ::chmod((open / "Documents").c_str(), 0755);
    foundation::AppHome::setRoot(open);
    EXPECT_EQ(modeOf(open / "Documents"), 0755u);
    // Both a and b are missing here, so each new level has to get 0700, not only the last.
    EXPECT_TRUE(foundation::PrivateFiles::makeFolders(open / "Documents" / "a" / "b"));
    EXPECT_EQ(modeOf(open / "Documents" / "a"), 0700u);
    EXPECT_EQ(modeOf(open / "Documents" / "a" / "b"), 0700u);
    foundation::AppHome::setRoot(home());
}

// Folders made above a home that did not exist yet took the umask's mode; the
// app's files and folders are private whatever the umask.
TEST_F(AppHomeTest, foldersMadeAboveANewHomeTookTheUmasksMode)
{
    // With a umask of 0 nothing is masked off, so the modes found below must come from the code
    // that makes the folders. The umask belongs to the whole process, so it is put back before the
    // checks.
    const mode_t previous = ::umask(0);
    const fs::path fresh = home() / "made" / "for" / "home";
    foundation::AppHome::setRoot(fresh);
    const int file = foundation::PrivateFiles::createFile(fresh / "Documents" / "new.txt");
    const bool wrote = file >= 0 && foundation::PrivateFiles::writeAll(file, "text");
    if (file >= 0)
        ::close(file);
    const int again = foundation::PrivateFiles::createFile(fresh / "Documents" / "new.txt");
    ::umask(previous);
    foundation::AppHome::setRoot(home());

    for (const fs::path& folder : { home() / "made", home() / "made" / "for", fresh, fresh / "Library" })
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_TRUE(wrote);
    EXPECT_EQ(modeOf(fresh / "Documents" / "new.txt"), 0600u);
    EXPECT_EQ(again, -1) << "an existing file is never opened for writing";
}

} // namespace
