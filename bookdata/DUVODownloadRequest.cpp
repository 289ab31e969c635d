/*
 * Adds a target path to the base request and leaves the HTTP side as it is: request() knows
 * nothing of the target, so a sender reads targetDownloadPath() separately.
 */
#include "bookdata/DUVODownloadRequest.h"

DUVODownloadRequest::DUVODownloadRequest(std::string path, const foundation::Value& paramDic,
    std::filesystem::path targetDownloadPath, std::string method)
    : DUVORequest(std::move(path), paramDic, std::move(method))
    , m_targetDownloadPath(std::move(targetDownloadPath))
{
}

DUVODownloadRequest::Pointer DUVODownloadRequest::getRequestWithPath(
    const std::string& path, const std::filesystem::path& targetDownloadPath)
{
    // The null parameters become an empty object in the base constructor.
    return std::make_shared<DUVODownloadRequest>(path, foundation::Value(), targetDownloadPath, kMethodGet);
}

net::HttpRequest DUVODownloadRequest::request() { return DUVORequest::request(); }
