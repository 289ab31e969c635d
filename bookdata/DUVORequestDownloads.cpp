// Builders of the file downloads: batch packages, printed-book packages and
// chapter packages, each stored as the book's package file.
#include "bookdata/DUVODownloadRequest.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequestParams.h"
#include "bookdata/DUVOWorkingFolderManager.h"

using foundation::Value;
using namespace DUVORequestParams;

namespace {

// The book's package file; empty for an unusable id. The download makes its folder.
std::filesystem::path packageTarget(const DUVORequest::OptionalText& bookId)
{
    // An id that was left out ends here, so the builders below may treat a non-empty target as
    // proof that bookId holds a value.
    if (!bookId)
        return {};
    // An id that is not a single path component gives an empty text, which fails the scheme test
    // below and so also ends as the empty path.
    std::string url = DUVOWorkingFolderManager::defaultManager().bookDownloadURLWithBookID(*bookId);
    const std::string scheme = "file://";
    if (url.rfind(scheme, 0) != 0)
        return {};
    return url.substr(scheme.size());
}

std::string serviceAddress() { return DUVONetworkAPIClient::baseURL() + "app/index.php?"; }

// Both numbers go out as texts here, so a passid of 7 is sent as "7", where numberIds would send
// the number 7.
Value textIds(const Session& session)
{
    return Value { { "is_auto_register", decimalText(session.isAutoRegister) },
        { "passid", decimalText(session.passid) } };
}

} // namespace

DUVODownloadRequest::Pointer DUVODownloadRequest::getBatchChapterDownloadWithBookId(
    const OptionalText& bookId, const OptionalText& downLoadURL, const OptionalText& chapterId,
    long chapterCount)
{
    const std::filesystem::path target = packageTarget(bookId);
    if (target.empty())
        return nullptr;
    // A given address is used as it stands: the chapter id, the count and the session's values are
    // then not sent.
    if (downLoadURL)
        return getRequestWithPath(*downLoadURL, target);
    Value params { { "book_id", text(bookId) }, { "chapter_id", text(chapterId) },
        { "count", chapterCount } };
    params.update(textIds(currentSession()));
    return getRequestWithPath(
        serviceAddress() + "c=book&a=getBatchChapterDownload&param=" + escaped(params), target);
}

// There is no service address to fall back on here, so a missing url gives a null request just as
// an unusable id does.
DUVODownloadRequest::Pointer DUVODownloadRequest::downloadTushuWithBookID(
    const OptionalText& bookId, const OptionalText& url)
{
    const std::filesystem::path target = packageTarget(bookId);
    if (target.empty() || !url)
        return nullptr;
    return getRequestWithPath(*url, target);
}

DUVODownloadRequest::Pointer DUVODownloadRequest::getChapterPackageWithBookID(
    const OptionalText& bookId, long type)
{
    const std::filesystem::path target = packageTarget(bookId);
    if (target.empty())
        return nullptr;
    Value params = Value::object();
    std::string path;
    // The type decides both the endpoint and the key of the id: 0 sends "book_id", 1 sends "id".
    // Other types give a null request, which the caller must expect.
    if (type == 0) {
        params["book_id"] = text(bookId);
        path = "c=book&a=getChapterPackage&param=";
    } else if (type == 1) {
        params["id"] = text(bookId);
        path = "c=tushu&a=package&param=";
    } else {
        return nullptr;
    }
    params.update(textIds(currentSession()));
    return getRequestWithPath(serviceAddress() + path + escaped(params), target);
}
