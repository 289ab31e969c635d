/*
 * Sends a request model over one shared HTTP client and sorts the outcome into the two callbacks.
 * The GET and POST entry points differ only in method and body; start adds the timeout and
 * interprets the reply. The address and body are taken from the model before the request starts,
 * so the model need not outlive the call. Form encoding and cookie reading are helpers that keep
 * no state.
 */
#include "stats/RCNetWork.h"

#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/ValueReading.h"
#include "platform/net/HttpClient.h"
#include "stats/RCRequestModels.h"

#include <algorithm>
#include <strings.h>

using foundation::Value;

namespace {

// The percent sign is in both sets, so a value that is already escaped is escaped once more and
// arrives intact after one decoding. Values also escape square brackets.
constexpr std::string_view kEscapedInNames = ":/?&=;+!@#$()',*%";
constexpr std::string_view kEscapedInValues = ":/?&=;+!@#$()',*%[]";

net::HttpClient& session()
{
    // One session for the process, never torn down, like the platform's shared one.
    static auto* client = new net::HttpClient();
    return *client;
}

void start(net::HttpRequest request, RCNetWork::Success success, RCNetWork::Fail fail)
{
    request.idleTimeoutSeconds = RCNetWork::kTimeoutSeconds;
    // The callbacks move into the completion, which keeps them alive until the reply arrives.
    // Either may be empty.
    session().start(std::move(request),
        [success = std::move(success), fail = std::move(fail)](net::HttpResponse response) {
            // Only a transport error leads to fail. An error page sent with status 500 still
            // reaches success as text.
            if (response.error) {
                if (fail)
                    fail(*response.error);
                return;
            }
            // The last argument turns exceptions off, so a body that is not JSON gives a discarded
            // value and is passed on as plain text. A body such as 123 is valid JSON and arrives
            // as a Value.
            Value parsed = Value::parse(response.body, nullptr, false);
            RCSuperResponseModel::ResponseObject reply;
            if (parsed.is_discarded())
                reply = response.body;
            else
                reply = std::move(parsed);
            if (success)
                success(reply, response);
        });
}

std::string trimmed(std::string_view text) { return foundation::Unicode::trimWhitespace(text); }

} // namespace

void RCNetWork::NetWorkWithGetRequestModel(const RCSuperRequestModel& model, Success success, Fail fail)
{
    net::HttpRequest request;
    request.url = model.reqeustURL();
    start(std::move(request), std::move(success), std::move(fail));
}

void RCNetWork::NetWorkWithPostRequestModel(const RCSuperRequestModel& model, Success success, Fail fail)
{
    net::HttpRequest request;
    request.method = "POST";
    request.url = model.reqeustURL();
    request.body = formBody(model.reqeustParam());
    start(std::move(request), std::move(success), std::move(fail));
}

std::string RCNetWork::formBody(const Value& fields)
{
    // Anything but an object gives an empty body, and a value without a text form is sent as an
    // empty one.
    std::vector<std::pair<std::string, std::string>> entries;
    if (fields.is_object()) {
        for (const auto& [name, value] : fields.items())
            entries.emplace_back(name, foundation::ValueReading::textValue(value).value_or(""));
    }
    // Sorting compares the unescaped names byte by byte, so capitals come before small letters.
    // The fields b with "2&3" and a with "1" become "a=1&b=2%263".
    std::sort(entries.begin(), entries.end());
    std::string body;
    for (const auto& [name, value] : entries) {
        if (!body.empty())
            body.push_back('&');
        body += foundation::PercentEscape::escape(name, kEscapedInNames);
        body.push_back('=');
        body += foundation::PercentEscape::escape(value, kEscapedInValues);
    }
    return body;
}

std::map<std::string, std::string> RCNetWork::cookies(const net::HttpResponse& response)
{
    std::map<std::string, std::string> found;
    for (const auto& [field, value] : response.headers) {
        // HTTP header names are case-insensitive.
        if (strcasecmp(field.c_str(), "Set-Cookie") != 0)
            continue;
        // Cuts off the attributes. "sid=a=b; Path=/" leaves "sid=a=b", and splitting at the first
        // "=" gives the name sid with the value "a=b".
        const std::string_view pair = std::string_view(value).substr(0, value.find(';'));
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string name = trimmed(pair.substr(0, equals));
        // A cookie without a name is dropped, while one with an empty value is kept.
        if (!name.empty())
            found[name] = trimmed(pair.substr(equals + 1));
    }
    return found;
}
