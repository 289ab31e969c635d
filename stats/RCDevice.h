// RCDevice answers what the statistics client and the activation ping read of
// the device: its name and model, the system version, the MAC address of a
// network interface, the advertising and vendor identifiers, the battery, the carrier and
// the integrity probe. The default reads this machine; a test installs a device
// of its own with setCurrent, as it installs a keychain.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RCDevice {
public:
    static constexpr const char* kMACInterface = "en0";

    virtual ~RCDevice() = default;

    static RCDevice& current();
    // nullptr restores this machine.
    static void setCurrent(std::shared_ptr<RCDevice> device);

    // The user-visible name of the device.
    virtual std::string name();
    // The hardware model identifier (uname's machine field).
    virtual std::string machine();
    virtual std::string systemVersion();
    // "%02X:%02X:%02X:%02X:%02X:%02X" of "en0" where it exists, else of the
    // first other interface by name with a hardware address; nothing, and no
    // console line, when the machine has none (a desktop names its interfaces
    // as it likes, and a container may have only loopback).
    virtual std::optional<std::string> macAddress();

    struct LinkAddress {
        std::string interfaceName;
        bool loopback = false;
        std::vector<unsigned char> address;
    };
    // The choice macAddress() makes among the machine's link addresses.
    static std::optional<std::string> pickMacAddress(const std::vector<LinkAddress>& links);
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
