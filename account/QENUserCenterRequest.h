// QENUserCenterRequest is the request frame that every QENUserCenterNetwork
// method shares: the address from the setting, the form sorted by field name,
// the "Cookie: I=" header, the shared cookie jar, and the one completion call.
#pragma once

#include "account/QENUserCenterNetwork.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpResponse.h"

#include <functional>
#include <string>

namespace QENUserCenterRequest {

using Text = QENUserCenterNetwork::Text;

// A missing text travels as the empty one.
inline std::string text(const Text& value) { return value.value_or(std::string()); }

// Sends one exchange; `cookie` null means no "Cookie" header, otherwise
// "I=" and the cookie. A request that cannot be made still completes once, on
// the main queue after this returns, with an error.
// A body of its own (contentType set) replaces the form.
struct Payload {
    net::FormFields form;
    std::string contentType;
    std::string bytes;
};
void sendRaw(const std::string& endpoint, const std::string& method, const std::string& target,
    Payload payload, const Text* cookie, std::function<void(net::HttpResponse)> completion);

// Completes with the error on the main queue, after the caller returns.
void completeLater(std::function<void(net::HttpResponse)> completion, net::HttpError error);

// The JSON frame: POST with the form, or GET without parameters.
void post(const std::string& path, net::FormFields fields, const Text* cookie,
    QENUserCenterNetwork::SucceedBlock succeed, QENUserCenterNetwork::FailedBlock failed);
void get(const std::string& path, const Text* cookie, QENUserCenterNetwork::SucceedBlock succeed,
    QENUserCenterNetwork::FailedBlock failed);

// PNG or JPEG by content; nullptr for anything else.
std::shared_ptr<ui::Image> decodeImage(const std::string& bytes);

// Names the endpoint and the error's domain and code only.
void logFailure(const std::string& endpoint, const net::HttpResponse& response);

} // namespace QENUserCenterRequest
