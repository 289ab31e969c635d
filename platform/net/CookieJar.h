#pragma once

// CookieJar is one client's cookie store: every transfer of that client shares
// it, and no other client sees its cookies. It is used only on the network
// thread, which is why it needs no locking.

#include <curl/curl.h>

namespace net {

class CookieJar {
public:
    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    CURLSH* share() const { return m_share; }

private:
    CURLSH* m_share;
};

} // namespace net
