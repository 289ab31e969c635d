// QQOpenPlatform stands in for the QQ open platform's client library: whether
// a QQ client is installed and can log in by single sign-on (as configured:
// on this system there is none unless the app's settings say otherwise), the
// authorisation object the login screens make (TencentOAuth), and the
// handling of the QQ client's reply address, which completes a pending
// authorisation. Nothing leaves the machine; an access token stays in memory.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// What an authorisation reports, always on the main queue after the call that started it.
class TencentLoginDelegate {
public:
    virtual ~TencentLoginDelegate() = default;
    virtual void tencentDidLogin() = 0;
    virtual void tencentDidNotLogin(bool cancelled) = 0;
    virtual void tencentDidNotNetWork() = 0;
};

class TencentOAuth;

class QQOpenPlatform {
public:
    static void setAppId(const std::string& appId);
    // What the library reports of the QQ client; none by default.
    static void setClient(bool installed, bool supportsSingleSignOn);
    static bool iphoneQQInstalled();
    static bool iphoneQQSupportSSOLogin();

    // True when the URL's scheme is "tencent" and the configured app id. A
    // reply that carries an access token completes the authorisation in progress.
    static bool handleOpenURL(const std::string& url);

    // The percent-decoded value of exactly "access_token" among the "&"-separated
    // pairs of the address's fragment; nothing when it is missing or empty.
    static std::optional<std::string> accessTokenInFragment(const std::string& url);
    // The same for any name of the fragment (the first pair with that name).
    static std::optional<std::string> fragmentValue(const std::string& url, std::string_view name);
};

// One authorisation with QQ for an app id; the delegate is held weakly.
class TencentOAuth : public std::enable_shared_from_this<TencentOAuth> {
public:
    static std::shared_ptr<TencentOAuth> initWithAppId(
        const std::string& appId, std::weak_ptr<TencentLoginDelegate> delegate);

    // Hands the login over to the QQ client. Without a client able to do it,
    // the delegate hears tencentDidNotLogin(false) after the current event.
    bool authorize(const std::vector<std::string>& permissions, bool inSafari);
    const std::optional<std::string>& accessToken() const { return m_accessToken; }
    const std::string& appId() const { return m_appId; }

private:
    friend class QQOpenPlatform;
    TencentOAuth(std::string appId, std::weak_ptr<TencentLoginDelegate> delegate);
    void finish(std::optional<std::string> token);

    std::string m_appId;
    std::weak_ptr<TencentLoginDelegate> m_delegate;
    std::optional<std::string> m_accessToken;
};

} // namespace services
