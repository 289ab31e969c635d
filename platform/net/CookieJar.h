#pragma once

// CookieJar is one client's cookie store: every transfer of that client shares
// it, and no other client sees its cookies. shared() is the process's common
// store, for clients made over it (one request each, yet one session on the
// service). It is used only on the network thread, which is why it needs no
// locking.

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace net {

// The longest cookie value taken: servers and clients keep 4 KB for one.
inline constexpr std::size_t kMaxCookieValueBytes = 4096;

// Whether a value a caller puts in a "Cookie" header itself can go there as it
// is: at most 4 KB of printable ASCII but space, double quote, comma,
// semicolon and backslash. Anything else could end the header line or add a
// cookie of its own.
bool isCookieValue(std::string_view value);

// Whether a jar keeps a value that a reply's Set-Cookie gave: anything but a
// control byte (one could end the header line it goes back in) and at most
// 4 KB. Quotes, spaces and bytes past ASCII stay, as browsers keep them.
bool isKeptCookieValue(std::string_view value);

class CookieJar {
public:
    // The most cookies kept for one host; past it the oldest go, as browsers
    // bound theirs, so a flood of Set-Cookie cannot grow every request.
    static constexpr std::size_t kMaxCookiesPerHost = 50;
    // The most bytes of names and values kept for one host, the oldest going
    // past it. Curl sends at most 8190 bytes of a jar's cookies and, once they
    // fill that, leaves a request's own cookies out; half of it leaves room
    // for a request's own cookie of up to 4 KB beside the jar's.
    static constexpr std::size_t kMaxCookieBytesPerHost = 4096;

    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    static const std::shared_ptr<CookieJar>& shared();

    CURLSH* share() const { return m_share; }

    // Drops what no request may carry: a cookie whose value the jar does not
    // keep, and a host's oldest past kMaxCookiesPerHost or
    // kMaxCookieBytesPerHost. The network thread calls it as each Set-Cookie
    // line of a reply is taken, before any other request can go out.
    void prune();

private:
    CURLSH* m_share;
    // A handle on the share that only reads and rewrites the jar.
    CURL* m_editor;
};

} // namespace net
