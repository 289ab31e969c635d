// The update service's reply: read into a dictionary, then its version, its
// list of versions that must update and its download address worked on as
// the check does. Versions must order strictly: no version is newer than
// itself, and of two versions at most one is newer than the other.
#include "app/AppUpdate.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A member as the check reads it: a text as it is, anything else as its JSON.
std::string textOf(const foundation::Value& reply, const char* key)
{
    auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

void checkOrder(const std::string& a, const std::string& b)
{
    if (AppUpdateHandler::isVersionNewer(a, a))
        std::abort();
    if (AppUpdateHandler::isVersionNewer(a, b) && AppUpdateHandler::isVersionNewer(b, a))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-update-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        foundation::RunLoop::useManualClock();
        return true;
    }();
    (void)ready;
    AppUpdateError error;
    auto reply = AppUpdateHandler::parseData(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!reply) {
        if (error.description.empty())
            std::abort();
        return 0;
    }
    if (!reply->is_object())
        std::abort();
    auto& handler = AppUpdateHandler::instance();
    handler.reset();
    handler.remoteVersion = textOf(*reply, "version");
    handler.downloadUrl = textOf(*reply, "downurl");
    const std::string needUpdate = textOf(*reply, "need_update");
    (void)textOf(*reply, "updatetype");
    (void)textOf(*reply, "updatelog");
    (void)handler.shouldUpdate();
    (void)handler.shouldForceUpdate(needUpdate);
    checkOrder(handler.applicationVersion, handler.remoteVersion);
    checkOrder(handler.remoteVersion, needUpdate);
    return 0;
}
