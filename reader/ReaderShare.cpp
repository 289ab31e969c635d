/*
 * Builds what the reading screen shares about the open book and hands it to the share service.
 * share() takes title, text and link from texts(), fills one sheet for the listed platforms and
 * presents it with a delegate that counts the chosen platform and reports a failure. Only then
 * does fetchCover() start, because its reply handler puts the picture into the sheet the service
 * holds at that moment. Local text files fetch no cover.
 */
#include "reader/ReaderShare.h"

#include "bookdata/DUVONetworkAPIClient.h"
#include "platform/net/HttpClient.h"
#include "platform/services/ShareService.h"
#include "platform/ui/Image.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOFolivo.h"
#include "reader/ReadingDownloadManager.h"
#include "shellui/APNotificationCenter.h"
#include "stats/CountedEvent.h"
#include "stats/RCSettings.h"

#include <filesystem>

using services::SharePlatform;

namespace {

const char* eventFor(SharePlatform platform)
{
    switch (platform) {
    case SharePlatform::WechatSession:
        return "read_share_wexin";
    case SharePlatform::WechatTimeline:
        return "read_share_pengyouquan";
    case SharePlatform::Sina:
        return "read_share_weibo";
    case SharePlatform::QQ:
        return "read_share_qq";
    case SharePlatform::Qzone:
        return "read_share_qzone";
    case SharePlatform::Email:
        return "read_share_mail";
    case SharePlatform::Sms:
        return "read_share_message";
    case SharePlatform::WechatFavorite:
        return "read_share_collect";
    }
    // A platform outside the cases has no event; the delegate then counts nothing.
    return nullptr;
}

class ReaderShareDelegate : public services::ShareDelegate {
public:
    void didSelectPlatform(SharePlatform platform) override
    {
        if (const char* event = eventFor(platform))
            stats::countEvent(event);
    }
    void didFinishShare(int responseCode, bool hasData) override
    {
        // Two outcomes stay silent: code 200, and code 5050 without data. Code 5050 with data
        // shows the failure text like other codes.
        if (responseCode == 200 || (responseCode == 5050 && !hasData))
            return;
        APNotificationCenter::showMessage(ReaderShare::kFailedText, 2);
    }
};

bool isImage(const std::vector<unsigned char>& bytes)
{
    // Decoding is the test, so an error page sent with a success status does not replace the icon.
    return ui::Image::fromPngData(bytes) || ui::Image::fromJpegData(bytes);
}

// The cover replaces the app's icon once it has arrived; the sheet does not wait.
void fetchCover(const std::string& address)
{
    if (!ReadingDownloadManager::isFetchableAddress(address))
        return;
    // Static, so the client outlives this call while the request is still running.
    static net::HttpClient client;
    net::HttpRequest request;
    request.url = address;
    request.maxBodyBytes = ReaderShare::kCoverLimitBytes;
    client.start(std::move(request), [](net::HttpResponse response) {
        // The sheet is looked up when the reply arrives, not captured, as it may be gone by then.
        auto* sheet = services::ShareService::shared().sheet();
        if (!sheet || response.error || !response.isSuccessStatus())
            return;
        std::vector<unsigned char> bytes(response.body.begin(), response.body.end());
        if (isImage(bytes))
            sheet->imageData = std::move(bytes);
    });
}

} // namespace

std::string ReaderShare::serviceHost()
{
    std::string base = DUVONetworkAPIClient::baseURL();
    const auto scheme = base.find("://");
    // The search starts behind the scheme's own slashes: with "https" the "://" is at 5, so it
    // starts at 8. Starting at 0 would cut the address inside the scheme.
    const auto pathStart = base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return pathStart == std::string::npos ? base : base.substr(0, pathStart);
}

ReaderShare::Texts ReaderShare::texts()
{
    auto& book = ChapterManager::shareChapterManager();
    const std::string name = book.currentBookName().value_or("");
    Texts texts;
    if (book.bookType() == BookType::LocalText) {
        // Only the last extension goes: "part.1.txt" is shared as "part.1".
        texts.title = "推荐《" + std::filesystem::path(name).replace_extension().string()
            + "》一部非常好看的小说作品";
        texts.text = "我正在使用kavo墨川WIFI传书功能阅读txt电子书，你也来试试吧。";
        texts.link = serviceHost() + "/app/index.php?c=app&a=qr&weixin=1";
        return texts;
    }
    texts.title = "推荐《" + name + "》一部非常好看的小说作品";
    texts.text = "我正在看" + book.currentBookAuthor().value_or("") + "的小说《" + name
        + "》，很不错哦！#kavo墨川#分享给大家";
    if (book.bookType() == BookType::PrintedBook)
        texts.link = serviceHost() + "/tushu/" + book.bookId().value_or("") + ".html";
    else
        texts.link = serviceHost() + "/shuku/" + book.currentBookURLID().value_or("") + ".html";
    return texts;
}

void ReaderShare::share(DUVOFolivo&)
{
    auto& service = services::ShareService::shared();
    service.hideNotInstalledPlatforms({ SharePlatform::QQ, SharePlatform::Qzone, SharePlatform::WechatSession,
        SharePlatform::WechatTimeline, SharePlatform::WechatFavorite });
    stats::countEvent("read_share");
    // The texts are built once, so the link in the urls and the one appended to the texts are the
    // same.
    const Texts shared = texts();
    services::ShareSheet sheet;
    sheet.appKey = RCSettings::analyticsAppKey();
    sheet.text = shared.text;
    sheet.imageName = kImageName;
    sheet.title = shared.title;
    sheet.platforms = { SharePlatform::WechatSession, SharePlatform::WechatTimeline, SharePlatform::Sina,
        SharePlatform::QQ, SharePlatform::Qzone, SharePlatform::Email, SharePlatform::Sms,
        SharePlatform::WechatFavorite };
    for (auto platform : { SharePlatform::WechatSession, SharePlatform::WechatTimeline,
             SharePlatform::WechatFavorite, SharePlatform::QQ, SharePlatform::Qzone })
        sheet.urls[platform] = shared.link;
    // These three get no entry in urls, so the link travels at the end of their text.
    for (auto platform : { SharePlatform::Sina, SharePlatform::Sms, SharePlatform::Email })
        sheet.texts[platform] = shared.text + shared.link;
    service.presentSheet(std::move(sheet), std::make_shared<ReaderShareDelegate>());
    // The sheet has been moved into the service by now, which is where fetchCover() looks for it.
    if (ChapterManager::shareChapterManager().bookType() != BookType::LocalText)
        fetchCover(ChapterManager::shareChapterManager().currentBookImageUrl().value_or(""));
}
