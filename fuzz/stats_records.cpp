// A statistics record file, damaged or edited, read back and worked on by the
// client: counts added, moved into a report and taken off again, session
// records extended, the report's parts built. The first byte picks the file
// and whether the rest is the file's bytes or JSON that the harness seals as
// the client does (so the records themselves get explored); eight more bytes
// give the stored launch time.
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stats/RCCommon.h"
#include "stats/RCDES.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCKeyedArchive.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

using foundation::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path home = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-stats-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        foundation::RunLoop::useManualClock();
        return dir;
    }();
    if (size < 9)
        return 0;
    static const char* const files[] = { RCCommon::kLaunchFileName, RCCommon::kTerminateFileName,
        RCCommon::kActionNewFileName, RCCommon::kActionOldFileName, RCCommon::kIntegralNewFileName,
        RCCommon::kIntegralActivateFileName };
    const char* file = files[(data[0] & 0x7f) % std::size(files)];
    double launch = 0;
    std::memcpy(&launch, data + 1, sizeof launch);
    std::string content(reinterpret_cast<const char*>(data) + 9, size - 9);
    if (data[0] & 0x80) {
        auto sealed = RCDES::encryptString(content);
        if (!sealed)
            return 0;
        content = RCKeyedArchive::encode(*sealed);
    }
    std::filesystem::remove_all(foundation::AppHome::documents());
    std::filesystem::create_directories(foundation::AppHome::documents());
    {
        std::ofstream out(RCCommon::pathForFileName(file), std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    foundation::UserDefaults::standard().setDate(
        RCDefaultsKeys::kCurrentLaunchTime, foundation::Date::fromTimeIntervalSince1970(launch));

    Value report = Value::object();
    RCCommon::addBody(report);
    Value points = Value::object();
    RCCommon::integralAddBody(points, true);
    RCCommon::integralAddBody(points, false);
    RCCommon::underOneMinute();
    RCCommon::writeTerminateTimeToPlistForUnderOneMinute();
    RCCommon::writeTerminateTimeToPlistForMoreOneMinute();
    RCCommon::writeActionToPlistForEventId("a");
    auto actions = RCCommon::getAction();
    RCCommon::addAction(report);
    RCCommon::removeActionOldFiles(actions.value_or(Value::array()));
    const Value& body = report["body"];
    RCCommon::removeLaunchAndTerminateFiles(
        body.value("launch", Value::array()), body.value("terminate", Value::array()));
    (void)report.dump(-1, ' ', false, Value::error_handler_t::replace);
    return 0;
}
