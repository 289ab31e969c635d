#include "tools/bookservice/BookService.h"

#include "bookdata/RCBookManager.h"
#include "platform/foundation/PercentEscape.h"
#include "tools/bookservice/BookData.h"
#include "tools/bookservice/Routes.h"
#include "tools/standin/LoopbackServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace bookservice {

namespace {

    // Form and query decoding: "+" is a space, a bad escape stays as it is.
    std::string formDecode(std::string_view text)
    {
        return foundation::PercentEscape::unescapeLenient(text, true);
    }

    Fields parseFields(std::string_view text)
    {
        Fields fields;
        while (!text.empty()) {
            const auto amp = text.find('&');
            const std::string_view pair = text.substr(0, amp);
            if (!pair.empty()) {
                const auto eq = pair.find('=');
                fields.emplace_back(formDecode(pair.substr(0, eq)),
                    eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1)));
            }
            if (amp == std::string_view::npos)
                break;
            text.remove_prefix(amp + 1);
        }
        return fields;
    }

    std::string routeOf(const RecordedRequest& request)
    {
        if (!request.c.empty())
            return request.c + "." + request.a;
        return request.path;
    }

} // namespace

struct BookService::Impl {
    Impl(std::filesystem::path folder, std::filesystem::path stateFile)
        : data(std::move(folder))
    {
        data.setStateFile(std::move(stateFile));
        addExtraRoutes(data);
    }

    BookData data;
    standin::LoopbackServer server;

    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::map<std::string, std::deque<ScriptedReply>> scripted;
    std::vector<RecordedRequest> recorded;

    RecordedRequest record(const httplib::Request& request)
    {
        RecordedRequest seen;
        seen.method = request.method;
        seen.target = request.target;
        const auto question = request.target.find('?');
        seen.path = request.target.substr(0, question);
        if (question != std::string::npos)
            seen.query = parseFields(std::string_view(request.target).substr(question + 1));
        for (const auto& [name, value] : request.headers)
            seen.headers.emplace_back(name, value);
        seen.body = request.body;
        if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            seen.form = parseFields(request.body);
        seen.c = seen.queryValue("c");
        seen.a = seen.queryValue("a");

        const std::string* param = nullptr;
        for (const auto* fields : { &seen.form, &seen.query }) {
            for (const auto& [name, value] : *fields) {
                if (!param && name == "param")
                    param = &value;
            }
        }
        if (param) {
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
        auto found = scripted.find(route);
        if (found == scripted.end() || found->second.empty())
            return std::nullopt;
        ScriptedReply reply = std::move(found->second.front());
        found->second.pop_front();
        return reply;
    }

    void handle(const httplib::Request& request, httplib::Response& response)
    {
        RecordedRequest seen = record(request);
        const std::string route = routeOf(seen);
        {
            std::lock_guard lock(mutex);
            recorded.push_back(seen);
        }
        auto reply = nextScripted(route);
        if (!reply) {
            Answer answer = data.answer(seen);
            response.status = answer.status;
            response.set_content(answer.body, answer.contentType.c_str());
            return;
        }
        if (reply->delaySeconds > 0) {
            std::unique_lock lock(mutex);
            stopping.wait_for(
                lock, std::chrono::duration<double>(reply->delaySeconds), [this] { return stopped; });
        }
        response.status = reply->status;
        if (reply->kind == ScriptedReply::Kind::Truncated) {
            auto body = std::make_shared<std::string>(reply->body);
            response.set_content_provider(body->size(), reply->contentType.c_str(),
                [body](size_t offset, size_t, httplib::DataSink& sink) {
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
    auto handler = [impl = m_impl.get()](const httplib::Request& request, httplib::Response& response) {
        impl->handle(request, response);
    };
    m_impl->server.handleAllOneRequestPerConnection(handler);
}

BookService::~BookService() { stop(); }

int BookService::start(int port)
{
    if (!m_impl->server.running()) {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopped = false;
    }
    return m_impl->server.start(port);
}

void BookService::stop()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopped = true;
    }
    m_impl->stopping.notify_all();
    m_impl->server.stop();
}

int BookService::port() const { return m_impl->server.port(); }

std::string BookService::baseUrl() const { return m_impl->server.origin() + "/"; }

void BookService::queueReply(const std::string& route, ScriptedReply reply)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->scripted[route].push_back(std::move(reply));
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
