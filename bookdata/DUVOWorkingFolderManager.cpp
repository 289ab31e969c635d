/*
 * Builds the paths of the book, package and uploaded text files by joining checked names onto the
 * Documents folder. Book files go through fileInBook, which checks the file name and lets
 * bookPathWithBookID check the id, while the download URL is joined from the book folder directly.
 * A refused name travels up as an empty path, so each step tests for it before adding another
 * part. The object holds no state, and apart from hasChapterAllWithBookID its methods do not look
 * at the disk.
 */
#include "bookdata/DUVOWorkingFolderManager.h"

#include "platform/foundation/AppHome.h"

#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

DUVOWorkingFolderManager& DUVOWorkingFolderManager::defaultManager()
{
    static DUVOWorkingFolderManager manager;
    return manager;
}

bool DUVOWorkingFolderManager::isSafePathComponent(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 3 keeps the NUL in the search set; built from the literal alone, the
    // view would end before it and a name with a NUL inside would pass.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

fs::path DUVOWorkingFolderManager::documentPath() const { return foundation::AppHome::documents(); }

fs::path DUVOWorkingFolderManager::bookFolderPath() const { return documentPath() / kBookFolderName; }

fs::path DUVOWorkingFolderManager::bookPathWithBookID(const std::string& bookId) const
{
    if (!isSafePathComponent(bookId))
        return {};
    return bookFolderPath() / bookId;
}

fs::path DUVOWorkingFolderManager::fileInBook(const std::string& bookId, const std::string& fileName) const
{
    if (!isSafePathComponent(fileName))
        return {};
    fs::path folder = bookPathWithBookID(bookId);
    // The test is needed because joining onto an empty path would give the bare file name, a path
    // relative to the working directory.
    return folder.empty() ? fs::path() : folder / fileName;
}

fs::path DUVOWorkingFolderManager::bookChapterPathWithBookID(
    const std::string& bookId, const std::string& chapterId) const
{
    // The id is checked before ".txt" is added, since the suffix would hide a bad one: ".." would
    // become "...txt", which passes as a file name.
    if (!isSafePathComponent(chapterId))
        return {};
    return fileInBook(bookId, chapterId + ".txt");
}

fs::path DUVOWorkingFolderManager::bookZipFilePathWithBookID(const std::string& bookId) const
{
    return isSafePathComponent(bookId) ? fileInBook(bookId, bookId + ".zip") : fs::path();
}

std::string DUVOWorkingFolderManager::bookDownloadURLWithBookID(const std::string& bookId) const
{
    fs::path folder = bookPathWithBookID(bookId);
    if (folder.empty())
        return {};
    return "file://" + (folder / (bookId + ".zip")).string();
}

fs::path DUVOWorkingFolderManager::bookZipChapterPathWithBookID(const std::string& bookId) const
{
    return isSafePathComponent(bookId) ? fileInBook(bookId, bookId + "_chapter.json") : fs::path();
}

fs::path DUVOWorkingFolderManager::bookZipInfoPathWithBookID(const std::string& bookId) const
{
    return isSafePathComponent(bookId) ? fileInBook(bookId, bookId + "_info.json") : fs::path();
}

fs::path DUVOWorkingFolderManager::bookZipImagePathWithBookID(
    const std::string& bookId, const std::string& imageName) const
{
    // "img/a/1.png" gives "1.png". A name ending in a slash gives an empty last part, which
    // fileInBook refuses with the empty path.
    auto slash = imageName.find_last_of('/');
    std::string last = slash == std::string::npos ? imageName : imageName.substr(slash + 1);
    return fileInBook(bookId, last);
}

bool DUVOWorkingFolderManager::hasChapterAllWithBookID(const std::string& bookId) const
{
    fs::path path = fileInBook(bookId, std::string(kAllTextName) + ".txt");
    if (path.empty())
        return false;
    std::error_code error;
    // With the error argument a missing file or a failed lookup gives false instead of an
    // exception. The access call then asks whether this process may read the file, which the file
    // type alone does not tell.
    return fs::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

fs::path DUVOWorkingFolderManager::wifiBookFolderPath() const { return documentPath() / kWifiBookFolderName; }

// The name is used whole, so it must already carry its extension; nothing is appended as it is for
// chapters and packages.
fs::path DUVOWorkingFolderManager::bookPathWithBookName(const std::string& name) const
{
    if (!isSafePathComponent(name))
        return {};
    return wifiBookFolderPath() / name;
}

fs::path DUVOWorkingFolderManager::userDefaultsPath() const { return documentPath() / kUserDefaultsFileName; }
