// ServiceCalls keeps what the app asked of the outside services' stand-ins
// (configuration at start, registrations, handed-over URLs), in order, so
// tests and the run's tour can check the calls. Values stay in memory only:
// the log names the service and the call, never a key or secret. Main thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace services {

struct ServiceCall {
    std::string service; // "share", "crash", "push", "rating", "qq", "analytics"
    std::string call;
    std::vector<std::pair<std::string, std::string>> values;

    // The value recorded under `name`, or "" when there is none.
    std::string value(const std::string& name) const;
};

class ServiceCalls {
public:
    static void record(ServiceCall call);
    static const std::vector<ServiceCall>& all();
    // The calls made to one service, in order.
    static std::vector<ServiceCall> of(const std::string& service);
    static void reset();
};

} // namespace services
