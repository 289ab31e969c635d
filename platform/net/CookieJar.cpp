/*
 * Keeps cookies in a curl share handle and cleans them through an easy handle attached to it.
 * prune() reads the whole jar out as text lines and decides which to keep; only if some have to go
 * does it empty the jar and write the kept lines back.
 */
#include "platform/net/CookieJar.h"

#include "platform/net/NetworkThread.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace net {

bool isCookieValue(std::string_view value)
{
    return value.size() <= kMaxCookieValueBytes && std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && byte != '"' && byte != ',' && byte != ';' && byte != '\\';
    });
}

bool isKeptCookieValue(std::string_view value)
{
    return value.size() <= kMaxCookieValueBytes && std::none_of(value.begin(), value.end(), [](char c) {
        // Without the cast a byte past ASCII would be negative where char is signed, and would
        // pass for a control byte.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

CookieJar::CookieJar()
    : m_share(curl_share_init())
    , m_editor(curl_easy_init())
{
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_easy_setopt(m_editor, CURLOPT_SHARE, m_share);
}

CookieJar::~CookieJar()
{
    // The easy handle goes first: curl refuses to free a share that a handle still uses.
    curl_easy_cleanup(m_editor);
    curl_share_cleanup(m_share);
}

const std::shared_ptr<CookieJar>& CookieJar::shared()
{
    // The network thread owns curl's global state and must outlive the jar.
    NetworkThread::shared();
    static const std::shared_ptr<CookieJar> jar = std::make_shared<CookieJar>();
    return jar;
}

void CookieJar::prune()
{
    // The jar's cookies as lines of the cookie file format (domain, subdomains,
    // path, secure, expiry, name, value), each host's oldest first.
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(m_editor, CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return;
    struct Cookie {
        std::string line;
        std::string host;
        std::size_t bytes = 0;
        bool keep = false;
    };
    struct Host {
        std::size_t cookies = 0;
        std::size_t bytes = 0;
    };
    std::vector<Cookie> cookies;
    std::map<std::string, Host> kept;
    bool dropped = false;
    for (const curl_slist* item = list; item; item = item->next) {
        Cookie cookie { item->data, {} };
        std::vector<std::string_view> fields;
        // The fields are views into cookie.line, so they must not be used once the cookie is moved
        // into the vector below.
        std::string_view rest = cookie.line;
        for (std::size_t tab; (tab = rest.find('\t')) != std::string_view::npos; rest.remove_prefix(tab + 1))
            fields.push_back(rest.substr(0, tab));
        fields.push_back(rest);
        // A line of any other shape (a tab in a value) could not be written back.
        if (fields.size() == 7) {
            // The prefixes and case are dropped only for counting, so "#HttpOnly_.Example.com" and
            // "example.com" share one limit; the line itself keeps them and goes back unchanged.
            std::string_view host = fields[0];
            if (host.starts_with("#HttpOnly_"))
                host.remove_prefix(10);
            if (host.starts_with("."))
                host.remove_prefix(1);
            std::transform(host.begin(), host.end(), std::back_inserter(cookie.host),
                [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
            cookie.bytes = fields[5].size() + fields[6].size();
            cookie.keep = isKeptCookieValue(fields[6]);
        }
        dropped = dropped || !cookie.keep;
        if (cookie.keep) {
            ++kept[cookie.host].cookies;
            kept[cookie.host].bytes += cookie.bytes;
        }
        cookies.push_back(std::move(cookie));
    }
    curl_slist_free_all(list);
    // The totals are complete by now and each drop lowers them, so dropping stops as soon as the
    // rest fits: of 52 small cookies for a host the first two go, and of three with 2000 bytes
    // each only the first, as the remaining 4000 are within 4096.
    for (auto& cookie : cookies) {
        Host& host = kept[cookie.host];
        if (cookie.keep && (host.cookies > kMaxCookiesPerHost || host.bytes > kMaxCookieBytesPerHost)) {
            cookie.keep = false;
            --host.cookies;
            host.bytes -= cookie.bytes;
            dropped = true;
        }
    }
    if (!dropped)
        return;
    // Rewritten in the same order, so a host's oldest stay first.
    curl_easy_setopt(m_editor, CURLOPT_COOKIELIST, "ALL");
    for (const auto& cookie : cookies) {
        if (cookie.keep)
            curl_easy_setopt(m_editor, CURLOPT_COOKIELIST, cookie.line.c_str());
    }
}

} // namespace net
