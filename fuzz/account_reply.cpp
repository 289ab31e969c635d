// An account-service reply as the session reads it: the body every endpoint
// answers with (a loopback server of the harness's own), read by the
// automatic login (the login reply, then the user-info reply) or by the
// avatar address. The first byte picks the flow. The book service, which
// the login also asks, is the same server with the same body.
#include "account/DUVOApplication.h"
#include "account/QENUserCenterNetwork.h"
#include "account/User.h"
#include "account/session/AppUserDataManager.h"
#include "bookdata/BookServiceSettings.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/ReplyServer.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/Reachability.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzreplies::ReplyServer* server = [] {
        foundation::AppHome::setRoot(fuzzfiles::processFolder("account"));
        net::Reachability::setOverride(true);
        auto* made = new fuzzreplies::ReplyServer;
        ::setenv(foundation::Settings::environmentName(QENUserCenterNetwork::kBaseURLSetting).c_str(),
            made->url().c_str(), 1);
        ::setenv(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str(),
            (made->url() + "/").c_str(), 1);
        return made;
    }();
    if (size < 1)
        return 0;
    server->setBody(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    auto& session = DUVOApplication::sharedApplication();
    auto user = std::make_shared<User>();
    user->passid = 7;
    user->cookie = "uid=1&m=100&t=f";
    user->avatarURL = "kept";
    session.setUser(user);
    if (data[0] % 2 == 0) {
        if (!session.setUserLoginStyle(DUVOApplication::LoginStyleAccount))
            return 0;
        session.loginWithBlock([](bool) {});
    } else {
        AppUserDataManager::sharedManager().saveNewAvatarURL();
    }
    fuzzreplies::settle(4);
    session.setUser(nullptr);
    return 0;
}
