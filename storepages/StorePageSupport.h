// What the store's web pages share: the user's page parameter and page
// addresses on the book service, the checks on paths and ids a page sends,
// the load-progress estimate, the local failure page and the share picture.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/Image.h"
#include "platform/web/WebTypes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace StorePageSupport {

// The hidden frame's path that completes the progress (no real page uses it).
inline constexpr const char* kCompletionPath = "/__reader_app__/load-complete";
inline constexpr const char* kBackAddress = "http://back/";
inline constexpr const char* kReloadAddress = "http://reload/";
// The one outside host whose certificate errors reload the page once.
inline constexpr const char* kCertificateRetryHostSetting = "certificate_retry_host";
inline constexpr const char* kFailurePageName = "ios-failed-page";
// The longest book or chapter id taken from a page.
inline constexpr std::size_t kMaxIdDigits = 20;

// {"passid", "is_auto_register", "uuid"} of the current user; keys without a value are left out.
foundation::Value pageParameters();
// The book service's root address without its trailing "/".
std::string hostRoot();
// The folder of the app's web resources (READER_RESOURCES/web, else resources/web above the program).
std::filesystem::path webResources();
// "<host root><path>&param=<escaped parameter>".
web::WebRequest loadWebURL(const std::string& path);
// The unescaped parameter (the "getLoginInfo" answer).
std::string loginInfo();

// A path a page sends ("url" of a bridge message), as a path on the service:
// joined to the host root as a path component, so "checkin" and "/checkin"
// both give "/checkin". Nothing for one that would leave the service: empty,
// a scheme, a leading "//", a ".." segment, "@", "\" or control characters.
std::optional<std::string> servicePagePath(const std::string& path);
bool isSafePagePath(const std::string& path);
// A page's id: a JSON integer or a text of ASCII digits, from 0 to 2^63-1.
std::optional<std::string> pageId(const foundation::Value& value);
// "%@" of a value: text as it is, numbers as written, nothing for null.
std::string textOf(const foundation::Value& value);

// The share client's platform name for 1 to 8, "" for any other number.
std::string shareToSnsNamesWith(long number);

// The local failure page, read from the resources ("" when missing).
// The failure page; its 返回 only where there is a page to go back to.
std::string failurePageHTML(bool offerBack);
// The script that loads the completion path in a hidden frame on the load event.
std::string completionScript(const std::string& pageURL);
// The path of an address ("/a/b" of "http://h/a/b?q").
std::string pathOf(const std::string& url);
std::string hostOf(const std::string& url);

// The load-progress estimate of a page: rises as loads start and end, capped
// until the page is interactive, and only ever goes up until a reset.
class Progress {
public:
    static constexpr float kStart = 0.1f;
    static constexpr float kBeforeInteractive = 0.5f;
    static constexpr float kInteractive = 0.9f;
    static constexpr float kComplete = 1.0f;

    std::function<void(float)> changed;

    float progress() const { return m_progress; }
    unsigned loadingCount() const { return m_loadingCount; }
    unsigned maxLoadCount() const { return m_maxLoadCount; }
    bool interactive() const { return m_interactive; }
    void setInteractive() { m_interactive = true; }

    void startProgress();
    void incrementProgress();
    void completeProgress() { setProgress(kComplete); }
    void setProgress(float value);
    void reset();
    void loadStarted();
    void loadEnded();

private:
    float m_progress = 0;
    unsigned m_loadingCount = 0;
    unsigned m_maxLoadCount = 0;
    bool m_interactive = false;
};

} // namespace StorePageSupport
