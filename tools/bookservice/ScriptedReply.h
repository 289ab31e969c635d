#pragma once

// ScriptedReply is one answer a test queues for a route: a status and body,
// a body cut short (the connection closes before the announced length), the
// route's own answer, a delay before answering, or a hold a test lets go.
// Each queued reply is used once, in order.

#include "platform/foundation/Value.h"

#include <functional>
#include <string>

namespace bookservice {

struct ScriptedReply {
    enum class Kind { Complete, Truncated, Own };

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    Kind kind = Kind::Complete;
    double delaySeconds = 0;
    // Runs on the service's thread before the answer is sent: a test holds the
    // answer there until it lets it go.
    std::function<void()> hold;

    static constexpr double kForever = 24 * 3600;

    static ScriptedReply json(const foundation::Value& value, int status = 200);
    static ScriptedReply text(std::string body, std::string contentType = "text/html", int status = 200);
    static ScriptedReply statusCode(int status);
    // Announces the whole body's length but sends only its first half.
    static ScriptedReply truncated(std::string body);
    // No answer at all until the service stops (a peer that went quiet).
    static ScriptedReply stalled() { return json(foundation::Value::object()).after(kForever); }
    // The route's own answer, made as the request arrives (a payment is
    // credited then) and sent after the delay or hold: an answer slow on its way.
    static ScriptedReply own()
    {
        ScriptedReply reply;
        reply.kind = Kind::Own;
        return reply;
    }
    ScriptedReply& after(double seconds)
    {
        delaySeconds = seconds;
        return *this;
    }
};

} // namespace bookservice
