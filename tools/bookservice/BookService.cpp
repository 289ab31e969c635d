/*
 * Takes each HTTP request through one path: it becomes a RecordedRequest, goes to the control
 * endpoint if its path asks for that, and is otherwise logged, matched with a queued reply for its
 * route and, when none decides the answer, passed to the data folder's routes. Holds and delays
 * come after the answer is made and before it is sent. The inherited `mutex` guards the log, the
 * queued replies and the hook. It is released around hooks, answers and holds, so one slow request
 * does not block the others.
 */
#include "tools/bookservice/BookService.h"

#include "bookdata/RCBookManager.h"
#include "platform/foundation/PercentEscape.h"
#include "tools/bookservice/BookData.h"
#include "tools/bookservice/ControlEndpoint.h"
#include "tools/bookservice/LoginRoutes.h"
#include "tools/bookservice/Routes.h"
#include "tools/standin/ScriptedReplies.h"
#include "tools/standin/ServiceState.h"

#include <httplib.h>
#include <optional>

#include <chrono>
#include <mutex>

namespace bookservice {

namespace {

    // A query of `c=book&a=getInfo` gives "book.getInfo"; without a `c` the path is used. Queued
    // replies and hooks go by this string, so its form must stay stable.
    std::string routeOf(const RecordedRequest& request)
    {
        if (!request.c.empty())
            return request.c + "." + request.a;
        return request.path;
    }

} // namespace

struct BookService::Impl : standin::ServiceState {
    static constexpr const char* kControlReply = "/control/reply";
    static constexpr const char* kControlClear = "/control/clear";

    Impl(std::filesystem::path folder, std::filesystem::path stateFile)
        : data(std::move(folder))
    {
        // The state file must be set before the routes are added: the login routes read its path
        // from `data` once, when their state is first made.
        data.setStateFile(std::move(stateFile));
        auto fill = addExtraRoutes(data);
        logins.addRoutes(data, std::move(fill));
    }

    BookData data;
    LoginAccounts logins;
    standin::ScriptedReplies<ScriptedReply> scripted;
    std::vector<RecordedRequest> recorded;
    BookService::RouteHook hook; // under `mutex`

    RecordedRequest record(const httplib::Request& request)
    {
        RecordedRequest seen;
        seen.method = request.method;
        seen.target = request.target;
        // For "/index.php?c=book" this is 10, so the path is the first 10 characters and the query
        // starts at 11. Without a '?' it is npos, which makes substr keep the whole target.
        const auto question = request.target.find('?');
        seen.path = request.target.substr(0, question);
        if (question != std::string::npos)
            seen.query = foundation::PercentEscape::formFields(
                std::string_view(request.target).substr(question + 1));
        for (const auto& [name, value] : request.headers)
            seen.headers.emplace_back(name, value);
        seen.body = request.body;
        // A prefix test, so a header that goes on with "; charset=utf-8" still counts as a form.
        if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            seen.form = foundation::PercentEscape::formFields(request.body);
        seen.c = seen.queryValue("c");
        seen.a = seen.queryValue("a");

        // The form is searched before the query and the first "param" found wins. The pointer
        // refers into `seen`, so neither list may change before it is decoded.
        const std::string* param = nullptr;
        for (const auto* fields : { &seen.form, &seen.query }) {
            for (const auto& [name, value] : *fields) {
                if (!param && name == "param")
                    param = &value;
            }
        }
        if (param) {
            // Set before decoding, so a request whose param cannot be decoded or parsed still
            // shows that it sent one.
            seen.hasParam = true;
            // Read with the app's own encoder, so both ends always agree.
            if (auto json = RCBookManager::decodeData(*param, RCBookManager::xorKey())) {
                auto decoded = foundation::Value::parse(*json, nullptr, false);
                if (!decoded.is_discarded())
                    seen.param = std::move(decoded);
            }
        }
        return seen;
    }

    std::optional<ScriptedReply> nextScripted(const std::string& route)
    {
        std::lock_guard lock(mutex);
        return scripted.next(route);
    }

    // The control endpoint (ControlEndpoint.h); answers whether the request was one.
    bool control(const RecordedRequest& seen, httplib::Response& response)
    {
        if (seen.path != kControlReply && seen.path != kControlClear)
            return false;
        if (seen.method != "POST") {
            response.status = 405;
            response.set_content("POST only\n", "text/plain");
            return true;
        }
        if (seen.path == kControlClear) {
            std::lock_guard lock(mutex);
            scripted = {};
            response.set_content("{\"cleared\":true}", "application/json");
            return true;
        }
        std::string error;
        auto asked = readControlRequest(seen.body, error);
        if (!asked) {
            response.status = 400;
            response.set_content(error + "\n", "text/plain");
            return true;
        }
        // Held across the loop so that no request can take a reply until all of them are queued.
        std::lock_guard lock(mutex);
        for (auto& reply : asked->replies)
            scripted.queue(asked->route, std::move(reply));
        response.set_content(
            foundation::Value { { "queued", asked->replies.size() }, { "route", asked->route } }.dump(),
            "application/json");
        return true;
    }

    void handle(const httplib::Request& request, httplib::Response& response) override
    {
        RecordedRequest seen = record(request);
        // Control requests leave here, before the log, so requests() and requestCount() never show
        // them.
        if (control(seen, response))
            return;
        const std::string route = routeOf(seen);
        {
            std::lock_guard lock(mutex);
            // Logged before the answer is made, so a test can see a request that is still held or
            // delayed.
            recorded.push_back(seen);
        }
        auto reply = nextScripted(route);
        std::optional<Answer> own;
        // An Own reply takes the data folder's answer but keeps its own hold and delay, which lets
        // a test slow that answer down.
        if (!reply || reply->kind == ScriptedReply::Kind::Own) {
            BookService::RouteHook observe;
            {
                std::lock_guard lock(mutex);
                // Copied under the lock and called outside it, so a hook may call queueReply() or
                // requests() without deadlock. Both calls use this copy even if setRouteHook()
                // replaces the hook in between.
                observe = hook;
            }
            if (observe)
                observe(route, false);
            own = data.answer(seen);
            if (observe)
                observe(route, true);
        }
        if (reply && reply->hold)
            reply->hold();
        if (reply && reply->delaySeconds > 0) {
            std::unique_lock lock(mutex);
            // The wait gives up the mutex while it sleeps and can end early once `stopped` is set,
            // so a long delay need not hold up a stop.
            changed.wait_for(
                lock, std::chrono::duration<double>(reply->delaySeconds), [this] { return stopped; });
        }
        if (own) {
            response.status = own->status;
            for (const auto& [name, value] : own->headers)
                response.set_header(name, value);
            response.set_content(own->body, own->contentType.c_str());
            return;
        }
        // `own` is empty only when a scripted reply of another kind was taken, so `reply` holds a
        // value from here on.
        response.status = reply->status;
        if (reply->kind == ScriptedReply::Kind::Truncated) {
            // The provider runs after this function has returned and `reply` is gone, so the body
            // needs shared ownership.
            auto body = std::make_shared<std::string>(reply->body);
            response.set_content_provider(body->size(), reply->contentType.c_str(),
                [body](size_t offset, size_t, httplib::DataSink& sink) {
                    // A body of 10 bytes is announced as 10 and sent as 5.
                    if (offset == 0)
                        sink.write(body->data(), body->size() / 2);
                    // Failing the provider drops the connection short of the announced length.
                    return false;
                });
            return;
        }
        response.set_content(reply->body, reply->contentType.c_str());
    }
};

BookService::BookService(std::filesystem::path dataFolder, std::filesystem::path stateFile)
    : m_impl(std::make_unique<Impl>(std::move(dataFolder), std::move(stateFile)))
{
    m_impl->server.handleAllOneRequestPerConnection(m_impl->handler());
    // POST bodies are read here, whole: the server's own reading refuses a form
    // over 8 KB, and the app's receipts grow past that with each purchase.
    m_impl->server.http().Post(".*",
        [handler = m_impl->handler()](const httplib::Request& request, httplib::Response& response,
            const httplib::ContentReader& read) {
            httplib::Request whole = request;
            // A multipart body has to be read through the two-callback form; its parts are dropped
            // and `whole.body` gets nothing from them.
            if (request.is_multipart_form_data())
                read([](const httplib::MultipartFormData&) { return true; },
                    [](const char*, size_t) { return true; });
            else
                read([&](const char* data, size_t length) {
                    whole.body.append(data, length);
                    return true;
                });
            handler(whole, response);
        });
}

// Stopping comes first because the server's handlers use Impl, which is destroyed right after.
BookService::~BookService() { stop(); }

int BookService::start(int port) { return m_impl->start(port); }

void BookService::stop() { m_impl->stop(); }

void BookService::redirectEveryRoute(std::string origin, int status)
{
    m_impl->redirectEveryRoute(std::move(origin), status);
}

std::size_t BookService::redirectedCount() const { return m_impl->redirectedCount(); }

int BookService::port() const { return m_impl->server.port(); }

std::string BookService::baseUrl() const { return m_impl->server.origin() + "/"; }

std::string BookService::lastCaptcha() const { return m_impl->logins.lastCaptcha(); }

void BookService::queueReply(const std::string& route, ScriptedReply reply)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->scripted.queue(route, std::move(reply));
}

void BookService::setRouteHook(RouteHook hook)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->hook = std::move(hook);
}

std::vector<RecordedRequest> BookService::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded;
}

std::size_t BookService::requestCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded.size();
}

void BookService::clearRequests()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->recorded.clear();
}

} // namespace bookservice
