#pragma once

// BookService is the stand-in book service: an HTTP server on loopback that
// decodes requests as the real service does, answers from a data folder or
// from replies a test queued, and records every request it receives.
// start() binds before it returns, so a request sent afterwards is never refused.

#include "tools/bookservice/RecordedRequest.h"
#include "tools/bookservice/ScriptedReply.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bookservice {

class BookService {
public:
    // `stateFile` keeps what routes with state learn (balances, purchases)
    // across restarts; empty keeps it in memory.
    explicit BookService(std::filesystem::path dataFolder, std::filesystem::path stateFile = {});
    ~BookService();
    BookService(const BookService&) = delete;
    BookService& operator=(const BookService&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one) in a thread of its own;
    // answers the port, or 0 when it could not bind.
    int start(int port = 0);
    void stop();
    // Every route answers `status` with a redirect to the same path on
    // `origin` (test equipment for the clients' redirect rule); an empty
    // origin ends it. redirectedCount() counts the requests so answered.
    void redirectEveryRoute(std::string origin, int status);
    std::size_t redirectedCount() const;
    int port() const;
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;

    // The route of a request is "<c>.<a>" for index.php requests ("book.getInfo"),
    // otherwise its path ("/files/a.zip").
    void queueReply(const std::string& route, ScriptedReply reply);

    // The text of the last captcha the app's register page was shown.
    std::string lastCaptcha() const;

    // Called on the server's thread as a request that no scripted reply takes
    // arrives (answered false) and once its answer is made, before it is sent
    // (answered true): tests stop a peer at those points.
    using RouteHook = std::function<void(const std::string& route, bool answered)>;
    void setRouteHook(RouteHook hook);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace bookservice
