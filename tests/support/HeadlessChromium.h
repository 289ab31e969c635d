// HeadlessChromium drives Debian's Chromium without a screen over the DevTools
// protocol on a pipe (--remote-debugging-pipe: commands on fd 3, replies and
// events on fd 4, each message ending in NUL). It is test equipment: it may
// reach only loopback addresses, and it stops with the object.
#pragma once

#include "platform/foundation/Value.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

class HeadlessChromium {
public:
    HeadlessChromium() = default;
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // The browser program, if installed.
    static std::optional<std::filesystem::path> executable();

    // Starts the browser with a fresh profile in `profile`; its messages go to `log`.
    bool launch(const std::filesystem::path& profile, const std::filesystem::path& log);

    // Sends a command (to a page when `sessionId` is set) and answers its
    // result, or nothing on an error reply or a dead browser.
    std::optional<foundation::Value> call(const std::string& method,
        foundation::Value params = foundation::Value::object(), const std::string& sessionId = "");
    // Reads messages until the event arrives.
    bool waitForEvent(const std::string& method, const std::string& sessionId = "");
    // Opens a new page and answers its session.
    std::optional<std::string> openPage();
    // Runs script in the page; a promise is awaited. Answers the value.
    std::optional<foundation::Value> evaluate(const std::string& sessionId, const std::string& expression);
    bool screenshot(const std::string& sessionId, const std::filesystem::path& path);

private:
    std::optional<foundation::Value> readMessage();

    pid_t m_pid = -1;
    int m_commands = -1; // the browser's fd 3
    int m_replies = -1; // the browser's fd 4
    int m_nextId = 1;
    std::string m_buffer;
};
