#pragma once

// The control endpoint of the stand-in book service: a program run by hand
// (scripts/run) gets the scripted answers tests queue in-process, by POSTing
// JSON to "/control/reply":
//
//   {"route": "payment.initPaymentCheck", "code": 55}          status 0, code 55
//   {"route": "...", "status": 1, "code": 0, "message": "..."}  any status and code
//   {"route": "...", "json": {...}}                              this body as it is
//   {"route": "...", "httpStatus": 500}                          an HTTP error
//   {"route": "...", "noAnswer": true}                           no answer until the service stops
//   "delay": seconds (any of the above, answered that much later)
//   "times": n (queued n times; 1 when missing)
//
// "/control/clear" drops every reply queued and not yet used.

#include "tools/bookservice/ScriptedReply.h"

#include <optional>
#include <string>
#include <vector>

namespace bookservice {

struct ControlRequest {
    std::string route;
    std::vector<ScriptedReply> replies;
};

// The replies a control body asks for, or nothing (and `error`) when it is not one.
std::optional<ControlRequest> readControlRequest(const std::string& body, std::string& error);

} // namespace bookservice
