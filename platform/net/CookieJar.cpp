#include "platform/net/CookieJar.h"

#include "platform/net/NetworkThread.h"

namespace net {

CookieJar::CookieJar()
    : m_share(curl_share_init())
{
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CookieJar::~CookieJar() { curl_share_cleanup(m_share); }

const std::shared_ptr<CookieJar>& CookieJar::shared()
{
    // The network thread owns curl's global state and must outlive the jar.
    NetworkThread::shared();
    static const std::shared_ptr<CookieJar> jar = std::make_shared<CookieJar>();
    return jar;
}

} // namespace net
