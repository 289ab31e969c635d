// Device is the phone's own state the app reads: here the battery. A desktop
// has no battery reading, so the level stays -1 (unknown) until the host or a
// test sets it; observers of the level run on the thread that sets it.
#pragma once

#include "platform/foundation/Observable.h"

namespace ui {

class Device {
public:
    static Device& current();

    bool isBatteryMonitoringEnabled() const { return m_monitoring; }
    void setBatteryMonitoringEnabled(bool enabled) { m_monitoring = enabled; }
    // 0...1, or -1 when there is no reading.
    float batteryLevel() const { return m_batteryLevel.get(); }
    void setBatteryLevel(float level) { m_batteryLevel.set(level); }
    foundation::Observable<float>& batteryLevelObservable() { return m_batteryLevel; }
    // Back to no reading, monitoring off; for tests.
    void reset()
    {
        m_monitoring = false;
        m_batteryLevel.set(-1);
    }

private:
    bool m_monitoring = false;
    foundation::Observable<float> m_batteryLevel { -1.0f };
};

} // namespace ui
