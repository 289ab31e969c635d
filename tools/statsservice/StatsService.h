#pragma once

// StatsService is the stand-in statistics service: an HTTP server on loopback
// that hands out session cookies ("key", "sid", "tid") and the service time,
// reads each data post as the real service does (both escapings undone, the
// "sign" checked against the cookies it issued, the payload decoded with the
// application keys it knows), records every request, and answers code 111,
// another code or an HTML error page as a test asks. start() binds before it
// returns.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace statsservice {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string target; // path and query as sent
    std::string path;
    std::string action; // "session", "sendData", or "" for anything else
    bool assistant = false; // came to the assistant path "/ios/"
    std::string body;
    Fields form; // the form fields, one escaping undone
    std::string cookieHeader;
    // Data posts: "data" with both escapings undone (the Base64 text), and the rest.
    std::string data;
    std::string project;
    std::string sign;
    bool signValid = false;
    // The decoded report; null when it could not be read with any known key.
    foundation::Value report;
    // The raw field order of the body, for checks of the wire form.
    std::vector<std::string> fieldOrder;

    std::string formValue(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    bool held = false; // waits for releaseHeld() before answering

    static Reply code(int code, const foundation::Value& data = foundation::Value::object());
    static Reply json(const foundation::Value& value);
    static Reply htmlError(int status = 500);
    Reply& hold()
    {
        held = true;
        return *this;
    }
};

class StatsService {
public:
    StatsService();
    ~StatsService();
    StatsService(const StatsService&) = delete;
    StatsService& operator=(const StatsService&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one); answers the port, or 0.
    int start(int port = 0);
    void stop();
    // Every route answers `status` with a redirect to the same path on
    // `origin` (test equipment for the clients' redirect rule); an empty
    // origin ends it. redirectedCount() counts the requests so answered.
    void redirectEveryRoute(std::string origin, int status);
    std::size_t redirectedCount() const;
    int port() const;
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

    // Keys the payloads may be encoded with (the MD5 of one is the XOR pad).
    void setAppKeys(std::vector<std::string> keys);
    // "st" of the session replies from now on (until then: the machine's
    // clock, in seconds since 1970); none: "data" carries no "st".
    void setServiceTime(std::optional<std::int64_t> seconds);
    // Queues one answer for "session" or "sendData"; used once, in order.
    // Without one, a session gets code 111 and new cookies, a post code 111
    // when it is signed for an issued session and readable, else code 102.
    void queueReply(const std::string& action, Reply reply);
    // Lets every held reply go, now and from now on until hold is asked again.
    void releaseHeld();

    std::vector<Request> requests() const;
    // The data posts only, in order.
    std::vector<Request> posts() const;
    std::size_t requestCount() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace statsservice
