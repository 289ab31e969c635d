/*
 * Runs one web login per page object. The constructor draws the state, viewDidLoad puts it into
 * the authorisation address and loads that, and two web view callbacks watch for the redirect
 * address. Whichever sees it first calls finish, which checks the state, takes out the token and
 * reports from the main queue. Both the request and the recognition of the answer read the
 * redirect address from the settings, so it must stay the same while a login is under way.
 */
#include "accountscreens/QENQQLoginViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENNavigationItem.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Settings.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace {

// The parts that decide whether two addresses match. Scheme and host are lower-cased; the path
// keeps its case and its leading slash, and is empty for the root.
struct Address {
    std::string scheme;
    std::string host;
    std::string path;
};

std::string lower(std::string text)
{
    // Taken as unsigned char because std::tolower is undefined for the negative values that a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Scheme, host (with its port) and path of "scheme://host/path?query#fragment".
std::optional<Address> addressOf(const std::string& url)
{
    const auto separator = url.find("://");
    if (separator == std::string::npos || separator == 0)
        return std::nullopt;
    const auto end = url.find_first_of("?#", separator + 3);
    const std::string rest = url.substr(separator + 3, end == std::string::npos ? end : end - separator - 3);
    const auto slash = rest.find('/');
    Address address { lower(url.substr(0, separator)), lower(rest.substr(0, slash)),
        slash == std::string::npos ? std::string() : rest.substr(slash) };
    if (address.path == "/")
        address.path.clear();
    return address;
}

// 128 bits from the system's random source, as hex.
std::string randomState()
{
    std::random_device device;
    std::string raw;
    // Four draws of 32 bits are split into bytes, lowest first, which gives 16 bytes and so 32 hex
    // digits.
    while (raw.size() < 16) {
        const unsigned value = device();
        for (int shift = 0; shift < 32 && raw.size() < 16; shift += 8)
            raw.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    return foundation::Crypto::hex(raw);
}

} // namespace

QENQQLoginViewController::QENQQLoginViewController()
    : m_state(randomState())
{
}

std::string QENQQLoginViewController::redirectAddress()
{
    return foundation::Settings::shared().string(kRedirectSetting, kRedirectDefault);
}

std::string QENQQLoginViewController::authorizationAddress(
    const std::string& clientId, const std::string& state)
{
    std::string base = foundation::Settings::shared().string(kOAuthBaseSetting, kOAuthBaseDefault);
    if (base.empty())
        base = QENUserCenterNetwork::baseURL();
    // The path appended below brings its own slash, so trailing ones are dropped to avoid a double
    // one.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // Values are escaped one by one, before joining, so the query's own separators stay intact.
    auto escaped = [](const std::string& value) {
        return foundation::PercentEscape::escape(value, foundation::PercentEscape::kQueryValueReserved);
    };
    return base + "/oauth2.0/authorize?response_type=token&client_id=" + escaped(clientId) + "&redirect_uri="
        + escaped(redirectAddress()) + "&scope=get_user_info&display=mobile&state=" + escaped(state);
}

bool QENQQLoginViewController::isResponseURL(const std::string& url)
{
    auto address = addressOf(url);
    auto redirect = addressOf(redirectAddress());
    return address && redirect && address->scheme == redirect->scheme && address->host == redirect->host
        && address->path == redirect->path;
}

std::optional<std::string> QENQQLoginViewController::getTokenByURLString(
    const std::string& url, const std::string& state)
{
    // An empty state is turned away before the comparison, where it could otherwise equal an empty
    // value in the fragment.
    if (url.empty() || state.empty() || !isResponseURL(url))
        return std::nullopt;
    if (services::QQOpenPlatform::fragmentValue(url, "state") != state)
        return std::nullopt;
    return services::QQOpenPlatform::accessTokenInFragment(url);
}

void QENQQLoginViewController::loadView()
{
    QENBaseViewController::loadView();
    setTitle(kTitle);
    // The login page of another party runs apart from the store's plain-HTTP pages.
    m_webView = web::WebView::make(view()->bounds(), web::WebProcess::Own);
    m_webView->setDelegate(std::static_pointer_cast<QENQQLoginViewController>(shared_from_this()));
    view()->addSubview(m_webView);
}

void QENQQLoginViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    QENNavigationItem::customNavigationTitle(
        navigationItem(), kNavigationTitle, 17, QENUserCenterConfig::sharedInstance().navTitleColor);
    // finish later compares the answer with this same m_state, so it must not be drawn anew after
    // this point.
    m_urlString
        = authorizationAddress(QENUserCenterConfig::sharedInstance().tencentAppID.value_or(""), m_state);
    m_webView->loadURL(m_urlString);
}

void QENQQLoginViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    m_webView->setFrame(view()->bounds());
}

bool QENQQLoginViewController::webViewShouldStartLoad(web::WebView&, const web::NavigationAction& action)
{
    // The redirect address is no page to load: its fragment is the answer.
    if (action.mainFrame && isResponseURL(action.url)) {
        finish(action.url);
        return false;
    }
    return true;
}

void QENQQLoginViewController::webViewDidFinishLoad(web::WebView& webView)
{
    // Covers a redirect address that was loaded after all; if finish has already run, this call
    // has no effect.
    const std::string url = webView.url();
    if (isResponseURL(url))
        finish(url);
}

void QENQQLoginViewController::finish(const std::string& url)
{
    if (m_finished)
        return;
    // Set before the block is queued, so a second report arriving in between is dropped.
    m_finished = true;
    // Not inside the engine's own call: the page leaves after it.
    std::weak_ptr<QENQQLoginViewController> weak
        = std::static_pointer_cast<QENQQLoginViewController>(shared_from_this());
    // The token is worked out now and the block carries the result. A wrong or missing state gives
    // nothing, and the delegate is still told; if the page is gone before the block runs, the
    // delegate hears nothing.
    foundation::Queue::main().async([weak, token = getTokenByURLString(url, m_state)] {
        // This strong reference keeps the page alive through the pop, so m_delegate can still be
        // read afterwards.
        auto self = weak.lock();
        if (!self)
            return;
        if (auto* navigation = self->navigationController()) {
            // If another page lies on top, popping would remove that one instead, so the stack is
            // left alone.
            if (navigation->topViewController() == self)
                navigation->popViewController(true);
        }
        foundation::Log::info("QQ web login finished");
        if (auto delegate = self->m_delegate.lock())
            delegate->tencentLoginEnded(token);
    });
}
