/*
 * Turns request descriptions into HTTP exchanges and brings each outcome back as a DUVOResponse.
 * Ordinary requests pass through send, which resolves the address, encodes the parameters into the
 * query or the body and maps the JSON reply. Downloads instead take the request's own GET, pass an
 * address and folder check and end in a file. Refusals are queued on the main queue rather than
 * answered inside the call, so callers meet one kind of failure. Cancellation looks through the
 * tasks of the shared session only.
 */
#include "bookdata/DUVONetworkAPIClient.h"

#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Settings.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/JsonReply.h"

#include <charconv>

namespace {

// Cancellation looks for these texts inside task addresses, so they must match the spelling and
// the field order of the builders' paths: an address with "a=content&c=tushu" would not contain
// the second one.
const char* const kChapterContentPaths[] = { "c=book&a=getChapterContent", "c=tushu&a=content" };
const char* const kCloudShelfPaths[]
    = { "c=bookShelf&a=delete", "c=bookShelf&a=sync", "c=book&a=getChapterPackage", "c=tushu&a=package" };

bool isHttpAddress(const std::string& address)
{
    // Searching backwards from position 0 can match only at the very start of the text.
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

// Form fields as the service reads them: texts as they are, numbers in
// decimal, a null as the bare key.
std::string formBody(const foundation::Value& params)
{
    std::string body;
    // Fields follow the object's order: page 2, on true and a null tag give "page=2&on=1&tag".
    // Arrays and objects go as their JSON text, escaped. An empty object gives an empty body.
    for (const auto& [key, value] : params.items()) {
        if (!body.empty())
            body.push_back('&');
        body += net::formEscape(key);
        // Leaving before the "=" is what tells a null from an empty text, which is written as
        // "tag=".
        if (value.is_null())
            continue;
        body.push_back('=');
        if (value.is_string())
            body += net::formEscape(value.get<std::string>());
        else if (value.is_boolean())
            body += value.get<bool>() ? "1" : "0";
        else
            body += net::formEscape(value.dump());
    }
    return body;
}

// Packages come from addresses in replies; none may fill the disk.
std::uint64_t downloadLimitBytes()
{
    const std::string text
        = foundation::Settings::shared().string(DUVONetworkAPIClient::kDownloadLimitSetting,
            std::to_string(DUVONetworkAPIClient::kDefaultDownloadLimitMegabytes));
    std::uint64_t megabytes = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megabytes);
    // The whole text must be a number: "64MB" parses as 64 but stops early, so it falls back to
    // the default, as do "-5", "0" and an empty text. The upper bound keeps the shift below from
    // overflowing, since 2^40 megabytes become 2^60 bytes.
    if (error != std::errc() || end != text.data() + text.size() || megabytes == 0
        || megabytes > (1ull << 40))
        megabytes = DUVONetworkAPIClient::kDefaultDownloadLimitMegabytes;
    // Megabytes to bytes: 256 becomes 268435456.
    return megabytes << 20;
}

} // namespace

DUVONetworkAPIClient& DUVONetworkAPIClient::sharedClient()
{
    static DUVONetworkAPIClient client;
    return client;
}

std::string DUVONetworkAPIClient::baseURL()
{
    std::string base = BookServiceSettings::baseURL();
    if (base.empty() || base.back() != '/')
        base.push_back('/');
    return base;
}

std::string DUVONetworkAPIClient::absoluteURL(const std::string& path)
{
    if (isHttpAddress(path))
        return path;
    // The base already ends in "/", so leading slashes are dropped and "/app/index.php" and
    // "app/index.php" reach the same address. A path of slashes alone gives the base itself.
    const size_t start = path.find_first_not_of('/');
    return baseURL() + (start == std::string::npos ? std::string() : path.substr(start));
}

void DUVONetworkAPIClient::send(net::HttpClient& client, const DUVORequest::Pointer& request,
    double idleTimeoutSeconds, ResponseBlock responseBlock)
{
    // Nothing is sent, but the caller still hears once, later, like any failure.
    auto refuse = [&responseBlock](int code, const char* description) {
        auto result = std::make_shared<DUVOResponse>(foundation::Value());
        result->setError(net::HttpError { net::kHttpErrorDomain, code, description });
        // The block is moved out of send's own parameter, so each call of refuse must be followed
        // by a return.
        foundation::Queue::main().async([result, responseBlock = std::move(responseBlock)] {
            if (responseBlock)
                responseBlock(result);
        });
    };
    // This has to come first, as the method is read through the pointer next.
    if (!request) {
        refuse(net::kErrorBadUrl, "no request");
        return;
    }
    const std::string& method = request->method();
    // The comparison is by exact text, so "get" is refused.
    if (method != DUVORequest::kMethodGet && method != DUVORequest::kMethodPost) {
        refuse(net::kErrorUnsupportedUrl, "only GET and POST are sent");
        return;
    }

    net::HttpRequest http;
    http.method = method;
    http.url = absoluteURL(request->path());
    // A request's time limit is how long it may go without progress; the
    // whole exchange and its reply keep the network layer's own limits.
    http.idleTimeoutSeconds = idleTimeoutSeconds;
    http.setHeader("User-Agent", request->userAgent());
    http.setHeader("Accept", "application/json, text/json, text/javascript, text/html");
    const std::string fields = formBody(request->paramDic());
    if (method == DUVORequest::kMethodPost) {
        http.setHeader("Content-Type", "application/x-www-form-urlencoded");
        // Only the parameters move into the body; a query that is part of the path stays in the
        // address, where cancellation can still find it.
        http.body = fields;
    } else if (!fields.empty()) {
        // Paths often bring a query of their own: "index.php?c=version" with page 2 continues as
        // "&page=2", while a path without "?" starts one.
        http.url += (http.url.find('?') == std::string::npos ? "?" : "&") + fields;
    }

    // Copied now, because the callback does not hold the request: the caller may change or drop it
    // while the exchange runs.
    const double timestamp = request->timestamp();
    // A balance in the reply answers the account and the moment of this send.
    const UserBalance::Asked asked = UserBalance::ask();
    client.start(std::move(http),
        [timestamp, asked, responseBlock = std::move(responseBlock)](net::HttpResponse response) {
            net::JsonReply reply = net::JsonReply::from(response);
            std::shared_ptr<DUVOResponse> result;
            // A failed reply carries only its error; the timestamp and the balance context are set
            // on success alone, before the block sees the result.
            if (reply.error) {
                result = std::make_shared<DUVOResponse>(foundation::Value());
                result->setError(reply.error);
            } else {
                result = std::make_shared<DUVOResponse>(reply.value);
                result->setTimestamp(timestamp);
                result->setBalanceAsked(asked);
            }
            if (responseBlock)
                responseBlock(result);
        });
}

// Uses the shared session, which makes the request reachable for cancelOperationWithURLS. The time
// limit is read here, so changing it affects later requests only.
void DUVONetworkAPIClient::startPublicRequest(
    const DUVORequest::Pointer& request, ResponseBlock responseBlock)
{
    // No response cache exists here, so every GET and POST already goes to the server.
    send(m_client, request, m_timeoutInterval, std::move(responseBlock));
}

void DUVONetworkAPIClient::startDownloadRequest(
    const DUVODownloadRequest::Pointer& request, DownloadBlock responseBlock)
{
    if (!request) {
        auto result = std::make_shared<DUVOResponse>();
        result->setError(net::HttpError { net::kHttpErrorDomain, net::kErrorBadUrl, "no request" });
        foundation::Queue::main().async([result, responseBlock = std::move(responseBlock)] {
            if (responseBlock)
                responseBlock(result, {});
        });
        return;
    }
    // This takes the path as the full address, adding neither the base address nor the parameters,
    // which is why a relative path is refused below.
    net::HttpRequest http = request->request();
    http.idleTimeoutSeconds = kDownloadIdleTimeoutSeconds;
    http.totalTimeoutSeconds = kDownloadTotalTimeoutSeconds;
    http.downloadTarget = request->targetDownloadPath();
    http.maxBodyBytes = downloadLimitBytes();

    // Refused and finished downloads end in the same handler. On failure the block gets an empty
    // path, whatever the response holds.
    auto finish = [responseBlock = std::move(responseBlock)](net::HttpResponse response) {
        auto result = std::make_shared<DUVOResponse>();
        if (response.error)
            result->setError(response.error);
        if (responseBlock)
            responseBlock(result, response.error ? std::filesystem::path() : response.file);
    };
    // It refers to the local http and copies finish, so it may be used only before both are moved
    // into the session at the end.
    auto refuse = [&](int code, const char* why) {
        net::HttpResponse refused;
        refused.url = http.url;
        refused.error = net::HttpError { net::kHttpErrorDomain, code, why };
        // Still answered later on the main queue, like every other failure.
        foundation::Queue::main().async([finish, refused] { finish(refused); });
    };
    // Checked before the disk is touched. If both conditions fail, the missing target is the one
    // reported.
    if (!isHttpAddress(http.url) || http.downloadTarget.empty()) {
        refuse(net::kErrorUnsupportedUrl,
            http.downloadTarget.empty() ? "no download target" : "only http and https addresses are fetched");
        return;
    }
    // The download writes into the target's folder, so it makes it.
    if (!foundation::PrivateFiles::makeFolders(http.downloadTarget.parent_path())) {
        foundation::Log::error(
            "Download: cannot make the folder " + http.downloadTarget.parent_path().string());
        refuse(net::kErrorCannotCreateFile, "the download's folder cannot be made");
        return;
    }
    // A session of its own: the shared client's cancellation never reaches downloads.
    net::HttpClient session;
    session.start(std::move(http), std::move(finish));
}

void DUVONetworkAPIClient::cancelAllGetChapterContentOperation()
{
    cancelOperationWithURLS({ std::begin(kChapterContentPaths), std::end(kChapterContentPaths) });
}

void DUVONetworkAPIClient::cancelCloudShelfOperation()
{
    cancelOperationWithURLS({ std::begin(kCloudShelfPaths), std::end(kCloudShelfPaths) });
}

void DUVONetworkAPIClient::cancelOperationWithURLS(const std::vector<std::string>& urls)
{
    // The list is taken once for all texts, so a request started after this point is not
    // cancelled.
    const auto tasks = m_client.runningTasks();
    for (const auto& text : urls) {
        // An empty text is contained in every address and would cancel everything.
        if (!text.empty())
            cancelTasksInArray(tasks, text);
    }
}

void DUVONetworkAPIClient::cancelTasksInArray(
    const std::vector<std::shared_ptr<net::HttpTask>>& tasks, const std::string& path)
{
    net::cancelTasksContaining(tasks, path);
}
