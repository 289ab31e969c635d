/*
 * Receives browser uploads and writes each file to disk as its bytes arrive. Body data goes to a
 * multipart parser, which calls back partBegan(), partData() and partEnded(); between those calls
 * the open file, its folder descriptor and the claimed name are kept in the object. A part that
 * opened a file finishes in partEnded() or failStoreFile(), which close both descriptors, give the
 * name back and post the outcome. A process-wide set of names keeps two connections from writing
 * the same file.
 */
#include "wifitransfer/DUVOWiFiHTTPConnection.h"

#include "bookdata/DUVOWorkingFolderManager.h"
#include "wifitransfer/WifiBookName.h"
#include "wifitransfer/WifiBookShelf.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

namespace fs = std::filesystem;
using foundation::Log;
using net::MultipartParser;

namespace {

// Names being received right now: a second upload of the same name must not
// take the first one's file away while it is written.
class NamesInFlight {
public:
    static NamesInFlight& shared()
    {
        static NamesInFlight instance;
        return instance;
    }
    // Test and insertion are one step under the lock, so of two threads claiming a name only one
    // gets true. Names are compared byte for byte.
    bool claim(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        return m_names.insert(name).second;
    }
    void release(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_names.erase(name);
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_names;
};

// write() may take less than it is offered: if 60 of 100 bytes go out, the loop continues with the
// last 40. After a failure the bytes already written stay in the file, and the caller deletes it.
bool writeAll(int fd, std::span<const char> data)
{
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Only a regular file goes; a folder or a link stays where it is.
void removeRegularFile(int folder, const std::string& name)
{
    struct stat status { };
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
        ::unlinkat(folder, name.c_str(), 0);
}

fs::path folderPath() { return DUVOWorkingFolderManager::defaultManager().wifiBookFolderPath(); }

} // namespace

DUVOWiFiHTTPConnection::DUVOWiFiHTTPConnection(DuplicateHandler duplicateHandler, std::uint64_t maxFileBytes)
    : m_duplicateHandler(std::move(duplicateHandler))
    , m_maxFileBytes(maxFileBytes)
{
}

// Catches a request that goes away without requestDidEnd(); after a normal end neither step has
// anything left to do.
DUVOWiFiHTTPConnection::~DUVOWiFiHTTPConnection()
{
    if (m_storeFile >= 0)
        failStoreFile("the request ended");
    releaseName();
}

void DUVOWiFiHTTPConnection::postNotification(int state, const std::string& name)
{
    foundation::Notification notification;
    notification.name = kNotification;
    notification.object = foundation::Value { { kStateKey, state }, { kFileNameKey, name } };
    foundation::NotificationCenter::defaultCenter().post(notification);
}

// The path and query must match as a whole, so an additional argument makes it a different
// request.
bool DUVOWiFiHTTPConnection::isAddBook(const std::string& method) const
{
    return method == "POST" && pathWithQuery() == kAddBookPath;
}

bool DUVOWiFiHTTPConnection::supportsMethod(const std::string& method, const std::string& path)
{
    return isAddBook(method) || HttpConnection::supportsMethod(method, path);
}

// The boundary found here is kept: prepareForBodyWithSize() builds the parser from it, and
// responseForMethod() answers 415 when there is none.
bool DUVOWiFiHTTPConnection::expectsRequestBodyFromMethod(const std::string& method, const std::string&)
{
    if (!isAddBook(method))
        return false;
    if (auto contentType = headerValue("Content-Type"))
        m_boundary = MultipartParser::boundaryFromContentType(*contentType);
    return m_boundary.has_value();
}

void DUVOWiFiHTTPConnection::prepareForBodyWithSize(std::optional<std::uint64_t>)
{
    if (m_boundary)
        m_parser
            = std::make_unique<MultipartParser>(*m_boundary, static_cast<MultipartParser::Delegate&>(*this));
}

void DUVOWiFiHTTPConnection::processBodyData(std::span<const char> data)
{
    if (m_parser)
        m_parser->feed(data);
}

// A malformed body is only logged here; files whose parts ended earlier stay on the shelf.
void DUVOWiFiHTTPConnection::finishBody()
{
    if (m_parser && !m_parser->finish())
        Log::info("Wi-Fi transfer: the upload body ended early or was malformed");
    // A part ends only at its delimiter: a file still open here is incomplete.
    if (m_storeFile >= 0)
        failStoreFile("the body ended inside the file");
}

void DUVOWiFiHTTPConnection::bodyRefused()
{
    m_tooLarge = true;
    if (m_storeFile >= 0)
        failStoreFile("the upload is larger than the limit");
}

net::HttpServerResponse DUVOWiFiHTTPConnection::responseForMethod(
    const std::string& method, const std::string& path)
{
    // Only a missing boundary or an exceeded limit shows in the response. A file refused for its
    // name or as a duplicate still gets the empty response, and the app learns of it separately.
    if (isAddBook(method)) {
        if (!m_boundary)
            return net::HttpServerResponse::text(415, "Unsupported Media Type");
        return m_tooLarge ? net::HttpServerResponse::text(413, "Payload Too Large")
                          : net::HttpServerResponse::empty();
    }
    // Only the bare page counts as a browser arriving; other paths, or "/" with arguments, post
    // nothing.
    if (method == "GET" && path == "/" && arguments().empty())
        postNotification(PageLoaded, "");
    return HttpConnection::responseForMethod(method, path);
}

void DUVOWiFiHTTPConnection::requestDidEnd(bool)
{
    if (m_storeFile >= 0)
        failStoreFile("the connection closed");
    releaseName();
}

void DUVOWiFiHTTPConnection::partBegan(const MultipartParser::Headers& headers)
{
    auto disposition = MultipartParser::header(headers, "Content-Disposition");
    auto fileName
        = disposition ? MultipartParser::dispositionParameter(*disposition, "filename") : std::nullopt;
    if (!fileName)
        return;
    // The sent name may carry a path; only its last component is used.
    std::string name = WifiBookName::lastPathComponent(*fileName);
    if (name.empty() || !WifiBookName::isValidUtf8(name))
        return; // not a file: its data is dropped
    fs::path folder = folderPath();
    // Later calls work relative to this descriptor, so they stay with the same folder even if its
    // path changes meanwhile. O_NOFOLLOW makes the open fail when the folder itself is a link.
    int folderFd = !foundation::PrivateFiles::makeFolders(folder)
        ? -1
        : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        Log::warning("Could not create directory at path: " + folder.string());
        postNotification(FileRefused, name);
        return;
    }
    // Only for exits before the name is claimed: it closes the folder but releases no name.
    auto refuse = [&](const std::string& why) {
        Log::info("Wi-Fi transfer: refused a file: " + why);
        ::close(folderFd);
        postNotification(FileRefused, name);
    };
    if (!WifiBookName::isAcceptable(name, WifiBookName::maxNameBytes(folder.string())))
        return refuse("its name cannot be a file name here");
    if (!NamesInFlight::shared().claim(name))
        return refuse("a file of that name is being received");
    // From here on each early return has to call releaseName(), which needs both of these fields.
    m_holdsName = true;
    m_fileName = name;
    // A file whose book left the shelf is a leftover: the new upload replaces it.
    if (!WifiBookShelf::hasBook(name))
        removeRegularFile(folderFd, name);
    struct stat status { };
    // Whatever still bears the name counts as a duplicate: the file of a book on the shelf, or a
    // folder or link that removeRegularFile() left alone.
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        ::close(folderFd);
        releaseName();
        if (m_duplicateHandler)
            m_duplicateHandler(name);
        else
            postNotification(FileRefused, name + kAlreadyExistsSuffix);
        return;
    }
    fs::path target = folder / name;
    Log::info("Saving file to " + target.string());
    // O_EXCL makes this fail if the name appeared after the check above, so an existing file is
    // not overwritten.
    int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::warning("Could not create file at path: " + target.string());
        ::close(folderFd);
        releaseName();
        postNotification(FileRefused, name);
        return;
    }
    // Set only once everything has succeeded, because the other methods take m_storeFile >= 0 to
    // mean that a file and its folder are open.
    m_folder = folderFd;
    m_storeFile = fd;
    m_written = 0;
}

void DUVOWiFiHTTPConnection::partData(std::span<const char> data)
{
    // Ordinary form fields, refused files and the rest of a failed file have no open file, so
    // their data is dropped.
    if (m_storeFile < 0)
        return;
    // Tested before writing, so the file does not grow past the limit: at 90 of 100 bytes a block
    // of 10 still fits and one of 11 fails.
    if (m_written + data.size() > m_maxFileBytes) {
        m_tooLarge = true;
        return failStoreFile("the file is larger than the limit");
    }
    if (!writeAll(m_storeFile, data))
        return failStoreFile(std::strerror(errno));
    m_written += data.size();
}

void DUVOWiFiHTTPConnection::partEnded(const MultipartParser::Headers&)
{
    if (m_storeFile < 0)
        return;
    // Taken out of the member before closing, so no later clean-up closes the same descriptor
    // again. close() can report a delayed write error, so its failure counts as a failed upload.
    int fd = std::exchange(m_storeFile, -1);
    if (::close(fd) != 0) {
        m_storeFile = -1;
        removeRegularFile(m_folder, m_fileName);
        ::close(std::exchange(m_folder, -1));
        Log::warning("Wi-Fi transfer: could not finish " + m_fileName + ": " + std::strerror(errno));
        postNotification(FileRefused, m_fileName);
        return releaseName();
    }
    ::close(std::exchange(m_folder, -1));
    std::string name = m_fileName;
    // The shelf gets the book only after the file was closed without error. The folder descriptor
    // is gone by then, so a refusal opens the folder again to delete the file.
    if (!WifiBookShelf::addBook(name)) {
        Log::warning("Wi-Fi transfer: the book did not reach the shelf: " + name);
        if (int folder = ::open(folderPath().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            folder >= 0) {
            removeRegularFile(folder, name);
            ::close(folder);
        }
        postNotification(FileRefused, name);
        return releaseName();
    }
    postNotification(FileReceived, name);
    releaseName();
}

// Needs an open file and folder. The name is given up last, so another upload cannot claim it
// while the partial file is still being deleted.
void DUVOWiFiHTTPConnection::failStoreFile(const std::string& why)
{
    Log::warning("Wi-Fi transfer: could not store " + m_fileName + ": " + why);
    ::close(std::exchange(m_storeFile, -1));
    removeRegularFile(m_folder, m_fileName);
    ::close(std::exchange(m_folder, -1));
    postNotification(FileRefused, m_fileName);
    releaseName();
}

// May be called repeatedly. Without the flag, a second call could free a name that another
// connection has claimed since.
void DUVOWiFiHTTPConnection::releaseName()
{
    if (m_holdsName)
        NamesInFlight::shared().release(m_fileName);
    m_holdsName = false;
}
