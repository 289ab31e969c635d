// RCContainer is the statistics client's one lifecycle object. For now it
// counts click events; every count waits in the new-count file for the next
// report. Main thread only, like the rest of the client.
#pragma once

#include <string>

class RCContainer {
public:
    static RCContainer& instance();

    // Counts one occurrence of the event id and logs (when logging is on)
    // whether the count was saved.
    void event(const std::string& eventId);

private:
    RCContainer() = default;
};
