/*
 * Answers HTTP requests on loopback as a statistics service would, and keeps a copy of each one it
 * handles for inspection. A request is parsed and, if it is a data post, verified and decoded; it
 * is then recorded, matched with a scripted reply or a default one, held if asked, and answered.
 * Sessions link the two kinds of request: a post verifies only against cookies that an earlier
 * session reply issued. Server threads and the public methods share this state under one
 * non-recursive mutex, taken afresh for each step, so a helper that locks must not be called with
 * it held.
 */
#include "tools/statsservice/StatsService.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/PercentEscape.h"
#include "tools/standin/ScriptedReplies.h"
#include "tools/standin/ServiceState.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

namespace statsservice {

namespace {

    // The first field wins when a name repeats. A missing field gives an empty string, just like
    // one sent empty.
    std::string fieldValue(const Fields& fields, const std::string& name)
    {
        for (const auto& [key, value] : fields) {
            if (key == name)
                return value;
        }
        return {};
    }

    // Each digit takes the low four bits of a fresh draw. The generator is shared, so the caller
    // holds the service's mutex.
    std::string randomHex(std::mt19937_64& generator, int digits)
    {
        static constexpr char hex[] = "0123456789abcdef";
        std::string out;
        for (int i = 0; i < digits; ++i)
            out.push_back(hex[generator() & 15]);
        return out;
    }

    struct Session {
        std::string key;
        std::string sid;
    };

} // namespace

std::string Request::formValue(const std::string& name) const { return fieldValue(form, name); }

Reply Reply::code(int code, const foundation::Value& data)
{
    return json({ { "code", code }, { "msg", code == 111 ? "ok" : "refused" }, { "data", data } });
}

Reply Reply::json(const foundation::Value& value)
{
    Reply reply;
    reply.body = value.dump();
    return reply;
}

Reply Reply::htmlError(int status)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html";
    reply.body = "<html><head><title>Internal Server Error</title></head><body><h1>Internal Server "
                 "Error</h1></body></html>";
    return reply;
}

struct StatsService::Impl : standin::ServiceState {
    static constexpr int kRefusedCode = 102;

    // A count rather than a flag: a held reply waits for a number higher than the one it saw, so a
    // release frees those waiting without freeing replies held later.
    unsigned long long releases = 0;
    std::vector<std::string> appKeys;
    // The service's clock: the machine's until a test sets a time of its own.
    bool wallClock = true;
    // Looked at only once wallClock is false.
    std::optional<std::int64_t> serviceTime;
    std::vector<Session> sessions;
    standin::ScriptedReplies<Reply> scripted;
    std::vector<Request> recorded;
    std::mt19937_64 generator { std::random_device {}() };

    // Both escapings undone, the sign checked, the payload decoded.
    void readPost(Request& request)
    {
        // The form fields arrive with one escaping undone; this undoes the second and leaves the
        // Base64 text the sign is computed over.
        request.data = foundation::PercentEscape::unescapeLenient(request.formValue("data"), false);
        request.project = request.formValue("project");
        request.sign = request.formValue("sign");
        std::lock_guard lock(mutex);
        for (const auto& session : sessions) {
            // The digest covers data, key and sid joined without separators: "QUJD", "1f" and "2e"
            // are hashed as "QUJD1f2e". The pair may come from any issued session.
            if (foundation::Crypto::md5Hex(request.data + session.key + session.sid) == request.sign)
                request.signValid = true;
        }
        // Decoding goes on even when the sign did not match, so a recorded request can hold a
        // report with signValid false.
        auto bytes = foundation::Crypto::base64Decode(request.data);
        if (!bytes)
            return;
        for (const auto& key : appKeys) {
            const std::string pad = foundation::Crypto::md5Hex(key);
            std::string text = *bytes;
            // The pad is the digest's 32 hex characters, not its 16 raw bytes, and it repeats: the
            // byte at index 32 meets pad[0] again.
            for (size_t i = 0; i < text.size(); ++i)
                text[i] = static_cast<char>(text[i] ^ pad[i % pad.size()]);
            // A right key shows by the text ending in the project name: with project "app",
            // {"a":1}app passes and is cut to {"a":1}. The size is tested first because the
            // subtraction would wrap on a shorter text.
            if (text.size() < request.project.size()
                || text.compare(text.size() - request.project.size(), request.project.size(), request.project)
                    != 0)
                continue;
            text.resize(text.size() - request.project.size());
            // With exceptions off, malformed text gives a value that is no object, so the next key
            // is tried.
            foundation::Value parsed = foundation::Value::parse(text, nullptr, false);
            if (parsed.is_object()) {
                request.report = std::move(parsed);
                return;
            }
        }
    }

    Request record(const httplib::Request& http)
    {
        Request seen;
        seen.method = http.method;
        seen.target = http.target;
        const auto question = http.target.find('?');
        seen.path = http.target.substr(0, question);
        // A search from position 0 backwards can match only at the start, which makes this a
        // prefix test.
        seen.assistant = seen.path.rfind("/ios/", 0) == 0;
        if (question != std::string::npos)
            seen.action = fieldValue(
                foundation::PercentEscape::formFields(std::string_view(http.target).substr(question + 1)),
                "action");
        seen.body = http.body;
        seen.cookieHeader = http.get_header_value("Cookie");
        if (http.method == "POST")
            seen.form = foundation::PercentEscape::formFields(http.body);
        for (const auto& field : seen.form)
            seen.fieldOrder.push_back(field.first);
        // Comes after the form is filled, since readPost() takes its fields from there.
        if (seen.action == "sendData")
            readPost(seen);
        return seen;
    }

    std::optional<Reply> nextScripted(const std::string& action)
    {
        std::lock_guard lock(mutex);
        return scripted.next(action);
    }

    Reply defaultReply(const Request& request)
    {
        std::lock_guard lock(mutex);
        if (request.action == "session") {
            foundation::Value data = foundation::Value::object();
            if (wallClock)
                data["st"] = static_cast<std::int64_t>(std::time(nullptr));
            else if (serviceTime)
                data["st"] = *serviceTime;
            return Reply::code(111, data);
        }
        if (request.action == "sendData") {
            // A post that is not signed for an issued session, or not readable, is refused.
            return request.signValid && request.report.is_object() ? Reply::code(111)
                                                                   : Reply::code(kRefusedCode);
        }
        Reply ok;
        ok.body = "ok";
        ok.contentType = "text/plain";
        return ok;
    }

    void handle(const httplib::Request& http, httplib::Response& response) override
    {
        // Runs without the mutex, because readPost() locks it.
        Request seen = record(http);
        {
            std::lock_guard lock(mutex);
            // Recorded before any wait, so a test can see a request whose reply is still held.
            recorded.push_back(seen);
        }
        auto reply = nextScripted(seen.action);
        if (!reply)
            reply = defaultReply(seen);
        if (reply->held) {
            std::unique_lock lock(mutex);
            // Read under the same lock that wait() gives up, so no release slips in between. If it
            // is 3 here, the reply goes once it reaches 4, or on stop.
            const unsigned long long seenReleases = releases;
            changed.wait(lock, [&] { return stopped || releases > seenReleases; });
        }
        if (seen.action == "session") {
            // Every session reply hands out fresh cookies, whatever its code.
            std::lock_guard lock(mutex);
            Session session { randomHex(generator, 16), randomHex(generator, 16) };
            sessions.push_back(session);
            // httplib adds a header here instead of replacing one of the same name, so all three
            // cookies go out. Only key and sid are remembered for checking signs.
            response.set_header("Set-Cookie", "key=" + session.key + "; Path=/");
            response.set_header("Set-Cookie", "sid=" + session.sid + "; Path=/; HttpOnly");
            response.set_header("Set-Cookie", "tid=" + randomHex(generator, 8) + "; Path=/");
        }
        // One request per connection: a client never sends into a connection
        // the server is closing.
        response.set_header("Connection", "close");
        response.status = reply->status;
        response.set_content(reply->body, reply->contentType.c_str());
    }
};

StatsService::StatsService()
    : m_impl(std::make_unique<Impl>())
{
    // A zero keep-alive wait would drop a connection whose request has not
    // arrived yet; every reply closes its connection instead.
    m_impl->server.http().set_keep_alive_timeout(2);
    m_impl->server.http().set_tcp_nodelay(true);
    m_impl->server.handleAll(m_impl->handler());
}

// Stops while m_impl still exists, since held replies wait on its members.
StatsService::~StatsService() { stop(); }

int StatsService::start(int port) { return m_impl->start(port); }

void StatsService::stop() { m_impl->stop(); }

void StatsService::redirectEveryRoute(std::string origin, int status)
{
    m_impl->redirectEveryRoute(std::move(origin), status);
}

std::size_t StatsService::redirectedCount() const { return m_impl->redirectedCount(); }

int StatsService::port() const { return m_impl->server.port(); }

std::string StatsService::baseUrl() const { return m_impl->server.origin(); }

void StatsService::setAppKeys(std::vector<std::string> keys)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->appKeys = std::move(keys);
}

// Turns the machine's clock off for good: passing no value does not bring it back.
void StatsService::setServiceTime(std::optional<std::int64_t> seconds)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->wallClock = false;
    m_impl->serviceTime = seconds;
}

void StatsService::queueReply(const std::string& action, Reply reply)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->scripted.queue(action, std::move(reply));
}

// The count rises under the mutex, so a reply cannot test it and then miss the notification before
// it sleeps.
void StatsService::releaseHeld()
{
    {
        std::lock_guard lock(m_impl->mutex);
        ++m_impl->releases;
    }
    m_impl->changed.notify_all();
}

std::vector<Request> StatsService::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded;
}

// Moves out of the copy that requests() returns, so the record itself stays whole.
std::vector<Request> StatsService::posts() const
{
    std::vector<Request> found;
    for (auto& request : requests()) {
        if (request.action == "sendData")
            found.push_back(std::move(request));
    }
    return found;
}

std::size_t StatsService::requestCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded.size();
}

// Issued sessions, keys and queued replies stay, so a post signed for an earlier session still
// verifies.
void StatsService::clearRequests()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->recorded.clear();
}

} // namespace statsservice
