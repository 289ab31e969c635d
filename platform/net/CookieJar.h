#pragma once

// CookieJar is one client's cookie store: every transfer of that client shares
// it, and no other client sees its cookies. shared() is the process's common
// store, for clients made over it (one request each, yet one session on the
// service). It is used only on the network thread, which is why it needs no
// locking.

#include <curl/curl.h>

#include <memory>

namespace net {

class CookieJar {
public:
    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    static const std::shared_ptr<CookieJar>& shared();

    CURLSH* share() const { return m_share; }

private:
    CURLSH* m_share;
};

} // namespace net
