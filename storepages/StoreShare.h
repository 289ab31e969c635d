// StoreShare shows the share sheet a store page asks for with "share": the
// page's link, title and text, the platforms its "showid" lists (in its
// order), and the picture at its "image" address. The picture is fetched
// first (http or https, at most kPictureLimitBytes: a longer reply is cut off
// there and the sheet opens without it); the sheet goes to the share client,
// and a failed share shows "分享失败".
#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class StoreShare {
public:
    static constexpr std::uint64_t kPictureLimitBytes = 2 * 1024 * 1024;
    static constexpr double kPictureTimeoutSeconds = 10;
    static constexpr const char* kFailedText = "分享失败";

    // `data`: the message's data ({"data": {"link", "content", "image", "title",
    // "showid"}}). `listMissingApps`: the sheet lists the WeChat and QQ platforms
    // even when their apps are not installed. No sheet opens once `page` is gone.
    static void shareAction(
        const foundation::Value& data, bool listMissingApps, std::weak_ptr<ui::ViewController> page);

    // The picture's encoded bytes, or none; `done` runs on the main queue.
    static void fetchPicture(const std::string& url, std::function<void(std::vector<unsigned char>)> done);
};
