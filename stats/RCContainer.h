// RCContainer is the statistics client's one lifecycle object. It follows the
// app's life-cycle notifications: every launch and return to the foreground
// runs the relaunch rule (a new session sends the session request and then one
// report of everything held), every entry into the background writes or
// extends a terminate record. It counts click events and runs the two points
// timers. Main thread only; the instance lives as long as the process.
#pragma once

#include "platform/foundation/Observation.h"
#include "stats/RCIntegralTimers.h"

#include <memory>
#include <string>
#include <vector>

class RCContainer {
public:
    static RCContainer& instance();

    void registerForNotifications();
    void unregisterFromNotifications();
    // Installs nothing: no crash handler saves a record before the process ends.
    void registerUncaughtExceptionHandler() { }

    void applicationDidBecomeActive() { enterLaunch(); }
    void applicationDidTerminateActive() { terminateActive(); }
    void applicationDidFinishLaunching() { enterLaunch(); }
    void applicationWillEnterForeground() { enterLaunch(); }
    void applicationDidEnterBackground() { terminateActive(); }

    // Foreground entry: the relaunch rule, then a report for a new session.
    void enterLaunch();
    // Background entry: the terminate record and the points timers' remainders.
    void terminateActive();
    // Counts one occurrence of the event id and logs (gated) whether it was saved.
    void event(const std::string& eventId);

    // The main report: session request, then the post of everything held.
    void requestNetWork();
    void sendDataRequest();

    // Points reports, after every confirmed main report.
    void startIntegral();
    void integralNetWorkHandle(bool isNew);
    void integralRequestNetWork(bool isNew);
    void integralSendDataRequest(bool isNew);

    std::shared_ptr<foundation::Timer> timerNew() const { return m_timers.timerNew; }
    std::shared_ptr<foundation::Timer> timerActivate() const { return m_timers.timerActivate; }
    // Stops both points timers (at shutdown, and between tests).
    void invalidateTimers() { m_timers.invalidateAll(); }

private:
    RCContainer();
    RCContainer(const RCContainer&) = delete;
    RCContainer& operator=(const RCContainer&) = delete;

    std::vector<foundation::Observation> m_observations;
    RCIntegralTimers m_timers;
};
