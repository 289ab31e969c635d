#pragma once

// QQAuthorizePage plays the QQ open platform's authorisation page for the
// stand-in account service (the implicit grant): a GET shows the page asking
// the user to let the app use their QQ account; its form posts back, and the
// answer redirects to the app's redirect address with a new access token in
// the fragment. Tokens are kept with the QQ identity they stand for, so the
// service's QQ login knows whose token it is.

#include "platform/foundation/Value.h"

#include <string>
#include <utility>
#include <vector>

namespace accountservice {

struct PageAnswer {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::string location; // a redirect's target
};

class QQAuthorizePage {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kPath = "/oauth2.0/authorize";
    // The state's member holding issued tokens and their open ids.
    static constexpr const char* kTokens = "qqTokens";

    static PageAnswer answer(const std::string& method, const Fields& query, const Fields& form,
        const std::string& appId, foundation::Value& state);
    // The open id a token stands for: the one the page issued it to, or one
    // made from the token itself for a token from elsewhere.
    static std::string openIdOfToken(const std::string& token, const foundation::Value& state);
};

} // namespace accountservice
