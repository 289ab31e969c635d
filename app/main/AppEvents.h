// An event of the shell goes to the analytics client and to the statistics client.
#pragma once

#include <string>

namespace appevents {
void send(const std::string& eventId);
}
