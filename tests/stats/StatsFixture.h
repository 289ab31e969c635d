// StatsFixture runs the stand-in statistics service in-process for each test,
// points the client's service and ping addresses at it, installs a device with
// fixed answers, and turns the client's log on so a test can wait for the line
// that ends an exchange. At the end it detaches the client from the
// notifications and stops its timers, as a fresh process would have them.
#pragma once

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "stats/RCCommon.h"
#include "stats/RCContainer.h"
#include "stats/RCDevice.h"
#include "stats/RCSettings.h"
#include "stats/VOZivEruva.h"
#include "tests/support/TestHome.h"
#include "tools/statsservice/StatsService.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

namespace statstest {

// SetUp registers this key with the service and start() hands it to the client. Both sides need
// the same key, or the service cannot read the report.
inline constexpr const char* kAppKey = "0123456789abcdef0123456789abcdef";

// The answers are public fields, so a test can change them through StatsFixture::device before the
// client asks. An empty optional stands for a device that has no such value.
class FakeDevice : public RCDevice {
public:
    std::string deviceName = "Reader Test";
    std::optional<std::string> mac;
    std::optional<std::string> advertising;
    bool tracking = true;
    std::optional<std::string> vendor = std::string("0F3C1E52-7A4B-4C11-9D2E-5B6A7C8D9E0F");
    std::optional<std::string> carrier;

    std::string name() override { return deviceName; }
    std::string machine() override { return "x86_64"; }
    std::string systemVersion() override { return "6.1.0"; }
    std::optional<std::string> macAddress() override { return mac; }
    std::optional<std::string> advertisingIdentifier() override { return advertising; }
    bool isAdvertisingTrackingEnabled() override { return tracking; }
    std::optional<std::string> vendorIdentifier() override { return vendor; }
    double batteryLevel() override { return 0.5; }
    std::optional<std::string> carrierName() override { return carrier; }
    bool isJailbroken() override { return false; }
};

// Ties the life of the service, the fake device and the log sink to one test. A test calls
// start(), posts life-cycle notifications through the helpers, and waits on logged lines or
// received posts before checking anything.
class StatsFixture : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        service.setAppKeys({ kAppKey, RCSettings::kDefaultKeyDefault });
        // The address used below belongs to a running service, so this comes first. If it fails,
        // GoogleTest skips the test body but still runs TearDown.
        ASSERT_NE(service.start(), 0);
        for (const char* key : { RCSettings::kServiceBaseURL, RCSettings::kPingBaseURL })
            setenv(foundation::Settings::environmentName(key).c_str(), service.baseUrl().c_str(), 1);
        device = std::make_shared<FakeDevice>();
        RCDevice::setCurrent(device);
        net::Reachability::setOverride(true);
        // The waits count logged lines. With logging off, waitForLine and the outcome counts would
        // stay at 0 until the wait gave up.
        foundation::UserDefaults::standard().setBool(RCLog::kLogEnabledKey, true);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            // Held only inside this block. The steps below may log, and the sink takes the same
            // mutex, which is not recursive, so keeping the lock any longer could block the
            // teardown.
            std::lock_guard lock(m_linesMutex);
            for (const auto& line : m_lines)
                std::cerr << "  logged: " << line << "\n";
        }
        // The client is detached first, so no notification or timer begins new work during
        // teardown. Held replies are let go before the service stops, and the addresses are unset
        // only after the run loop has been drained.
        RCContainer::instance().unregisterFromNotifications();
        RCContainer::instance().invalidateTimers();
        service.releaseHeld();
        service.stop();
        foundation::RunLoop::drain();
        for (const char* key : { RCSettings::kServiceBaseURL, RCSettings::kPingBaseURL })
            unsetenv(foundation::Settings::environmentName(key).c_str());
        RCDevice::setCurrent(nullptr);
        net::Reachability::reset();
        TestHome::TearDown();
    }

    void start(bool integral = false, bool assistant = false)
    {
        // Mind the order: this helper takes integral before assistant, startWithAppkey takes
        // assistant before integral. start(false, true) is assistant mode.
        VOZivEruva::startWithAppkey(
            kAppKey, VOZivEruva::kProjectName, VOZivEruva::kChannel, assistant, integral);
    }
    static void post(const char* name) { foundation::NotificationCenter::defaultCenter().post(name); }
    void launch() { post(ui::Application::kDidFinishLaunchingNotification); }
    void foreground() { post(ui::Application::kWillEnterForegroundNotification); }
    void background() { post(ui::Application::kDidEnterBackgroundNotification); }

    // Spins the run loop (real time) until a client line starting with `prefix`
    // has been written `count` times in all.
    bool waitForLine(const std::string& prefix, int count = 1)
    {
        return testsupport::waitFor([&] { return linesStartingWith(prefix) >= count; });
    }
    // Counts from the beginning of the test, SetUp included. The rfind from position 0 matches
    // only at the start of a line, so a prefix found further in does not count.
    int linesStartingWith(const std::string& prefix)
    {
        std::lock_guard lock(m_linesMutex);
        int found = 0;
        for (const auto& line : m_lines)
            found += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return found;
    }
    int linesContaining(const std::string& text)
    {
        std::lock_guard lock(m_linesMutex);
        int found = 0;
        for (const auto& line : m_lines)
            found += line.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    // Sees a post once the service has recorded it, even while its answer is held.
    bool waitForPosts(std::size_t count)
    {
        return testsupport::waitFor([&] { return service.posts().size() >= count; });
    }
    // The report of the n-th data post (from 0).
    foundation::Value report(std::size_t index)
    {
        auto posts = service.posts();
        // An index past the last post gives a null value and no out-of-range access.
        return index < posts.size() ? posts[index].report : foundation::Value();
    }
    static bool exists(const char* fileName)
    {
        std::error_code error;
        // The error code overload makes a failed lookup count as absent and not throw.
        return std::filesystem::exists(RCCommon::pathForFileName(fileName), error);
    }

    statsservice::StatsService service;
    std::shared_ptr<FakeDevice> device;

private:
    std::mutex m_linesMutex;
    std::vector<std::string> m_lines;
    // Declared last so that it is destroyed first: the sink's lambda uses the mutex and the list
    // above, which must outlive it.
    foundation::Observation m_sink
        = foundation::Log::addSink([this](foundation::Log::Level, const std::string& text) {
              std::lock_guard lock(m_linesMutex);
              m_lines.push_back(text);
          });
};

} // namespace statstest
