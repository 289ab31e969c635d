#include "bookdata/DUVOWorkingFolderManager.h"
#include "tests/support/TestHome.h"

namespace fs = std::filesystem;

class DUVOWorkingFolderManagerTests : public testsupport::TestHome { };

TEST_F(DUVOWorkingFolderManagerTests, pathsOfTheLayout)
{
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    const fs::path book = documents() / "Book" / "42";
    EXPECT_EQ(folders.bookFolderPath(), documents() / "Book");
    EXPECT_EQ(folders.bookZipFilePathWithBookID("42"), book / "42.zip");
    EXPECT_FALSE(fs::exists(book));
    // Asking for a chapter path makes the book's folder.
    EXPECT_EQ(folders.bookChapterPathWithBookID("42", "7"), book / "7.txt");
    EXPECT_TRUE(fs::is_directory(book));
    EXPECT_EQ(folders.bookDownloadURLWithBookID("42"), "file://" + (book / "42.zip").string());
    EXPECT_EQ(folders.bookZipChapterPathWithBookID("42"), book / "42_chapter.json");
    EXPECT_EQ(folders.bookZipImagePathWithBookID("42", "http://host/img/cover.jpg"), book / "cover.jpg");
    EXPECT_TRUE(folders.bookZipImagePathWithBookID("42", "http://host/img/").empty());
    EXPECT_EQ(folders.bookPathWithBookName("a b.txt"), documents() / "WiFiBook" / "a b.txt");
    EXPECT_EQ(folders.userDefaultsPath(), documents() / "userDefaults.plist");
}
