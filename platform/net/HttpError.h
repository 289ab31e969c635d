#pragma once

// HttpError describes why a request produced no usable reply. Codes follow the
// numbering callers already test for (-999 cancelled, -1001 timed out), so a
// caller can tell a time-out from a refused connection without parsing text.

#include <string>

namespace net {

inline constexpr const char* kHttpErrorDomain = "net.http";

enum HttpErrorCode : int {
    kErrorCancelled = -999,
    kErrorBadUrl = -1000,
    kErrorTimedOut = -1001,
    kErrorUnsupportedUrl = -1002,
    kErrorCannotFindHost = -1003,
    kErrorCannotConnectToHost = -1004,
    kErrorNetworkConnectionLost = -1005,
    kErrorTooManyRedirects = -1007,
    // A redirect to another scheme, host or port: the exchange ends there.
    kErrorRedirectToAnotherOrigin = -1010,
    kErrorBadServerResponse = -1011,
    kErrorDataLengthExceedsMaximum = -1103,
    kErrorCannotDecodeContentData = -1016,
    kErrorSecureConnectionFailed = -1200,
    kErrorCannotCreateFile = -3000,
    kErrorCannotMoveFile = -3005,
    kErrorUnknown = -1,
};

struct HttpError {
    std::string domain = kHttpErrorDomain;
    int code = kErrorUnknown;
    std::string description;
};

} // namespace net
