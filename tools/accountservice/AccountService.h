#pragma once

// AccountService is the stand-in account service: an HTTP server on loopback
// that reads requests as the app's client frames them (a form sorted by name,
// the account named by the cookie "I") and answers in the envelope
// {"code", "msg", "data"}. It keeps accounts, cookies (issued, expiring,
// renewed), captcha images, codes, passwords, bindings and avatars, in a state
// file of its own under its data folder, so a restarted service goes on where
// the last one stopped. Codes are not sent anywhere: they go to an outbox file
// in the data folder that tests read through outbox(). Its log names
// endpoints only, never a cookie, password or code.

#include "platform/foundation/Value.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace accountservice {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One file part of a multipart request.
struct RecordedFile {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// What the service saw of one request.
struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string path;
    Fields headers;
    Fields form; // decoded, in the order sent
    std::string body; // empty for multipart requests, whose parts are in files
    std::vector<RecordedFile> files;

    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    std::string formValue(const std::string& name) const;
};

// One reply a test queues for a path, used once, instead of the service's own.
struct ScriptedReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // Holds the reply back until the service stops.
    bool stalled = false;
    // Headers sent as they are (Set-Cookie lines).
    std::vector<std::pair<std::string, std::string>> headers = {};
};

// One code the service "sent".
struct SentCode {
    std::string to; // phone number or e-mail address
    std::string purpose;
    std::string code;
};

class AccountService {
public:
    static constexpr const char* kStateFileName = "accountservice-state.json";
    static constexpr const char* kOutboxFileName = "outbox.log";
    static constexpr const char* kAvatarFolder = "avatars";
    // A cookie serves for a week and may be renewed for thirty days after it was issued.
    static constexpr double kCookieLifetime = 7 * 24 * 3600;
    static constexpr double kCookieRenewable = 30 * 24 * 3600;
    // Codes serve thirty minutes, as the code screen tells the user.
    static constexpr double kCodeLifetime = 30 * 60;

    explicit AccountService(std::filesystem::path dataFolder);
    ~AccountService();
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one); answers the port, or 0.
    int start(int port = 0);
    void stop();
    // Every route answers `status` with a redirect to the same path on
    // `origin` (test equipment for the clients' redirect rule); an empty
    // origin ends it. redirectedCount() counts the requests so answered.
    void redirectEveryRoute(std::string origin, int status);
    std::size_t redirectedCount() const;
    int port() const;
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

    // The QQ application id the service knows (default: the app's).
    void setQQAppId(std::string appId);
    // Every code and password-login request wants a captcha.
    void setCaptchaAlwaysRequired(bool required);
    // Moves the service's own clock on (cookie and code expiry).
    void advanceClock(double seconds);

    void queueReply(const std::string& path, ScriptedReply reply);
    // While held, requests to `path` are served (the state changes as they
    // say) but their replies wait until the hold ends or the service stops.
    void holdReplies(const std::string& path, bool hold);
    // Lets the oldest reply waiting under the hold of `path` go, the hold
    // staying for the rest; false when none waits.
    bool releaseOldestHeld(const std::string& path);
    // How many replies wait under a hold now.
    std::size_t heldReplies() const;
    std::vector<RecordedRequest> requests() const;
    void clearRequests();

    std::vector<SentCode> outbox() const;
    // The last code sent to an address, empty when none.
    std::string lastCodeTo(const std::string& to) const;
    // The text of the last captcha image drawn.
    std::string lastCaptcha() const;
    // The stored avatar file of the account with this id.
    std::filesystem::path avatarPath(std::int64_t accountId) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace accountservice
