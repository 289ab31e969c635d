// AdModel is the splash advertisement as the book service describes it: when
// it is on, how often and how long it shows, the image and the link. A plain
// value; missing or null members read as 0 or nothing.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class AdModel {
public:
    static constexpr const char* kOnline = "online";
    static constexpr const char* kOffline = "offline";
    static constexpr const char* kFrequency = "frequency";
    static constexpr const char* kShowtime = "showtime";
    static constexpr const char* kImageUrl = "image_url";
    static constexpr const char* kLink = "link";

    AdModel() = default;
    // From the "data" dictionary of the advertisement reply.
    static AdModel initWithData(const foundation::Value& data);

    friend bool operator==(const AdModel&, const AdModel&) = default;

    std::int64_t online = 0;
    std::int64_t offline = 0;
    std::int64_t frequency = 0;
    std::int64_t showtime = 0;
    std::optional<std::string> image_url;
    std::optional<std::string> link;
};
