/*
 * Runs a QQ login as a hand-over between two calls that share one process-wide state. authorize()
 * either queues a refusal or leaves a weak reference to itself there; handleOpenURL() picks that
 * reference up when an address with the configured scheme arrives, and finishes it with the token
 * from the fragment. The app id and the client's abilities must be set beforehand, since these
 * calls read them. Delegates are told through the main queue.
 */
#include "platform/services/QQOpenPlatform.h"

#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Queue.h"
#include "platform/services/ServiceCalls.h"

namespace services {

namespace {

    struct QQState {
        std::string scheme;
        bool installed = false;
        bool singleSignOn = false;
        // The authorisation waiting for the QQ client's reply.
        std::weak_ptr<TencentOAuth> pending;
    };
    QQState& qqState()
    {
        static QQState s;
        return s;
    }

    std::string qqSchemeOf(const std::string& url)
    {
        const auto colon = url.find(':');
        return colon == std::string::npos ? std::string() : url.substr(0, colon);
    }

} // namespace

void QQOpenPlatform::setAppId(const std::string& appId) { qqState().scheme = "tencent" + appId; }

void QQOpenPlatform::setClient(bool installed, bool supportsSingleSignOn)
{
    qqState().installed = installed;
    // Single sign-on needs an installed client, so (false, true) is kept as false.
    qqState().singleSignOn = installed && supportsSingleSignOn;
}

bool QQOpenPlatform::iphoneQQInstalled() { return qqState().installed; }

bool QQOpenPlatform::iphoneQQSupportSSOLogin() { return qqState().singleSignOn; }

bool QQOpenPlatform::handleOpenURL(const std::string& url)
{
    ServiceCalls::record({ "qq", "handleOpenURL", {} });
    // Before setAppId() the scheme is empty, and so is that of an address without a colon; the
    // first test keeps the two from matching.
    const bool ours = !qqState().scheme.empty() && qqSchemeOf(url) == qqState().scheme;
    if (!ours)
        return false;
    if (auto pending = qqState().pending.lock()) {
        // Cleared first, so a repeated reply does not finish the same authorisation again; it is
        // still answered with true.
        qqState().pending.reset();
        pending->finish(accessTokenInFragment(url));
    }
    return true;
}

std::optional<std::string> QQOpenPlatform::accessTokenInFragment(const std::string& url)
{
    return fragmentValue(url, "access_token");
}

std::optional<std::string> QQOpenPlatform::fragmentValue(const std::string& url, std::string_view name)
{
    const auto hash = url.find('#');
    if (hash == std::string::npos)
        return std::nullopt;
    std::string_view rest = std::string_view(url).substr(hash + 1);
    while (true) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        // The whole name must match. For "access_token" in "#a=1&access_token=x%41", the first
        // pair is passed over and the second gives "xA".
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            std::string value = foundation::PercentEscape::unescapeLenient(pair.substr(eq + 1), false);
            // An empty value ends the search, even if a later pair has the same name.
            if (value.empty())
                return std::nullopt;
            return value;
        }
        if (amp == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(amp + 1);
    }
}

std::shared_ptr<TencentOAuth> TencentOAuth::initWithAppId(
    const std::string& appId, std::weak_ptr<TencentLoginDelegate> delegate)
{
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required:
    // without it weak_from_this() is empty and no report arrives.
    return std::shared_ptr<TencentOAuth>(new TencentOAuth(appId, std::move(delegate)));
}

TencentOAuth::TencentOAuth(std::string appId, std::weak_ptr<TencentLoginDelegate> delegate)
    : m_appId(std::move(appId))
    , m_delegate(std::move(delegate))
{
}

bool TencentOAuth::authorize(const std::vector<std::string>& permissions, bool inSafari)
{
    std::string list;
    for (const auto& permission : permissions)
        list += (list.empty() ? "" : ",") + permission;
    ServiceCalls::record(
        { "qq", "authorize", { { "permissions", list }, { "inSafari", inSafari ? "1" : "0" } } });
    if (!QQOpenPlatform::iphoneQQSupportSSOLogin()) {
        // The queue holds the object weakly: if it or its delegate is gone by then, nothing is
        // reported.
        std::weak_ptr<TencentOAuth> weak = weak_from_this();
        foundation::Queue::main().async([weak] {
            auto self = weak.lock();
            auto delegate = self ? self->m_delegate.lock() : nullptr;
            if (delegate)
                delegate->tencentDidNotLogin(false);
        });
        return false;
    }
    // The QQ client takes over; its reply address comes back through handleOpenURL.
    qqState().pending = weak_from_this();
    return true;
}

void TencentOAuth::finish(std::optional<std::string> token)
{
    // Stored before the report is queued, so the delegate can read it through accessToken().
    m_accessToken = std::move(token);
    std::weak_ptr<TencentOAuth> weak = weak_from_this();
    foundation::Queue::main().async([weak] {
        auto self = weak.lock();
        auto delegate = self ? self->m_delegate.lock() : nullptr;
        if (delegate)
            delegate->tencentDidLogin();
    });
}

} // namespace services
