// QENQQLoginViewController lets a user log in with QQ in a web page when no
// QQ client can do it: it loads the QQ open platform's authorisation page
// (implicit grant) and waits for the navigation to the configured redirect
// address, whose fragment carries the access token; then it pops itself and
// hands the token (or nothing) to its delegate. It talks to no account
// service. Only an address whose scheme, host and path are the redirect
// address's ends the flow; a page with some other "#" does not. Each page
// sends a random state value of its own and takes a token only when the
// redirect carries that state back, so a page of another origin that sends
// the user to the redirect address with a token of its own logs nobody in.
#pragma once

#include "accountscreens/QENBaseViewController.h"
#include "platform/web/WebView.h"

#include <memory>
#include <optional>
#include <string>

// What the openers of the QQ web page hear: the access token, or nothing.
class QQLoginDelegate {
public:
    virtual ~QQLoginDelegate() = default;
    virtual void tencentLoginEnded(const std::optional<std::string>& accessToken) = 0;
};

class QENQQLoginViewController : public QENBaseViewController, public web::WebViewDelegate {
public:
    static constexpr const char* kTitle = "登录";
    static constexpr const char* kNavigationTitle = "QQ登录";
    // The QQ open platform's authorisation server (empty: the account
    // service's address, whose stand-in plays it) and the address it sends
    // the token to; settings.
    static constexpr const char* kOAuthBaseSetting = "account_qq_oauth_base_url";
    static constexpr const char* kOAuthBaseDefault = "";
    static constexpr const char* kRedirectSetting = "account_qq_redirect_uri";
    static constexpr const char* kRedirectDefault = "tencent100000001://www.qq.com";

    void setDelegate(std::weak_ptr<QQLoginDelegate> delegate) { m_delegate = std::move(delegate); }

    static std::string redirectAddress();
    // The authorisation page's address for a client id and this attempt's state.
    static std::string authorizationAddress(const std::string& clientId, const std::string& state);
    // Whether the address is the redirect address (scheme, host and path).
    static bool isResponseURL(const std::string& url);
    // The access token of a redirect address's fragment when the fragment
    // carries `state` too; nothing otherwise.
    static std::optional<std::string> getTokenByURLString(const std::string& url, const std::string& state);

    QENQQLoginViewController();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    bool webViewShouldStartLoad(web::WebView& webView, const web::NavigationAction& action) override;
    void webViewDidFinishLoad(web::WebView& webView) override;

    std::shared_ptr<web::WebView> webView() const { return m_webView; }
    const std::string& urlString() const { return m_urlString; }
    // The state value this page sent (32 hex digits, new for every page).
    const std::string& state() const { return m_state; }

private:
    void finish(const std::string& url);

    std::shared_ptr<web::WebView> m_webView;
    std::string m_urlString;
    std::string m_state;
    std::weak_ptr<QQLoginDelegate> m_delegate;
    bool m_finished = false;
};
