/*
 * Starts Chromium with a pipe in each direction and talks to it in JSON messages, one at a time on
 * the caller's thread. launch comes first; openPage then gives the session that evaluate and
 * screenshot need. They all go through call, which writes a command with a fresh id and reads
 * until the reply with that id comes. call and waitForEvent take messages from the same
 * readMessage and drop those they do not look for, so an event that arrives during a call is gone
 * for a later waitForEvent.
 */
#include "tests/support/HeadlessChromium.h"

#include "platform/foundation/Crypto.h"
#include "tests/support/Guards.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

using foundation::Value;

HeadlessChromium::~HeadlessChromium()
{
    // Still -1 when launch never forked, and -1 after a failed fork too.
    if (m_pid > 0) {
        call("Browser.close");
        // A browser that does not close in time is killed.
        for (const auto end = testsupport::guardDeadline(5); std::chrono::steady_clock::now() < end;) {
            // WNOHANG makes this a check every 50 ms that also reaps the browser. Setting m_pid to
            // -1 then keeps the kill below from signalling a pid the system may have given to
            // another process.
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Closed last, since Browser.close above still needs both pipes.
    if (m_commands >= 0)
        ::close(m_commands);
    if (m_replies >= 0)
        ::close(m_replies);
}

std::optional<std::filesystem::path> HeadlessChromium::executable()
{
    // The first path that may be executed wins, so the order is the preference.
    for (const char* candidate : { "/usr/lib/chromium/chromium", "/usr/bin/chromium" }) {
        if (::access(candidate, X_OK) == 0)
            return std::filesystem::path(candidate);
    }
    return std::nullopt;
}

bool HeadlessChromium::launch(const std::filesystem::path& profile, const std::filesystem::path& log)
{
    auto program = executable();
    if (!program)
        return false;
    std::vector<std::string> arguments = {
        program->string(),
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile.string(),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-extensions",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-default-apps",
        "--no-proxy-server",
        // Nothing but loopback resolves.
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
        "--window-size=900,900",
        "about:blank",
    };
    // These pointers lead into the strings of `arguments`, which must stay unchanged until execv;
    // the null pointer ends the list.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int toBrowser[2], fromBrowser[2];
    // Close-on-exec keeps the original ends, and the log's descriptor, out of the browser. The
    // copies dup2 makes on 3 and 4 do not inherit the flag, so those stay open across execv.
    if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0)
        return false;
    int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = ::fork();
    if (m_pid == 0) {
        // Move the ends out of the way of 3 and 4 before placing them there.
        int in = ::fcntl(toBrowser[0], F_DUPFD, 10);
        int out = ::fcntl(fromBrowser[1], F_DUPFD, 10);
        ::dup2(in, 3);
        ::dup2(out, 4);
        // Without a log file the browser writes to the test's own output.
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toBrowser[0]);
    ::close(fromBrowser[1]);
    if (logFd >= 0)
        ::close(logFd);
    // The parent has closed the browser's ends by now, so a browser that exits shows as end of
    // file in readMessage instead of a wait for the whole guard.
    m_commands = toBrowser[1];
    m_replies = fromBrowser[0];
    // True tells only that the fork worked; a program that cannot be executed ends the child with
    // 127.
    return m_pid > 0;
}

std::optional<Value> HeadlessChromium::readMessage()
{
    // The guard only keeps a broken browser from hanging the test run.
    const auto end = testsupport::guardDeadline();
    while (true) {
        // A read may bring half a message or several. With {"id":1}, NUL, {"me in the buffer, the
        // first is answered and {"me stays for the next call.
        auto nul = m_buffer.find('\0');
        if (nul != std::string::npos) {
            std::string text = m_buffer.substr(0, nul);
            m_buffer.erase(0, nul + 1);
            // The last argument turns parse exceptions off: bad JSON comes back as a discarded
            // value.
            auto message = Value::parse(text, nullptr, false);
            if (message.is_discarded())
                return std::nullopt;
            return message;
        }
        // Counted from one fixed end, so a message that arrives in many pieces does not extend the
        // wait.
        auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd entry { m_replies, POLLIN, 0 };
        // Zero is a timeout, a negative answer an error; both end the wait.
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char chunk[65536];
        ssize_t got = ::read(m_replies, chunk, sizeof chunk);
        if (got <= 0)
            return std::nullopt;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<Value> HeadlessChromium::call(
    const std::string& method, Value params, const std::string& sessionId)
{
    if (m_commands < 0)
        return std::nullopt;
    int id = m_nextId++;
    Value command = { { "id", id }, { "method", method }, { "params", std::move(params) } };
    if (!sessionId.empty())
        command["sessionId"] = sessionId;
    std::string text = command.dump();
    text.push_back('\0');
    // A pipe may take only part of a long command, so the rest is offered again until nothing is
    // left.
    for (std::string_view rest = text; !rest.empty();) {
        ssize_t written = ::write(m_commands, rest.data(), rest.size());
        if (written <= 0)
            return std::nullopt;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // Each message read starts a new guard, so it bounds the silence between messages, not the
    // whole call.
    while (auto message = readMessage()) {
        if (!message->contains("id") || (*message)["id"] != id)
            continue; // an event, or another reply
        if (message->contains("error"))
            return std::nullopt;
        return (*message)["result"];
    }
    return std::nullopt;
}

bool HeadlessChromium::waitForEvent(const std::string& method, const std::string& sessionId)
{
    // An empty sessionId matches only events that carry none, those of the browser itself.
    while (auto message = readMessage()) {
        if (message->value("method", "") == method && message->value("sessionId", "") == sessionId)
            return true;
    }
    return false;
}

std::optional<std::string> HeadlessChromium::openPage()
{
    auto target = call("Target.createTarget", { { "url", "about:blank" } });
    if (!target)
        return std::nullopt;
    // With flatten, the page shares this pipe and its messages are told apart by a sessionId
    // beside the id, where call puts it.
    auto attached
        = call("Target.attachToTarget", { { "targetId", (*target)["targetId"] }, { "flatten", true } });
    if (!attached)
        return std::nullopt;
    return (*attached)["sessionId"].get<std::string>();
}

std::optional<Value> HeadlessChromium::evaluate(const std::string& sessionId, const std::string& expression)
{
    // returnByValue asks for the value itself as JSON instead of a handle to an object in the
    // page.
    auto result = call("Runtime.evaluate",
        { { "expression", expression }, { "returnByValue", true }, { "awaitPromise", true } }, sessionId);
    if (!result || result->contains("exceptionDetails"))
        return std::nullopt;
    // Script that yields undefined has no "value" member and answers a null Value; nothing at all
    // means the script threw or the call failed.
    return (*result)["result"].value("value", Value());
}

bool HeadlessChromium::screenshot(const std::string& sessionId, const std::filesystem::path& path)
{
    auto shot = call("Page.captureScreenshot", { { "format", "png" } }, sessionId);
    if (!shot)
        return false;
    // The picture comes as base64 text, as JSON cannot carry raw bytes.
    auto bytes = foundation::Crypto::base64Decode((*shot)["data"].get<std::string>());
    if (!bytes)
        return false;
    std::ofstream(path, std::ios::binary).write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    return true;
}
