// RCNetWork is the statistics client's transport: a GET or a form POST of a
// request model on the client's own HTTP session (its cookies kept between
// requests, as the platform's shared session keeps them), given up after 20
// seconds without a byte either way, with the reply parsed as JSON or kept as
// text. The HTTP status is not examined. Completions arrive on the main thread.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/net/HttpResponse.h"
#include "stats/RCResponseModels.h"

#include <functional>
#include <map>
#include <string>

class RCSuperRequestModel;

class RCNetWork {
public:
    static constexpr double kTimeoutSeconds = 20;

    using Success
        = std::function<void(const RCSuperResponseModel::ResponseObject&, const net::HttpResponse&)>;
    using Fail = std::function<void(const net::HttpError&)>;

    static void NetWorkWithGetRequestModel(const RCSuperRequestModel& model, Success success, Fail fail);
    static void NetWorkWithPostRequestModel(const RCSuperRequestModel& model, Success success, Fail fail);

    // The form body: fields in ascending order of name, "name=value" joined by
    // "&", escaped in UTF-8 beyond what a URL never holds.
    static std::string formBody(const foundation::Value& fields);
    // Cookie values set by the reply's header fields; the last of a name wins.
    static std::map<std::string, std::string> cookies(const net::HttpResponse& response);
};
