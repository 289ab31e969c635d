#pragma once

// HttpClient is one HTTP session: its own cookie jar and the list of its
// running tasks. Exchanges run on the shared network thread and every
// completion is called once, on the main queue. A client may be dropped while
// its tasks run; they keep what they need until they end.

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/HttpTask.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace net {

class CookieJar;

class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;

    HttpClient();
    // A session over a given cookie store (CookieJar::shared() for the common one).
    explicit HttpClient(std::shared_ptr<CookieJar> cookieJar);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::shared_ptr<HttpTask> start(HttpRequest request, Completion completion);

    // The tasks started by this client that have not ended yet.
    std::vector<std::shared_ptr<HttpTask>> runningTasks() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Cancels each task whose address contains the text; an empty text matches none.
void cancelTasksContaining(const std::vector<std::shared_ptr<HttpTask>>& tasks, std::string_view text);

} // namespace net
