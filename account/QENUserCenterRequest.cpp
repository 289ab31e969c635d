#include "account/QENUserCenterRequest.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/net/CookieJar.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Image.h"

#include <algorithm>

namespace QENUserCenterRequest {

namespace {

    // A cookie goes back in a "Cookie" header as "I=<cookie>", written there
    // as it is, so it must be a cookie value.
    bool isSendableCookie(std::string_view value) { return net::isCookieValue(value); }

    // A cookie that could not be sent back would fail every later request
    // (the request refuses it): the reply then names no cookie, and the
    // account keeps the one it has.
    void dropUnsendableCookie(const std::string& endpoint, foundation::Value& reply)
    {
        if (!reply.is_object())
            return;
        auto data = reply.find("data");
        if (data == reply.end() || !data->is_object())
            return;
        auto cookie = data->find("I");
        if (cookie == data->end() || !cookie->is_string()
            || isSendableCookie(cookie->get_ref<const std::string&>()))
            return;
        data->erase(cookie);
        foundation::Log::warning("account service: " + endpoint + " named a cookie that cannot be sent back");
    }

} // namespace

void completeLater(std::function<void(net::HttpResponse)> completion, net::HttpError error)
{
    net::HttpResponse response;
    response.error = std::move(error);
    foundation::Queue::main().async(
        [completion = std::move(completion), response = std::move(response)] { completion(response); });
}

void sendRaw(const std::string& endpoint, const std::string& method, const std::string& target,
    Payload payload, const Text* cookie, std::function<void(net::HttpResponse)> completion)
{
    const std::string base = QENUserCenterNetwork::baseURL();
    if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) {
        completeLater(std::move(completion),
            { net::kHttpErrorDomain, net::kErrorBadUrl,
                "the account service's address is not http or https" });
        return;
    }
    // A cookie comes from a reply; one that is no cookie value is never sent.
    if (cookie && !isSendableCookie(text(*cookie))) {
        completeLater(std::move(completion),
            { net::kHttpErrorDomain, net::kErrorBadUrl, "the cookie is no cookie value" });
        return;
    }
    net::HttpRequest request;
    request.method = method;
    request.url = base + target;
    request.idleTimeoutSeconds = QENUserCenterNetwork::kIdleTimeoutSeconds;
    if (!payload.contentType.empty()) {
        request.body = std::move(payload.bytes);
        request.setHeader("Content-Type", payload.contentType);
    } else if (method == "POST") {
        auto& fields = payload.form;
        std::stable_sort(
            fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        request.body = net::formEncode(fields);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    }
    if (cookie)
        request.setHeader("Cookie", "I=" + text(*cookie));
    foundation::Log::debug("account service: " + endpoint);
    // One client per request; the cookie jar is what the requests share.
    net::HttpClient client(net::CookieJar::shared());
    client.start(std::move(request), std::move(completion));
}

namespace {

    // The envelope's outcome: JSON from a 2xx reply to `succeed`, anything else
    // (a reply that is not JSON included) to `failed` with the fixed text.
    std::function<void(net::HttpResponse)> jsonOutcome(const std::string& path,
        QENUserCenterNetwork::SucceedBlock succeed, QENUserCenterNetwork::FailedBlock failed)
    {
        return [path, succeed = std::move(succeed), failed = std::move(failed)](net::HttpResponse response) {
            if (!response.error && !response.isSuccessStatus()) {
                response.error = net::HttpError { net::kHttpErrorDomain, net::kErrorBadServerResponse,
                    "status " + std::to_string(response.statusCode) };
            }
            if (!response.error) {
                foundation::Value reply = foundation::Value::parse(response.body, nullptr, false);
                if (!reply.is_discarded()) {
                    dropUnsendableCookie(path, reply);
                    if (succeed)
                        succeed(reply);
                    return;
                }
                response.error = net::HttpError { net::kHttpErrorDomain, net::kErrorCannotDecodeContentData,
                    "the reply is not JSON" };
            }
            logFailure(path, response);
            if (failed)
                failed({ QENUserCenterNetwork::kNetworkErrorMessage, *response.error });
        };
    }

} // namespace

void post(const std::string& path, net::FormFields fields, const Text* cookie,
    QENUserCenterNetwork::SucceedBlock succeed, QENUserCenterNetwork::FailedBlock failed)
{
    sendRaw(path, "POST", path, { std::move(fields), {}, {} }, cookie,
        jsonOutcome(path, std::move(succeed), std::move(failed)));
}

void get(const std::string& path, const Text* cookie, QENUserCenterNetwork::SucceedBlock succeed,
    QENUserCenterNetwork::FailedBlock failed)
{
    sendRaw(path, "GET", path, {}, cookie, jsonOutcome(path, std::move(succeed), std::move(failed)));
}

std::shared_ptr<ui::Image> decodeImage(const std::string& bytes)
{
    return ui::Image::fromData(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void logFailure(const std::string& endpoint, const net::HttpResponse& response)
{
    // The error's domain and code only: a description can quote what was sent.
    std::string reason = response.error ? response.error->domain + " " + std::to_string(response.error->code)
                                        : "status " + std::to_string(response.statusCode);
    foundation::Log::warning("account service: " + endpoint + " failed: " + reason);
}

} // namespace QENUserCenterRequest
