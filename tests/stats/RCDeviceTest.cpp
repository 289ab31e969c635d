// The hardware address the device reports is the placeholder, and asking
// for it logs nothing.
#include "stats/RCDevice.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(RCDeviceTest, thisMachineAnswersThePlaceholderNotItsHardwareAddress)
{
    RCDevice device;
    EXPECT_EQ(device.macAddress(), std::string(RCDevice::kNoAddress));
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
