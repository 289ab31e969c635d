#pragma once

// DUVODownloadRequest is a request whose reply is a file (a chapter package, a
// zip): its path is an absolute address and the finished file is moved to
// targetDownloadPath. The builders compute the target first, which creates the
// book's folder even when they then answer nullptr.

#include "bookdata/DUVORequest.h"

#include <filesystem>

class DUVODownloadRequest : public DUVORequest {
public:
    using Pointer = std::shared_ptr<DUVODownloadRequest>;

    DUVODownloadRequest(std::string path, const foundation::Value& paramDic,
        std::filesystem::path targetDownloadPath, std::string method);

    static Pointer getRequestWithPath(
        const std::string& path, const std::filesystem::path& targetDownloadPath);

    const std::filesystem::path& targetDownloadPath() const { return m_targetDownloadPath; }
    void setTargetDownloadPath(std::filesystem::path path) { m_targetDownloadPath = std::move(path); }

    net::HttpRequest request() override;

    // ---- Download endpoints ----
    static Pointer getBatchChapterDownloadWithBookId(const OptionalText& bookId,
        const OptionalText& downLoadURL, const OptionalText& chapterId, long chapterCount);
    static Pointer downloadTushuWithBookID(const OptionalText& bookId, const OptionalText& url);
    static Pointer getChapterPackageWithBookID(const OptionalText& bookId, long type);

private:
    std::filesystem::path m_targetDownloadPath;
};
