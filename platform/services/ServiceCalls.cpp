/*
 * Keeps one process-wide list of calls in the order they were recorded, which can be read whole,
 * filtered by service or cleared.
 */
#include "platform/services/ServiceCalls.h"

#include "platform/foundation/Log.h"

namespace services {

namespace {
    std::vector<ServiceCall>& calls()
    {
        static std::vector<ServiceCall> list;
        return list;
    }
} // namespace

std::string ServiceCall::value(const std::string& name) const
{
    for (const auto& [key, v] : values)
        if (key == name)
            return v;
    // An absent name and an empty value look the same to the caller.
    return {};
}

void ServiceCalls::record(ServiceCall call)
{
    // Logged first, because the next line moves the call's strings away.
    foundation::Log::debug(call.service + " stand-in: " + call.call);
    calls().push_back(std::move(call));
}

const std::vector<ServiceCall>& ServiceCalls::all() { return calls(); }

std::vector<ServiceCall> ServiceCalls::of(const std::string& service)
{
    std::vector<ServiceCall> out;
    for (const auto& call : calls())
        if (call.service == service)
            out.push_back(call);
    return out;
}

void ServiceCalls::reset() { calls().clear(); }

} // namespace services
