#pragma once

// Transfer is the network thread's record of one exchange: the request, the
// curl handle and the reply being collected. Only the network thread touches
// the handle and the reply; other threads may only read the request and the
// finished flag. The completion runs exactly once, on the main queue.

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <optional>

namespace net {

class CookieJar;

struct Transfer {
    HttpRequest request;
    std::shared_ptr<CookieJar> cookieJar;
    std::function<void(HttpResponse)> completion;
    // Called on the network thread just before the completion is posted, so a
    // finished transfer leaves its client's running list first.
    std::function<void(Transfer*)> onFinished;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    std::FILE* file = nullptr;
    std::filesystem::path temporaryPath;
    std::atomic<bool> finished { false };
    // Bytes received (headers and body) and sent so far; written by the
    // network thread, read by the idle watch on the main thread.
    std::atomic<std::uint64_t> bytesReceived { 0 };
    std::atomic<std::uint64_t> bytesSent { 0 };
    // Body bytes so far, and whether the body passed the request's limit.
    std::uint64_t bodyBytes = 0;
    bool bodyTooLarge = false;
    // Whether the reply now arriving names a Location (with a 3xx status, its
    // body is a redirect's).
    bool replyHasLocation = false;
    // Redirects followed so far, when the exchange began (for its whole-exchange
    // limit), and why the network thread ended it when curl did not.
    int redirects = 0;
    std::chrono::steady_clock::time_point startedAt;
    std::optional<HttpError> failure;
    // Whether the connection of the current hop was made (TLS included).
    bool connected = false;

    std::uint64_t bytesMoved() const { return bytesReceived.load() + bytesSent.load(); }
};

} // namespace net
