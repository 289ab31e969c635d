// DUVOWorkingFolderManager names every path under Documents: the book folders
// (Book/<book id>/...) and the uploaded text files (WiFiBook/<name>). An id or
// name becomes a path only when it is one safe path component; any other
// answers the empty path, so no caller can reach outside its book folder.
// Naming a path creates nothing: whoever writes a file makes its folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class DUVOWorkingFolderManager {
public:
    static constexpr const char* kBookFolderName = "Book";
    static constexpr const char* kWifiBookFolderName = "WiFiBook";
    static constexpr const char* kUserDefaultsFileName = "userDefaults.plist";
    static constexpr const char* kAllTextName = "all";
    static constexpr const char* kFreeTextName = "free";

    static DUVOWorkingFolderManager& defaultManager();

    // Not empty, not "." or "..", and free of "/", "\" and NUL.
    static bool isSafePathComponent(std::string_view name);

    std::filesystem::path documentPath() const;
    std::filesystem::path bookFolderPath() const;
    // An unsafe id answers the empty path.
    std::filesystem::path bookPathWithBookID(const std::string& bookId) const;
    std::filesystem::path bookChapterPathWithBookID(
        const std::string& bookId, const std::string& chapterId) const;
    std::filesystem::path bookZipFilePathWithBookID(const std::string& bookId) const;
    // A file URL; the empty text for an unsafe id.
    std::string bookDownloadURLWithBookID(const std::string& bookId) const;
    std::filesystem::path bookZipChapterPathWithBookID(const std::string& bookId) const;
    std::filesystem::path bookZipInfoPathWithBookID(const std::string& bookId) const;
    // The last path component of a name or address, in the book's folder.
    std::filesystem::path bookZipImagePathWithBookID(
        const std::string& bookId, const std::string& imageName) const;
    // True when Book/<id>/all.txt can be read; an empty file counts.
    bool hasChapterAllWithBookID(const std::string& bookId) const;
    std::filesystem::path wifiBookFolderPath() const;
    std::filesystem::path bookPathWithBookName(const std::string& name) const;
    std::filesystem::path userDefaultsPath() const;

private:
    DUVOWorkingFolderManager() = default;
    std::filesystem::path fileInBook(const std::string& bookId, const std::string& fileName) const;
};
