/*
 * Exercises the on-disk side of the book manager: chapter texts written and read back, zip
 * packages unpacked into a book's folder, and the removal of one book or of everything. The tests
 * plant files under documents(), call the manager, and then compare the readers' answers and the
 * tree of paths with what should be there. Chapter text lies on disk in GB18030, so planted
 * Chinese text is encoded first. Unpacking answers through a callback on the main thread, which
 * unpack() turns into a value a test can compare. Record writes are queued, so waitForWriters()
 * has to come before their results are read.
 */
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tests/bookdata/BookStoreTest.h"
#include "tests/support/Guards.h"

#include <minizip/zip.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path)
{
    // Binary mode hands back the stored bytes unchanged. A file that cannot be opened reads as an
    // empty string, so a comparison with expected content also fails when the file is gone.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, std::string_view bytes)
{
    // An output stream does not create folders, so they have to exist first.
    fs::create_directories(path.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // next line of a test already sees the whole file. An existing file is replaced.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every path under `root`, to show that an operation created or removed nothing.
std::set<std::string> tree(const fs::path& root)
{
    std::set<std::string> paths;
    // The set sorts the paths, so two snapshots compare equal whatever order the file system lists
    // them in. It holds names only; a test that cares about content reads the file as well.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.insert(entry.path().string());
    return paths;
}

struct ZipEntry {
    std::string name;
    std::string data;
    // When set, the entry is marked as a link and `data` is the path it points to.
    bool symbolicLink = false;
};

// Entries are stored uncompressed so a test can find and damage their bytes.
void makeZip(const fs::path& path, const std::vector<ZipEntry>& entries)
{
    // The ASSERT checks below return from this helper alone; the calling test goes on and fails at
    // its own expectations.
    fs::create_directories(path.parent_path());
    // Create mode starts a new archive over an old one at the same path, which lets a test build
    // the same package again and again.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries) {
        // Zip keeps a Unix file mode in the upper 16 bits of the external attributes. 0120777 is
        // the mode of a symbolic link with all permission bits set. The struct is fresh for each
        // entry, so the mark does not carry over to the next.
        zip_fileinfo info {};
        if (entry.symbolicLink)
            info.external_fa = (0120777ul << 16);
        // Method 0 stores the data as it is. The 3 in the high byte of "version made by" declares
        // a Unix origin, without which the mode above would not be read as one, and flag 0x800
        // marks the entry name as UTF-8.
        int status = zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
            0, 0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0x800, 0);
        ASSERT_EQ(status, ZIP_OK);
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory at the end of the file; before that the archive cannot
    // be opened.
    zipClose(zip, nullptr);
}

class RCBookManagerTextStore : public BookStoreTest {
protected:
    RCBookManager& manager = RCBookManager::defaultManager();
    DUVOWorkingFolderManager& folders = DUVOWorkingFolderManager::defaultManager();

    // The answer lands in shared state, never in this frame, so a guard that
    // runs out leaves nothing to write into a returned frame.
    std::optional<bool> unpack(const std::string& bookId)
    {
        struct Answer {
            std::optional<bool> ok;
            bool onMain = false;
        };
        auto answer = std::make_shared<Answer>();
        RCBookManager::upzipFileAsyncWithBookID(bookId, [answer](bool ok) {
            answer->ok = ok;
            answer->onMain = foundation::RunLoop::isMainThread();
        });
        // If the wait runs out, the result stays nullopt. That equals neither true nor false, so
        // callers that compare it with either fail as well and never mistake silence for a
        // refusal.
        EXPECT_TRUE(testsupport::waitFor([&] { return answer->ok.has_value(); }, "the unpack's answer"));
        EXPECT_TRUE(answer->onMain);
        return answer->ok;
    }
};

TEST_F(RCBookManagerTextStore, chapterTextIsStoredAsGb18030)
{
    // The writer makes the book's folder, private, and leaves no temporary file.
    ASSERT_TRUE(manager.writeBookTextWithBookID("12", "34", "中"));
    // Two bytes in GB18030, where UTF-8 would take three, so this tells the encodings apart.
    EXPECT_EQ(readBytes(documents() / "Book" / "12" / "34.txt"), "\xD6\xD0");
    EXPECT_EQ(fs::status(documents() / "Book" / "12").permissions(), fs::perms::owner_all);
    EXPECT_EQ(
        std::distance(fs::directory_iterator(documents() / "Book" / "12"), fs::directory_iterator()), 1);
    EXPECT_TRUE(manager.isExistBookTextWithBookID("12", "34"));
    EXPECT_EQ(manager.getBookTextWithBookID("12", "34"), "中");
    EXPECT_EQ(RCBookManager::getChapterContentWithBookID("12", "34"), "中");
    EXPECT_FALSE(manager.isExistBookTextWithBookID("12", "35"));
    EXPECT_EQ(manager.getBookTextWithBookID("12", "35"), std::nullopt);
    // A second write to the same chapter replaces the text: the file goes from two bytes to four.
    ASSERT_TRUE(manager.writeBookTextWithBookID("12", "34", "中文"));
    EXPECT_EQ(manager.getBookTextWithBookID("12", "34"), "中文");
}

TEST_F(RCBookManagerTextStore, hostileIdsTouchNothing)
{
    // The planted files lie where a badly joined id would lead. Book "1" with chapter "../x" would
    // reach Book/x.txt, and book ".." with chapter "x" would reach x.txt in the documents folder.
    // Without them a read or existence check could fail just because nothing was there.
    writeBytes(documents() / "Book" / "1" / "2.txt", "\xD6\xD0");
    writeBytes(documents() / "x.txt", "keep");
    writeBytes(documents() / "Book" / "x.txt", "keep");
    writeBytes(documents() / "WiFiBook" / "a", "keep");
    const auto before = tree(home());
    // The length of 3 keeps the zero byte inside the id. Built from the literal alone, the string
    // would stop at "x", which is an ordinary id.
    const std::string hostile[] = { "", ".", "..", "../x", "a/b", "a\\b", "/x", std::string("x\0y", 3) };
    for (const std::string& id : hostile) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(manager.writeBookTextWithBookID(id, "x", "a"));
        EXPECT_FALSE(manager.writeBookTextWithBookID("1", id, "a"));
        EXPECT_FALSE(manager.isExistBookTextWithBookID(id, "x"));
        EXPECT_FALSE(manager.isExistBookTextWithBookID("1", id));
        EXPECT_EQ(manager.getBookTextWithBookID(id, "x"), std::nullopt);
        EXPECT_EQ(manager.getBookTextWithBookID("1", id), std::nullopt);
        EXPECT_EQ(manager.getNoChaptersTushuBookTextWithBookID(id), std::nullopt);
        EXPECT_TRUE(manager.zipFilePathWithBookID(id, "p").empty());
        EXPECT_TRUE(manager.zipFilePathWithBookID("1", id).empty());
        EXPECT_TRUE(folders.bookPathWithBookID(id).empty());
        EXPECT_TRUE(folders.bookPathWithBookName(id).empty());
        EXPECT_TRUE(folders.bookDownloadURLWithBookID(id).empty());
        EXPECT_FALSE(folders.hasChapterAllWithBookID(id));
        EXPECT_EQ(unpack(id), false);
        // Joined to the book root, an empty id or "." would name the root itself and ".." the
        // documents folder, so a delete is the costliest call to get wrong.
        RCBookManager::deleteBookTextWithBookID(id);
        // Compared inside the loop, so that a failure is reported with the id that caused it.
        EXPECT_EQ(tree(home()), before);
    }
}

TEST_F(RCBookManagerTextStore, printedBookReadsAllBeforeFree)
{
    EXPECT_EQ(manager.getNoChaptersTushuBookTextWithBookID("9"), std::nullopt);
    writeBytes(documents() / "Book" / "9" / "free.txt", foundation::Gb18030::encode("免费"));
    EXPECT_EQ(manager.getNoChaptersTushuBookTextWithBookID("9"), "免费");
    EXPECT_FALSE(folders.hasChapterAllWithBookID("9"));
    // The presence of all.txt decides, not its size: although it is empty, it is preferred to
    // free.txt, and the answer turns from the free text into an empty string rather than nullopt.
    writeBytes(documents() / "Book" / "9" / "all.txt", "");
    EXPECT_TRUE(folders.hasChapterAllWithBookID("9"));
    EXPECT_EQ(manager.getNoChaptersTushuBookTextWithBookID("9"), "");
}

TEST_F(RCBookManagerTextStore, packageUnpacksIntoTheBookFolderAndIsDeleted)
{
    const fs::path book = documents() / "Book" / "5";
    // An older text of chapter 7 is already there, so the unpack has to replace a file and not
    // just add some.
    writeBytes(book / "7.txt", "old");
    // The two JSON entries carry the book id as a prefix. They are read back below through the
    // message getters, which decode GB18030 before parsing.
    makeZip(book / "5.zip",
        { { "5_info.json", foundation::Gb18030::encode(R"({"name":"书"})") },
            { "5_chapter.json", foundation::Gb18030::encode(R"([{"chapter_id":"7"}])") },
            { "7.txt", foundation::Gb18030::encode("第七章") } });
    EXPECT_EQ(unpack("5"), true);
    EXPECT_FALSE(fs::exists(book / "5.zip"));
    EXPECT_EQ(manager.getBookTextWithBookID("5", "7"), "第七章");
    auto info = manager.zipFileBookMessageWithBookID("5");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["name"], "书");
    auto catalogue = manager.zipFileBookChapterMessageWithBookID("5");
    ASSERT_TRUE(catalogue);
    EXPECT_EQ((*catalogue)[0]["chapter_id"], "7");
}

TEST_F(RCBookManagerTextStore, badPackagesFailAndWriteNothingOutside)
{
    // `make` gets the path at which the package is expected and puts a bad one there, or nothing
    // at all for "missing".
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        { "missing", [](const fs::path&) {} },
        { "zipEntryClimbingOutIsRefused",
            [](const fs::path& zip) {
                // A good entry comes before the bad one, so a manager that moved files as it went
                // would already have replaced 1.txt. From Book/5 the second name leads to Book/x,
                // which is checked for below.
                makeZip(zip, { { "1.txt", "a" }, { "../x", "evil" } });
            } },
        { "absoluteEntryIsRefused",
            [](const fs::path& zip) {
                makeZip(zip, { { "/tmp/x", "evil" } });
            } },
        { "linkEntryIsRefused",
            [](const fs::path& zip) {
                makeZip(zip, { { "x", "/etc/passwd", true } });
            } },
        { "truncatedPackage",
            [](const fs::path& zip) {
                makeZip(zip, { { "1.txt", std::string(4000, 'a') } });
                // The central directory sits at the end of a zip file, so cutting off the second
                // half removes it.
                fs::resize_file(zip, fs::file_size(zip) / 2);
            } },
        { "corruptEntryFailsItsCrc",
            [](const fs::path& zip) {
                makeZip(zip, { { "1.txt", "0123456789" } });
                std::string bytes = readBytes(zip);
                // Turns the stored 0123456789 into 012X456789. Lengths and directory still agree,
                // so the CRC is what gives the damage away.
                bytes[bytes.find("0123456789") + 3] = 'X';
                writeBytes(zip, bytes);
            } },
        { "failedEntryLeavesEarlierEntriesUnreplaced",
            [](const fs::path& zip) {
                // The first two entries are sound and only the third is damaged, so 1.txt stays
                // "old" only if nothing is moved into place until all entries have been checked.
                makeZip(zip, { { "1.txt", "new" }, { "2.txt", "new" }, { "3.txt", "0123456789" } });
                std::string bytes = readBytes(zip);
                bytes[bytes.find("0123456789") + 3] = 'X';
                writeBytes(zip, bytes);
            } },
        { "packageLargerThanTheLimitIsRefused",
            [](const fs::path& zip) {
                // The second entry is (1 << 20) + 1 = 1,048,577 bytes long, past what the limit
                // setting of "1" made below lets through, while the first is tiny.
                makeZip(zip, { { "1.txt", "new" }, { "2.txt", std::string((1 << 20) + 1, 'a') } });
            } },
    };
    const std::string limit = foundation::Settings::environmentName(RCBookManager::kUnpackLimitSetting);
    ::setenv(limit.c_str(), "1", 1);
    // The environment belongs to the whole process. The destructor clears the variable on each way
    // out of the test, so later tests unpack under the usual limit.
    struct Unset {
        std::string name;
        ~Unset() { ::unsetenv(name.c_str()); }
    } unset { limit };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path book = documents() / "Book" / "5";
        // Starts each case from a book folder that holds the old chapter alone, so nothing left by
        // the case before can decide the result.
        fs::remove_all(documents() / "Book");
        writeBytes(book / "1.txt", "old");
        c.make(book / "5.zip");
        // "missing" has no package to begin with. In the other cases the package must still be
        // there after the failure; it is deleted after a successful unpack.
        const bool hadPackage = fs::exists(book / "5.zip");
        // Taken after the package is made, so the later comparison shows that the failed unpack
        // left no staging folder or extra file behind.
        const auto outside = tree(home());
        EXPECT_EQ(unpack("5"), false);
        EXPECT_EQ(fs::exists(book / "5.zip"), hadPackage);
        EXPECT_EQ(readBytes(book / "1.txt"), "old");
        EXPECT_FALSE(fs::exists(documents() / "Book" / "x"));
        EXPECT_EQ(tree(home()), outside);
    }
}

TEST_F(RCBookManagerTextStore, deletingEverythingRemovesRecordsAndTheBookFolder)
{
    RCBookInfoManager::createBookInfoWithParams({ { "id", "3" }, { "title", "书" } });
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        foundation::Value::parse(R"([{"id":"1","title":"一"}])"), 0, "3");
    // Waits until the records are stored, so that finding none after the deletion means something.
    waitForWriters();
    ASSERT_TRUE(manager.writeBookTextWithBookID("3", "1", "文"));
    // Lies beside the Book folder and shows that the deletion goes no further up.
    writeBytes(documents() / "keep.txt", "keep");
    RCBookManager::deleteAllBooksAndChapters();
    waitForWriters();
    EXPECT_EQ(RCBookInfoManager::getBookInfoByBookID("3"), nullptr);
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID("3"), 0);
    EXPECT_FALSE(fs::exists(documents() / "Book"));
    EXPECT_TRUE(fs::exists(documents() / "keep.txt"));
}

TEST_F(RCBookManagerTextStore, aBookDeletedWhileItsPackageUnpacksEndsTheUnpackNotTheApp)
{
    // The book's folder goes while the unpack walks its staging folder, as
    // when the reader deletes the book or the app's home is cleared; each
    // round must answer, never end the process.
    std::vector<ZipEntry> entries;
    // The entries are spread over three folders. The last has i = 299 and 299 % 3 = 2, so it is
    // part2/299.txt, the file whose appearance the deleter waits for.
    for (int i = 0; i < 300; ++i)
        entries.push_back({ "part" + std::to_string(i % 3) + "/" + std::to_string(i) + ".txt", "text" });
    const fs::path book = documents() / "Book" / "5";
    for (int round = 0; round < 40; ++round) {
        // Also brings back the book's folder, which the previous round may have deleted.
        makeZip(book / "5.zip", entries);
        std::atomic<bool> stop = false;
        // Deleted once the last entry is staged, while the staging is walked.
        std::thread deleter([&] {
            while (!stop) {
                std::error_code error;
                // The folder can vanish at any step of this walk. The overloads taking an error
                // code end the loop then; the throwing ones would let an exception leave the
                // thread, which ends the process.
                for (auto it = fs::directory_iterator(book, error); !error && it != fs::end(it);
                     it.increment(error))
                    if (it->path().filename().string().starts_with(".unpack-")
                        && fs::exists(it->path() / "part2" / "299.txt", error))
                        manager.deleteBookTextWithBookID("5");
            }
        });
        const auto ok = unpack("5");
        // The thread is stopped and joined before the ASSERT, which may return early: destroying a
        // thread that is still joinable terminates the process.
        stop = true;
        deleter.join();
        // Either answer is right, because the deletion may come too late to disturb the unpack.
        // What counts is that there is one.
        ASSERT_TRUE(ok.has_value()) << "round " << round;
    }
}

} // namespace
