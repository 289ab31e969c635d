/*
 * Builds the addresses, ids and texts the store's web pages work with, and estimates how far a
 * page has loaded. Service addresses start from hostRoot(), and both forms of the user's parameter
 * come from pageParameters(), so they carry the same keys. A path or id that is refused comes back
 * as an empty optional, which callers have to test before use. Progress turns load starts and ends
 * into a value; changes to that value go through setProgress, which decides whether the listener
 * hears of them.
 */
#include "storepages/StorePageSupport.h"

#include "account/DUVOApplication.h"
#include "account/User.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "shell/Commons.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using foundation::Value;

namespace StorePageSupport {

Value pageParameters()
{
    Value params = Value::object();
    if (auto user = DUVOApplication::sharedApplication().user()) {
        params["passid"] = user->passid;
        params["is_auto_register"] = user->is_auto_register;
    }
    std::string uuid = Commons::idfaString();
    if (!uuid.empty())
        params["uuid"] = uuid;
    return params;
}

std::string hostRoot()
{
    std::string base = DUVONetworkAPIClient::baseURL();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

// The parameter is joined with "&", so the path has to bring its own "?": "/a?b=1" becomes
// "/a?b=1&param=...".
web::WebRequest loadWebURL(const std::string& path)
{
    web::WebRequest request;
    request.url = hostRoot() + path
        + "&param=" + RCBookManager::defaultManager().getPostDataWithParams(pageParameters());
    return request;
}

std::string loginInfo()
{
    return RCBookManager::defaultManager().getPostDataNotURLWithParams(pageParameters());
}

std::optional<std::string> servicePagePath(const std::string& path)
{
    if (path.empty() || path.rfind("//", 0) == 0)
        return std::nullopt;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f || c == '@' || c == '\\')
            return std::nullopt;
    const std::string rooted = path[0] == '/' ? path : "/" + path;
    // The colon and ".." tests look only at the part before "?" or "#", so "/a?next=../b" passes
    // and "/a/../b" does not. The character test above covers the whole path, query included.
    const std::string route = rooted.substr(0, rooted.find_first_of("?#"));
    // "http:..." and the like name another place, whatever follows.
    if (route.substr(0, route.find('/', 1)).find(':') != std::string::npos)
        return std::nullopt;
    std::string lowered = route;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Walks the segments from index 1, past the leading "/". "/a/%2E%2E/b" gives "a", then
    // "%2e%2e", which is refused. At the last segment find returns npos, so min sets the end to
    // the size; start then lies past the size and the loop stops.
    for (std::size_t start = 1; start <= lowered.size();) {
        const auto end = std::min(lowered.find('/', start), lowered.size());
        const std::string segment = lowered.substr(start, end - start);
        if (segment == ".." || segment == "%2e%2e" || segment == ".%2e" || segment == "%2e.")
            return std::nullopt;
        start = end + 1;
    }
    // Compares the joined address, not the path alone: text added to a root without a trailing "/"
    // could otherwise change the host or port.
    if (web::originOf(hostRoot() + rooted) != web::originOf(hostRoot()))
        return std::nullopt;
    return rooted;
}

bool isSafePagePath(const std::string& path) { return servicePagePath(path).has_value(); }

std::optional<std::string> pageId(const Value& value)
{
    // The book service keeps ids as signed 64-bit integers: a larger one names
    // no book, and must not reach a request or a folder name.
    if (value.is_number_integer() || value.is_number_unsigned()) {
        auto number = foundation::checkedInteger<std::int64_t>(value);
        if (!number || *number < 0)
            return std::nullopt;
        return std::to_string(*number);
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty() || text.size() > kMaxIdDigits
            || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // Twenty digits can exceed the range, so from_chars decides: "9223372036854775807" passes,
        // and one more is out of range. The text goes back as it was sent, so "007" stays "007"
        // while the number 7 gives "7".
        std::int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

std::string textOf(const Value& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return {};
    return value.dump();
}

std::string shareToSnsNamesWith(long number)
{
    static const char* names[]
        = { "wxsession", "wxtimeline", "qzone", "qq", "sina", "sms", "email", "wxfavorite" };
    // Numbers count from 1 and the table from 0; the range test comes first because 0 or 9 would
    // read outside the table.
    if (number < 1 || number > 8)
        return {};
    return names[number - 1];
}

namespace {

} // namespace

fs::path webResources()
{
    if (const char* resources = std::getenv("READER_RESOURCES"))
        return fs::path(resources) / "web";
    std::error_code error;
    auto folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    for (; !error && !folder.empty(); folder = folder.parent_path()) {
        if (fs::is_directory(folder / "resources" / "web"))
            return folder / "resources" / "web";
        // The parent of the root is the root itself, so without this stop the climb would never
        // end.
        if (folder == folder.root_path())
            break;
    }
    return {};
}

std::string failurePageHTML(bool offerBack)
{
    std::ifstream in(webResources() / (std::string(kFailurePageName) + ".htm"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    const auto back = page.find("<a class=\"back\"");
    if (!offerBack && back != std::string::npos) {
        const auto end = page.find("</a>", back);
        // The 4 is the length of "</a>", so the link goes together with its closing tag. A link
        // without one stays, since there is no end to cut to.
        if (end != std::string::npos)
            page.erase(back, end + 4 - back);
    }
    return page;
}

std::string pathOf(const std::string& url)
{
    auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    auto start = url.find('/', scheme + 3);
    if (start == std::string::npos)
        return "/";
    auto end = url.find_first_of("?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string hostOf(const std::string& url)
{
    std::string origin = web::originOf(url);
    auto start = origin.find("://");
    if (start == std::string::npos)
        return {};
    std::string host = origin.substr(start + 3);
    auto colon = host.rfind(':');
    // A colon with "]" after it belongs to an IPv6 address, so "[::1]" stays whole while
    // "[::1]:80" loses its port.
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos)
        host.resize(colon);
    return host;
}

std::string completionScript(const std::string& pageURL)
{
    std::string origin = web::originOf(pageURL);
    // The origin only holds scheme, host and port characters; quote it anyway.
    std::string address = Value(origin + kCompletionPath).dump();
    return "window.addEventListener('load',function() { var iframe = document.createElement('iframe'); "
           "iframe.style.display = 'none'; iframe.src = "
        + address + "; document.body.appendChild(iframe);  }, false);";
}

void Progress::startProgress()
{
    if (m_progress < kStart)
        setProgress(kStart);
}

// Moves towards the ceiling by the share of loads still open. At 0.1 with one of two loads open,
// the step is (0.5 - 0.1) * 0.5, giving 0.3. When the last load ends the share is 0 and the value
// stays, so reaching 1 is left to completeProgress.
void Progress::incrementProgress()
{
    float ceiling = m_interactive ? kInteractive : kBeforeInteractive;
    float share = m_maxLoadCount ? float(m_loadingCount) / float(m_maxLoadCount) : 0.f;
    float value = std::min(ceiling, m_progress + (ceiling - m_progress) * share);
    setProgress(value);
}

void Progress::setProgress(float value)
{
    // Lower values are dropped, so a late load can't pull the bar back after completion. Zero is
    // let through for reset, and it reaches the listener even when the value was 0 already.
    if (!(value > m_progress || value == 0))
        return;
    m_progress = value;
    if (changed)
        changed(value);
}

void Progress::reset()
{
    // The counts are cleared before setProgress, so a listener called from it already sees the
    // fresh state.
    m_loadingCount = 0;
    m_maxLoadCount = 0;
    m_interactive = false;
    setProgress(0);
}

void Progress::loadStarted()
{
    ++m_loadingCount;
    // Keeps the peak of loads open at once, not their total: start, end, start leaves it at 1.
    m_maxLoadCount = std::max(m_maxLoadCount, m_loadingCount);
    startProgress();
}

void Progress::loadEnded()
{
    // An end without a matching start must not lower the count below 0, as the unsigned value
    // would wrap to a huge one.
    if (m_loadingCount > 0)
        --m_loadingCount;
    incrementProgress();
}

} // namespace StorePageSupport
