/*
 * Turns a JSON body into a list of scripted replies for one route. The body is checked key by key,
 * and the first fault sets `error` and returns nothing, so a refused request queues no replies.
 * One reply is built, given its delay and then copied as often as asked; BookService.cpp queues
 * the copies.
 */
#include "tools/bookservice/ControlEndpoint.h"

#include "platform/foundation/Value.h"

namespace bookservice {

using foundation::Value;

namespace {

    constexpr int kMostControlTimes = 1000;

    // Strings and numbers with a fraction part count as missing: "500" or 500.0 gives nothing, and
    // the caller moves on to its next choice or default.
    std::optional<long long> controlInteger(const Value& object, const char* key)
    {
        auto found = object.find(key);
        if (found == object.end() || !found->is_number_integer())
            return std::nullopt;
        return found->get<long long>();
    }

    bool controlFlag(const Value& object, const char* key)
    {
        auto found = object.find(key);
        return found != object.end() && found->is_boolean() && found->get<bool>();
    }

} // namespace

std::optional<ControlRequest> readControlRequest(const std::string& body, std::string& error)
{
    Value request = Value::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
        error = "the body is not a JSON object";
        return std::nullopt;
    }
    auto route = request.find("route");
    if (route == request.end() || !route->is_string() || route->get<std::string>().empty()) {
        error = "\"route\" is missing";
        return std::nullopt;
    }
    ScriptedReply reply;
    // The order decides when several keys are given: "json" wins over "httpStatus", and "code" is
    // read last.
    if (auto json = request.find("json"); json != request.end()) {
        reply = ScriptedReply::json(*json);
    } else if (auto status = controlInteger(request, "httpStatus")) {
        if (*status < 100 || *status > 599) {
            error = "\"httpStatus\" is not an HTTP status";
            return std::nullopt;
        }
        reply = ScriptedReply::statusCode(static_cast<int>(*status));
    } else if (controlFlag(request, "noAnswer")) {
        reply = ScriptedReply::stalled();
    } else if (controlFlag(request, "own")) {
        reply = ScriptedReply::own();
    } else if (auto code = controlInteger(request, "code")) {
        // {"code": 55} becomes {"status": 0, "code": 55}; a message is added only when it is text.
        Value answer { { "status", controlInteger(request, "status").value_or(0) }, { "code", *code } };
        if (auto message = request.find("message"); message != request.end() && message->is_string())
            answer["message"] = *message;
        reply = ScriptedReply::json(answer);
    } else {
        error = "say \"json\", \"httpStatus\", \"noAnswer\", \"own\" or \"code\"";
        return std::nullopt;
    }
    if (auto delay = request.find("delay"); delay != request.end()) {
        if (!delay->is_number() || delay->get<double>() < 0) {
            error = "\"delay\" is not a number of seconds";
            return std::nullopt;
        }
        // With "noAnswer" true a delay is still checked, but not applied.
        if (!controlFlag(request, "noAnswer"))
            reply.after(delay->get<double>());
    }
    const long long times = controlInteger(request, "times").value_or(1);
    // 1 and 1000 are accepted, 0 and 1001 refused, which bounds the copies one request can queue.
    if (times < 1 || times > kMostControlTimes) {
        error = "\"times\" is out of range";
        return std::nullopt;
    }
    ControlRequest control { route->get<std::string>(), {} };
    control.replies.assign(static_cast<std::size_t>(times), reply);
    return control;
}

} // namespace bookservice
