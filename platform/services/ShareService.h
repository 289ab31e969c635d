// ShareService stands in for the outside share service's client: it keeps the
// share sheet it was asked to show (key, text, image, platforms and the
// per-platform titles, texts and links) and sends nothing anywhere. The host
// or a test plays the user: choose() reports the platform picked, finish()
// the service's response code. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

enum class SharePlatform { WechatSession, WechatTimeline, Sina, QQ, Qzone, Email, Sms, WechatFavorite };

struct ShareSheet {
    std::string appKey;
    std::string text;
    std::string imageName;
    // The picture shared in place of the named image, once set (encoded bytes).
    std::vector<unsigned char> imageData;
    std::string title;
    std::vector<SharePlatform> platforms;
    std::map<SharePlatform, std::string> urls;
    std::map<SharePlatform, std::string> texts;
};

class ShareDelegate {
public:
    virtual ~ShareDelegate() = default;
    virtual void didSelectPlatform(SharePlatform platform) { (void)platform; }
    // `hasData`: whether the response carried data.
    virtual void didFinishShare(int responseCode, bool hasData) { (void)responseCode, (void)hasData; }
};

class ShareService {
public:
    static ShareService& shared();

    // Platforms left off the sheet when their app is not installed.
    void hideNotInstalledPlatforms(std::vector<SharePlatform> platforms) { m_hidden = std::move(platforms); }
    const std::vector<SharePlatform>& hiddenWhenNotInstalled() const { return m_hidden; }

    void presentSheet(ShareSheet sheet, std::shared_ptr<ShareDelegate> delegate);
    // Runs after each presentSheet: the stand-in draws no sheet, so the app
    // tells the user what became of the tap.
    void setPresentedHandler(std::function<void(const ShareSheet&)> handler)
    {
        m_presented = std::move(handler);
    }
    // The sheet on show (also after it was answered), or nullptr.
    ShareSheet* sheet() { return m_sheet ? &*m_sheet : nullptr; }

    void choose(SharePlatform platform);
    void finish(int responseCode, bool hasData = true);
    void reset();

private:
    ShareService() = default;
    std::vector<SharePlatform> m_hidden;
    std::optional<ShareSheet> m_sheet;
    std::shared_ptr<ShareDelegate> m_delegate;
    std::function<void(const ShareSheet&)> m_presented;
};

} // namespace services
