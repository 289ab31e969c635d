/*
 * Checks where the working folder manager places a book's files and that asking for those paths
 * leaves the disk alone. The first test compares each path with one built by hand below the test's
 * documents folder. The second lists the whole home folder before and after a run of getters and
 * expects both listings to match.
 */
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookManager.h"
#include "tests/support/TestHome.h"

#include <fstream>
#include <set>

namespace fs = std::filesystem;

class DUVOWorkingFolderManagerTests : public testsupport::TestHome { };

TEST_F(DUVOWorkingFolderManagerTests, pathsOfTheLayout)
{
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    const fs::path book = documents() / "Book" / "42";
    EXPECT_EQ(folders.bookFolderPath(), documents() / "Book");
    EXPECT_EQ(folders.bookZipFilePathWithBookID("42"), book / "42.zip");
    EXPECT_EQ(folders.bookChapterPathWithBookID("42", "7"), book / "7.txt");
    EXPECT_EQ(folders.bookDownloadURLWithBookID("42"), "file://" + (book / "42.zip").string());
    EXPECT_EQ(folders.bookZipChapterPathWithBookID("42"), book / "42_chapter.json");
    EXPECT_EQ(folders.bookZipImagePathWithBookID("42", "http://host/img/cover.jpg"), book / "cover.jpg");
    // A link that ends in a slash has no last component to name the image, so the path is empty.
    EXPECT_TRUE(folders.bookZipImagePathWithBookID("42", "http://host/img/").empty());
    EXPECT_EQ(folders.bookPathWithBookName("a b.txt"), documents() / "WiFiBook" / "a b.txt");
    EXPECT_EQ(folders.userDefaultsPath(), documents() / "userDefaults.plist");
}

TEST_F(DUVOWorkingFolderManagerTests, pathGettersCreateNothing)
{
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    // Stands for a package still being written: looking up its path must neither remove nor
    // truncate it.
    const fs::path kept = documents() / "Book" / "43" / "p.zip";
    fs::create_directories(kept.parent_path());
    std::ofstream(kept) << "a package being written";
    auto tree = [&] {
        std::set<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(home()))
            paths.insert(entry.path());
        return paths;
    };
    const auto before = tree();
    // The results are dropped because only side effects count here. Book 42 has no folder yet, so
    // a getter that created one would show up in the second listing.
    folders.bookPathWithBookID("42");
    folders.bookChapterPathWithBookID("42", "7");
    folders.bookDownloadURLWithBookID("42");
    folders.bookZipChapterPathWithBookID("42");
    folders.bookZipInfoPathWithBookID("42");
    folders.bookZipImagePathWithBookID("42", "cover.jpg");
    EXPECT_FALSE(folders.hasChapterAllWithBookID("42"));
    EXPECT_EQ(RCBookManager::defaultManager().zipFilePathWithBookID("43", "p"), kept);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(fs::file_size(kept), std::string("a package being written").size());
}
