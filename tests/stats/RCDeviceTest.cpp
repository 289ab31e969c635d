// Which interface's hardware address the device reports, and that asking
// logs nothing on a machine where the phone's interface name does not exist.
#include "stats/RCDevice.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

namespace {

using Link = RCDevice::LinkAddress;

const std::vector<unsigned char> kWired { 0x52, 0x54, 0x00, 0x12, 0x34, 0x56 };
const std::vector<unsigned char> kWireless { 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5 };
const std::vector<unsigned char> kZero(6, 0);

TEST(RCDeviceTest, macAddressComesFromAnInterfaceThatExists)
{
    struct Case {
        const char* name;
        std::vector<Link> links;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases {
        { "no interfaces", {}, std::nullopt },
        { "loopback only", { { "lo", true, kZero } }, std::nullopt },
        { "loopback with an address is still loopback", { { "lo", true, kWired } }, std::nullopt },
        { "a zero address is no address", { { "dummy0", false, kZero } }, std::nullopt },
        { "a short address is skipped", { { "ib0", false, { 1, 2, 3 } } }, std::nullopt },
        { "the first by name", { { "wlp2s0", false, kWireless }, { "enp1s0", false, kWired } },
            "52:54:00:12:34:56" },
        { "en0 wins where it exists", { { "eth0", false, kWired }, { "en0", false, kWireless } },
            "A0:B1:C2:D3:E4:F5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RCDevice::pickMacAddress(c.links), c.expected) << c.name;
}

TEST(RCDeviceTest, askingForTheMacAddressLogsNothing)
{
    std::vector<std::string> lines;
    {
        auto sink = foundation::Log::addSink(
            [&](foundation::Log::Level, const std::string& line) { lines.push_back(line); });
        RCDevice device;
        (void)device.macAddress();
    }
    EXPECT_TRUE(lines.empty()) << lines.front();
}

} // namespace
