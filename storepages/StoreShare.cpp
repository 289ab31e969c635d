/*
 * Turns a share message from a web page into a share sheet and shows it. The texts, links and
 * platforms are read from the message first; then the picture is fetched, and the sheet is
 * presented from that fetch's callback, so shareAction returns before anything is on screen. A
 * picture that can't be had arrives as empty bytes and doesn't stop the share. The page is held
 * weakly meanwhile, and when it has gone by then, no sheet appears.
 */
#include "storepages/StoreShare.h"

#include "platform/foundation/Queue.h"
#include "platform/net/HttpClient.h"
#include "platform/services/ShareService.h"
#include "platform/ui/Image.h"
#include "platform/web/WebTypes.h"
#include "shellui/APNotificationCenter.h"
#include "stats/RCSettings.h"
#include "storepages/StorePageSupport.h"

#include <algorithm>
#include <optional>
#include <sstream>

using foundation::Value;
using services::SharePlatform;
namespace support = StorePageSupport;

namespace {

// Matches the names shareToSnsNamesWith returns, so the two tables have to be changed together. An
// unknown or empty name gives nothing, which drops that platform from the sheet.
std::optional<SharePlatform> platformNamed(const std::string& name)
{
    static const std::pair<const char*, SharePlatform> platforms[] = {
        { "wxsession", SharePlatform::WechatSession },
        { "wxtimeline", SharePlatform::WechatTimeline },
        { "qzone", SharePlatform::Qzone },
        { "qq", SharePlatform::QQ },
        { "sina", SharePlatform::Sina },
        { "sms", SharePlatform::Sms },
        { "email", SharePlatform::Email },
        { "wxfavorite", SharePlatform::WechatFavorite },
    };
    for (const auto& [platformName, platform] : platforms)
        if (name == platformName)
            return platform;
    return std::nullopt;
}

class StoreShareDelegate : public services::ShareDelegate {
public:
    void didFinishShare(int responseCode, bool hasData) override
    {
        // Code 200 ends silently, and so does 5050 without data; 5050 with data, like other codes,
        // shows the failure text.
        if (responseCode == 200 || (responseCode == 5050 && !hasData))
            return;
        APNotificationCenter::showMessage(StoreShare::kFailedText, 2);
    }
};

} // namespace

void StoreShare::shareAction(const Value& data, bool listMissingApps, std::weak_ptr<ui::ViewController> page)
{
    if (!data.is_object() || !data.contains("data") || !data["data"].is_object())
        return;
    const Value& share = data["data"];
    // A missing key reads as empty text and a number as its digits, so a message with few fields
    // still yields a sheet.
    auto field = [&](const char* key) {
        return share.contains(key) ? StorePageSupport::textOf(share[key]) : std::string();
    };
    const std::string link = field("link"), content = field("content");
    services::ShareSheet sheet;
    sheet.appKey = RCSettings::analyticsAppKey();
    sheet.text = content;
    sheet.title = field("title");
    // "1,x,3" gives WechatSession and Qzone: "x" has no digits, so strtol leaves `end` at the
    // start and the part is skipped. A number outside 1 to 8 maps to an empty name and is dropped.
    // The message's order is kept, and so are repeats.
    std::stringstream ids(field("showid"));
    std::string part;
    while (std::getline(ids, part, ',')) {
        char* end = nullptr;
        long number = std::strtol(part.c_str(), &end, 10);
        if (end == part.c_str())
            continue;
        if (auto platform = platformNamed(StorePageSupport::shareToSnsNamesWith(number)))
            sheet.platforms.push_back(*platform);
    }
    for (auto platform : { SharePlatform::WechatSession, SharePlatform::WechatTimeline,
             SharePlatform::WechatFavorite, SharePlatform::QQ, SharePlatform::Qzone })
        sheet.urls[platform] = link;
    // The link is added to Sina's text itself, as this platform gets no entry in the urls above.
    sheet.texts[SharePlatform::Sina] = content + link;
    fetchPicture(field("image"), [sheet, listMissingApps, page](std::vector<unsigned char> picture) mutable {
        if (page.expired())
            return;
        auto& service = services::ShareService::shared();
        if (listMissingApps) {
            // Takes these four off the list of platforms hidden when their app is missing and
            // leaves the rest of it as it was. Without listMissingApps the list isn't touched.
            auto hidden = service.hiddenWhenNotInstalled();
            std::erase_if(hidden, [](SharePlatform platform) {
                return platform == SharePlatform::WechatSession || platform == SharePlatform::WechatTimeline
                    || platform == SharePlatform::Qzone || platform == SharePlatform::QQ;
            });
            service.hideNotInstalledPlatforms(std::move(hidden));
        }
        sheet.imageData = std::move(picture);
        service.presentSheet(std::move(sheet), std::make_shared<StoreShareDelegate>());
    });
}

// Calls `done` with the bytes of a PNG or JPEG, or with none when the address is not http or
// https, the transfer fails, the status is no success or the data doesn't decode.
void StoreShare::fetchPicture(const std::string& url, std::function<void(std::vector<unsigned char>)> done)
{
    const std::string origin = web::originOf(url);
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) {
        // Queued, not called directly, so `done` doesn't run inside the caller even when there is
        // nothing to fetch.
        foundation::Queue::main().async([done] { done({}); });
        return;
    }
    // Static, so the client outlives this call and the transfer it has only started.
    static net::HttpClient client;
    net::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = kPictureTimeoutSeconds;
    // The limit stops the transfer as it passes, so a huge reply is never taken in whole.
    request.maxBodyBytes = kPictureLimitBytes;
    client.start(std::move(request), [done](net::HttpResponse response) {
        std::vector<unsigned char> bytes;
        if (!response.error && response.isSuccessStatus()) {
            bytes.assign(response.body.begin(), response.body.end());
            // Decoding is only a test: the original bytes are passed on, not the decoded image.
            if (!ui::Image::fromPngData(bytes) && !ui::Image::fromJpegData(bytes))
                bytes.clear();
        }
        done(std::move(bytes));
    });
}
