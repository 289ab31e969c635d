// RCBookManager is the process-wide book-data helper. This part encodes request
// parameters into the "param" value every book-service request carries (compact
// JSON, XOR-scrambled with the MD5 hex of the key text, Base64, optionally
// percent-escaped) and computes the access value sent to the account service.
// The encoding must stay byte-exact: the service decodes with the same key.
// Decoded parameters, tokens and access values are never logged.
#pragma once

#include "platform/foundation/Value.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class RCBookManager {
public:
    static RCBookManager& defaultManager();

    // ---- Request parameter encoding ----

    // The parameter dictionary as the escaped "param" value (for URLs and forms).
    std::string getPostDataWithParams(const foundation::Value& params);
    // The same unescaped: the Base64 text itself.
    std::string getPostDataNotURLWithParams(const foundation::Value& params);
    // `src` scrambled with `key`, Base64-encoded, then percent-escaped; "" for an empty key.
    std::string encodeDataWithSrc(std::string_view src, std::string_view key);
    std::string encodeDataNotURLWithSrc(std::string_view src, std::string_view key);

    // The XOR key: MD5 hex of the scrambling key text setting, derived anew each time.
    static std::string xorKey();
    // The inverse, for the stand-in service and tests: escaped or plain value
    // back to the JSON text; nothing when it is not a valid encoding.
    static std::optional<std::string> decodeData(std::string_view value, std::string_view key);

    // MD5 hex of the session's book-service token followed by the access
    // signing key; nothing without a token.
    static std::optional<std::string> access();

    // ---- Local chapter-text store (declared and built in its own file) ----
    // Chapter files Book/<book>/<chapter>.txt, printed-book texts and chapter
    // packages, all GB18030 on disk; the text here is UTF-8. An id that is not
    // one safe path component reads, writes and removes nothing.

    [[nodiscard]] bool writeBookTextWithBookID(
        const std::string& bookId, const std::string& chapterId, const std::string& text);
    bool isExistBookTextWithBookID(const std::string& bookId, const std::string& chapterId);
    // Nothing when the file is missing or not GB18030.
    std::optional<std::string> getBookTextWithBookID(const std::string& bookId, const std::string& chapterId);
    static std::optional<std::string> getChapterContentWithBookID(
        const std::string& bookId, const std::string& chapterId);
    // all.txt, or free.txt when all.txt cannot be read.
    std::optional<std::string> getNoChaptersTushuBookTextWithBookID(const std::string& bookId);
    // The package's "<book>_info.json" (an object) and "<book>_chapter.json" (an array).
    std::optional<foundation::Value> zipFileBookMessageWithBookID(const std::string& bookId);
    std::optional<foundation::Value> zipFileBookChapterMessageWithBookID(const std::string& bookId);
    // Unpacks Book/<book>/<book>.zip into the book's folder on the high-priority
    // global queue and answers on the main queue, all or nothing: an entry
    // that is absolute, climbs out, is a link or fails its CRC, a package
    // larger unpacked than the limit setting or than the free space, fails
    // the unpack and leaves the book's folder as it was. The package is
    // deleted only after an unpack without error.
    static void upzipFileAsyncWithBookID(
        const std::string& bookId, std::function<void(bool)> completionHandler);
    // The most a package may unpack to, in megabytes (default 256).
    static constexpr const char* kUnpackLimitSetting = "package_unpack_limit_mb";
    // Book/<book>/<name>.zip; creates nothing.
    std::filesystem::path zipFilePathWithBookID(const std::string& bookId, const std::string& packageName);
    static void deleteBookTextWithBookID(const std::string& bookId);
    // Every book and chapter record, then the whole Book folder.
    static void deleteAllBooksAndChapters();

private:
    RCBookManager() = default;
};
