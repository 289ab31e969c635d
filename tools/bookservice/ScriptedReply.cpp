/*
 * Builds replies from a default ScriptedReply, changing only what differs, so the rest keeps the
 * header's defaults.
 */
#include "tools/bookservice/ScriptedReply.h"

namespace bookservice {

ScriptedReply ScriptedReply::json(const foundation::Value& value, int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = value.dump();
    return reply;
}

ScriptedReply ScriptedReply::text(std::string body, std::string contentType, int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

ScriptedReply ScriptedReply::statusCode(int status)
{
    // The body's "status" is 0 for failure; the code itself goes out as the HTTP status.
    return json(
        foundation::Value { { "status", 0 }, { "message", "error " + std::to_string(status) } }, status);
}

ScriptedReply ScriptedReply::truncated(std::string body)
{
    ScriptedReply reply;
    reply.body = std::move(body);
    // The body is stored whole; the kind marks it for cutting when sent.
    reply.kind = Kind::Truncated;
    return reply;
}

} // namespace bookservice
