#include "platform/net/NetworkThread.h"

#include "platform/foundation/Queue.h"
#include "platform/net/CookieJar.h"
#include "platform/net/Transfer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace net {

namespace {

    bool isRedirectStatus(long status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    size_t writeBody(char* data, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        const size_t length = size * count;
        transfer->bytesReceived += length;
        // Every body read counts toward the cap, a redirect's too: a server
        // could otherwise send one without end.
        transfer->bodyBytes += length;
        const std::uint64_t limit = transfer->request.maxBodyBytes;
        if (limit != 0 && transfer->bodyBytes > limit) {
            transfer->bodyTooLarge = true;
            return 0;
        }
        // A redirect that will be followed or refused: its body is nobody's.
        if (transfer->replyHasLocation) {
            long status = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
            if (isRedirectStatus(status))
                return length;
        }
        if (transfer->file)
            return std::fwrite(data, 1, length, transfer->file);
        transfer->response.body.append(data, length);
        return length;
    }

    size_t writeHeader(char* data, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        const size_t length = size * count;
        transfer->bytesReceived += length;
        std::string line(data, length);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // A new status line starts the headers of another reply (after a redirect).
        if (line.rfind("HTTP/", 0) == 0) {
            transfer->response.headers.clear();
            transfer->replyHasLocation = false;
            return length;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            return length;
        // Curl has taken the line's cookie into the jar before it hands the
        // line on: what no request may carry goes now, before any other
        // request is made, however the reply ends (it may be cut off here).
        if (transfer->cookieJar && curl_strequal(line.substr(0, colon).c_str(), "Set-Cookie"))
            transfer->cookieJar->prune();
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && std::isspace(static_cast<unsigned char>(line[valueStart])))
            ++valueStart;
        if (valueStart < line.size() && curl_strequal(line.substr(0, colon).c_str(), "Location"))
            transfer->replyHasLocation = true;
        transfer->response.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
        return length;
    }

    int noteProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        static_cast<Transfer*>(context)->bytesSent = static_cast<std::uint64_t>(uploaded);
        return 0;
    }

    // Called once the connection of a hop is made or reused, before its request goes.
    int noteConnected(void* context, char*, char*, int, int)
    {
        static_cast<Transfer*>(context)->connected = true;
        return CURL_PREREQFUNC_OK;
    }

    std::string seconds(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    HttpError errorForCurlCode(CURLcode code)
    {
        HttpError error;
        error.description = curl_easy_strerror(code);
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            error.code = kErrorTimedOut;
            break;
        case CURLE_COULDNT_CONNECT:
            error.code = kErrorCannotConnectToHost;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            error.code = kErrorCannotFindHost;
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            error.code = kErrorUnsupportedUrl;
            break;
        case CURLE_URL_MALFORMAT:
            error.code = kErrorBadUrl;
            break;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            error.code = kErrorNetworkConnectionLost;
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
            error.code = kErrorSecureConnectionFailed;
            break;
        case CURLE_WRITE_ERROR:
            error.code = kErrorCannotCreateFile;
            break;
        default:
            error.code = kErrorUnknown;
            break;
        }
        return error;
    }

    bool openTemporaryFile(Transfer& transfer)
    {
        const auto& target = transfer.request.downloadTarget;
        std::string pattern
            = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return false;
        transfer.file = fdopen(fd, "wb");
        if (!transfer.file) {
            close(fd);
            unlink(pattern.c_str());
            return false;
        }
        transfer.temporaryPath = pattern;
        return true;
    }

    void discardTemporaryFile(Transfer& transfer)
    {
        if (transfer.file) {
            std::fclose(transfer.file);
            transfer.file = nullptr;
        }
        if (!transfer.temporaryPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(transfer.temporaryPath, ignored);
            transfer.temporaryPath.clear();
        }
    }

    constexpr int kMaxRedirects = 10;

    struct Origin {
        std::string scheme;
        std::string host;
        std::string port;
        bool operator==(const Origin&) const = default;
    };

    std::string lowerCased(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // Scheme, host and port (the scheme's default when none is written).
    std::optional<Origin> originOf(const char* url)
    {
        CURLU* parsed = curl_url();
        std::optional<Origin> origin;
        if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
            char* parts[3] = { nullptr, nullptr, nullptr };
            const bool read = curl_url_get(parsed, CURLUPART_SCHEME, &parts[0], 0) == CURLUE_OK
                && curl_url_get(parsed, CURLUPART_HOST, &parts[1], 0) == CURLUE_OK
                && curl_url_get(parsed, CURLUPART_PORT, &parts[2], CURLU_DEFAULT_PORT) == CURLUE_OK;
            if (read)
                origin = Origin { lowerCased(parts[0]), lowerCased(parts[1]), parts[2] };
            for (char* part : parts)
                curl_free(part);
        }
        curl_url_cleanup(parsed);
        return origin;
    }

    // The request's headers but its cookies (sent from the jar's side); without
    // a body, none of those that describe one.
    void setHeaders(Transfer& transfer, bool withBody)
    {
        curl_slist_free_all(transfer.headerList);
        transfer.headerList = nullptr;
        for (const auto& [name, value] : transfer.request.headers) {
            if (transfer.cookieJar && curl_strequal(name.c_str(), "Cookie"))
                continue;
            if (!withBody && curl_strnequal(name.c_str(), "Content-", 8))
                continue;
            transfer.headerList = curl_slist_append(transfer.headerList, (name + ": " + value).c_str());
        }
        transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
        curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.headerList);
    }

    // Where a redirect may go from `from`: the same origin, or the same host
    // and port moving from http to https (a service that upgrades in place).
    bool mayRedirect(const Origin& from, const Origin& to)
    {
        if (from == to)
            return true;
        return from.scheme == "http" && to.scheme == "https" && from.host == to.host && from.port == to.port;
    }

    // What is left of the whole-exchange limit, in milliseconds; 0 when it is spent.
    long remainingMilliseconds(const Transfer& transfer)
    {
        const auto elapsed
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - transfer.startedAt);
        const double left = transfer.request.timeoutSeconds - elapsed.count();
        return left > 0 ? std::max(1L, static_cast<long>(std::ceil(left * 1000))) : 0;
    }

    // Whether curl's time-out came before the whole limit in real time, when
    // there is one: from the connect limit or the low-speed watch.
    bool beforeWholeLimit(const Transfer& transfer)
    {
        return transfer.request.timeoutSeconds <= 0 || remainingMilliseconds(transfer) > 0;
    }

    // Whether curl's time-out came from making the connection.
    bool connectTimedOut(const Transfer& transfer)
    {
        return !transfer.connected && transfer.request.connectLimitSeconds() > 0
            && beforeWholeLimit(transfer);
    }

    // Whether curl's time-out came from its low-speed watch.
    bool stalled(const Transfer& transfer)
    {
        const HttpRequest& request = transfer.request;
        if (request.lowSpeedBytesPerSecond <= 0 || request.lowSpeedSeconds <= 0)
            return false;
        return beforeWholeLimit(transfer);
    }

} // namespace

NetworkThread& NetworkThread::shared()
{
    static NetworkThread thread;
    return thread;
}

NetworkThread::NetworkThread()
{
    // Made first, so the main queue outlives this thread at exit.
    foundation::Queue::main();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    m_thread = std::thread([this] { run(); });
}

NetworkThread::~NetworkThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    curl_multi_wakeup(m_multi);
    m_thread.join();
    for (const auto& transfer : m_active) {
        curl_multi_remove_handle(m_multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
        curl_slist_free_all(transfer->headerList);
        discardTemporaryFile(*transfer);
    }
    m_active.clear();
    curl_multi_cleanup(m_multi);
    curl_global_cleanup();
}

void NetworkThread::start(std::shared_ptr<Transfer> transfer)
{
    enqueue({ Command::Kind::Start, std::move(transfer), nullptr, {} });
}

void NetworkThread::cancel(std::shared_ptr<Transfer> transfer)
{
    enqueue({ Command::Kind::End, std::move(transfer), nullptr,
        HttpError { kHttpErrorDomain, kErrorCancelled, "cancelled" } });
}

void NetworkThread::timeOut(std::shared_ptr<Transfer> transfer, std::string limit)
{
    enqueue({ Command::Kind::End, std::move(transfer), nullptr,
        HttpError { kHttpErrorDomain, kErrorTimedOut, std::move(limit) } });
}

void NetworkThread::whenIdle(std::function<void()> done)
{
    enqueue({ Command::Kind::WhenIdle, nullptr, std::move(done), {} });
}

void NetworkThread::enqueue(Command command)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    curl_multi_wakeup(m_multi);
}

void NetworkThread::run()
{
    for (;;) {
        std::deque<Command> commands;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            commands.swap(m_commands);
        }
        for (auto& command : commands) {
            if (command.kind == Command::Kind::Start) {
                begin(command.transfer);
            } else if (command.kind == Command::Kind::WhenIdle) {
                m_idleWaiters.push_back(std::move(command.whenIdle));
            } else if (m_active.count(command.transfer)) {
                curl_multi_remove_handle(m_multi, command.transfer->easy);
                finish(command.transfer, CURLE_OK, std::move(command.why));
            }
        }
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(m_multi, message->easy_handle);
            for (const auto& transfer : m_active) {
                if (transfer.get() == raw) {
                    if (result != CURLE_OK || !followRedirect(*transfer))
                        finish(transfer, result);
                    break;
                }
            }
        }
        // Completions were posted as their exchanges finished, so the waiters come after them.
        if (m_active.empty()) {
            for (auto& done : std::exchange(m_idleWaiters, {}))
                foundation::Queue::main().async(std::move(done));
        }
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}

void NetworkThread::begin(const std::shared_ptr<Transfer>& transfer)
{
    const HttpRequest& request = transfer->request;
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    transfer->response.url = request.url;

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Addresses can come from replies: nothing but http and https, also after redirects.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, within the request's origin only (see followRedirect).
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    transfer->startedAt = std::chrono::steady_clock::now();
    if (request.timeoutSeconds > 0)
        curl_easy_setopt(
            easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(request.timeoutSeconds * 1000)));
    // Connections and stalled exchanges end on curl's own watches, in real
    // time, whatever the run loop's clock says: curl knows when a connection
    // and its handshake are made, on every hop.
    if (const double connectLimit = request.connectLimitSeconds(); connectLimit > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(connectLimit * 1000)));
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, noteConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer.get());
    if (request.lowSpeedBytesPerSecond > 0 && request.lowSpeedSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);
    }
    if (request.idleTimeoutSeconds > 0) {
        // Bytes sent count as progress for the idle watch (see HttpClient).
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, noteProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }
    if (transfer->cookieJar) {
        curl_easy_setopt(easy, CURLOPT_SHARE, transfer->cookieJar->share());
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }

    std::string cookies;
    for (const auto& [name, value] : request.headers) {
        // A request's own cookies join the jar's in one "Cookie" header.
        if (transfer->cookieJar && curl_strequal(name.c_str(), "Cookie"))
            cookies += (cookies.empty() ? "" : "; ") + value;
    }
    if (!cookies.empty())
        curl_easy_setopt(easy, CURLOPT_COOKIE, cookies.c_str());
    setHeaders(*transfer, true);

    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        }
    }

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());

    m_active.insert(transfer);
    if (!request.downloadTarget.empty() && !openTemporaryFile(*transfer)) {
        finish(transfer, CURLE_WRITE_ERROR);
        return;
    }
    curl_multi_add_handle(m_multi, easy);
}

bool NetworkThread::followRedirect(Transfer& transfer)
{
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (!isRedirectStatus(status))
        return false;
    char* location = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
    // A redirect without a usable address is a reply like any other.
    if (!location)
        return false;
    const std::string next = location;
    // Only the request's own origin is trusted with its cookie and body, and
    // with deciding what the caller sees. Each hop is checked against the
    // address it came from, so an upgraded exchange never goes back to http.
    char* current = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &current);
    const auto from = originOf(current ? current : transfer.request.url.c_str());
    const auto to = originOf(next.c_str());
    if (!from || !to || !mayRedirect(*from, *to)) {
        transfer.failure = HttpError { kHttpErrorDomain, kErrorRedirectToAnotherOrigin,
            "redirect to another origin refused" };
        return false;
    }
    if (++transfer.redirects > kMaxRedirects) {
        transfer.failure = HttpError { kHttpErrorDomain, kErrorTooManyRedirects, "too many redirects" };
        return false;
    }
    long timeout = 0;
    if (transfer.request.timeoutSeconds > 0 && (timeout = remainingMilliseconds(transfer)) == 0) {
        transfer.failure = HttpError { kHttpErrorDomain, kErrorTimedOut, "timed out" };
        return false;
    }

    // The redirect's own body is not part of the reply (but stays counted).
    transfer.response.body.clear();
    transfer.connected = false;
    if (transfer.file) {
        std::fflush(transfer.file);
        if (ftruncate(fileno(transfer.file), 0) != 0) {
            transfer.failure
                = HttpError { kHttpErrorDomain, kErrorCannotCreateFile, "cannot empty the download" };
            return false;
        }
        std::rewind(transfer.file);
    }
    curl_easy_setopt(transfer.easy, CURLOPT_URL, next.c_str());
    if (timeout > 0)
        curl_easy_setopt(transfer.easy, CURLOPT_TIMEOUT_MS, timeout);
    // 307 and 308 repeat the request as it was; the others go on as a GET
    // without a body, as browsers do.
    if (status != 307 && status != 308) {
        curl_easy_setopt(transfer.easy, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(transfer.easy, CURLOPT_HTTPGET, 1L);
        setHeaders(transfer, false);
    }
    curl_multi_add_handle(m_multi, transfer.easy);
    return true;
}

void NetworkThread::finish(
    std::shared_ptr<Transfer> transfer, int curlCode, std::optional<HttpError> endedHere)
{
    HttpResponse& response = transfer->response;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
    char* effectiveUrl = nullptr;
    if (curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl)
        response.url = effectiveUrl;

    if (endedHere) {
        response.error = std::move(endedHere);
    } else if (transfer->failure) {
        response.error = transfer->failure;
    } else if (transfer->bodyTooLarge) {
        response.error = HttpError { kHttpErrorDomain, kErrorDataLengthExceedsMaximum, "reply too large" };
    } else if (curlCode == CURLE_OPERATION_TIMEDOUT && connectTimedOut(*transfer)) {
        response.error = HttpError { kHttpErrorDomain, kErrorTimedOut,
            "connect limit: no connection in " + seconds(transfer->request.connectLimitSeconds()) + " s" };
    } else if (curlCode == CURLE_OPERATION_TIMEDOUT && stalled(*transfer)) {
        const HttpRequest& request = transfer->request;
        response.error = HttpError { kHttpErrorDomain, kErrorTimedOut,
            "stalled: under " + std::to_string(request.lowSpeedBytesPerSecond) + " B/s for "
                + std::to_string(request.lowSpeedSeconds) + " s" };
    } else if (curlCode != CURLE_OK) {
        response.error = errorForCurlCode(static_cast<CURLcode>(curlCode));
    }
    // An exchange that failed (cut off, timed out, cancelled, refused) has no
    // reply: nothing of what arrived reaches the caller but the failure.
    if (response.error) {
        response.body.clear();
        response.headers.clear();
    }

    if (!transfer->request.downloadTarget.empty()) {
        if (!response.error && !response.isSuccessStatus()) {
            response.error = HttpError { kHttpErrorDomain, kErrorBadServerResponse,
                "status " + std::to_string(response.statusCode) };
        }
        if (!response.error && transfer->file) {
            const bool written = std::fflush(transfer->file) == 0;
            std::fclose(transfer->file);
            transfer->file = nullptr;
            std::error_code moveError;
            if (written)
                std::filesystem::rename(transfer->temporaryPath, transfer->request.downloadTarget, moveError);
            if (!written || moveError) {
                response.error = HttpError { kHttpErrorDomain, kErrorCannotMoveFile, moveError.message() };
            } else {
                transfer->temporaryPath.clear();
                response.file = transfer->request.downloadTarget;
            }
        }
        discardTemporaryFile(*transfer);
    }

    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
    curl_slist_free_all(transfer->headerList);
    transfer->headerList = nullptr;
    m_active.erase(transfer);

    transfer->finished = true;
    if (transfer->onFinished)
        transfer->onFinished(transfer.get());
    auto completion = std::move(transfer->completion);
    transfer->completion = nullptr;
    if (completion) {
        foundation::Queue::main().async(
            [completion = std::move(completion), response = std::move(response)]() mutable {
                completion(std::move(response));
            });
    }
}

} // namespace net
