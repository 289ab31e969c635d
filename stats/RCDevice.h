// RCDevice answers what the statistics client and the activation ping read of
// the device: its name and model, the system version, the hardware address
// (always the platform's placeholder), the advertising and vendor identifiers,
// the battery, the carrier and the integrity probe. The default reads this machine; a test installs a device
// of its own with setCurrent, as it installs a keychain.
#pragma once

#include <memory>
#include <optional>
#include <string>

class RCDevice {
public:
    static constexpr const char* kNoAddress = "02:00:00:00:00:00";

    virtual ~RCDevice() = default;

    static RCDevice& current();
    // nullptr restores this machine.
    static void setCurrent(std::shared_ptr<RCDevice> device);

    // The user-visible name of the device.
    virtual std::string name();
    // The hardware model identifier (uname's machine field).
    virtual std::string machine();
    virtual std::string systemVersion();
    // The platform's placeholder kNoAddress, which counts as no address: the
    // machine's own hardware address identifies it across apps and users, so
    // it never leaves the machine.
    virtual std::optional<std::string> macAddress();
    // Nothing when the platform has no advertising identifier at all.
    virtual std::optional<std::string> advertisingIdentifier();
    virtual bool isAdvertisingTrackingEnabled();
    virtual std::optional<std::string> vendorIdentifier();
    // 0.0 to 1.0; -1.0 when the device has no battery it can read.
    virtual double batteryLevel();
    virtual std::optional<std::string> carrierName();
    // The integrity probe: true when the app runs with the machine's
    // administrator rights, the nearest thing here to a device opened up.
    virtual bool isJailbroken();
};
