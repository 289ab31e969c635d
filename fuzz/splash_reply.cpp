// The splash advertisement: the book service's reply read into the model the
// next launch shows, saved and read back; or the saved file itself, damaged,
// read at launch and saved again. The first byte picks which (and the HTTP
// status and content type of a reply); the rest is the body or the file. A
// saved model must read back as it was, and its dates are checked against
// now as the launch checks them.
#include "app/DUVOScreenAd.h"
#include "bookdata/DUVOResponse.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/JsonReply.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

void roundTrip(const AdModel& model)
{
    auto& ad = DUVOScreenAd::sharedInstance();
    (void)DUVOScreenAd::isDateAvailableWithStart(model.online, model.offline);
    if (!ad.saveModel(model))
        std::abort();
    auto back = ad.readArchive(nullptr);
    if (!back || !(*back == model))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-splash-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        foundation::RunLoop::useManualClock();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    auto& ad = DUVOScreenAd::sharedInstance();
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        if (!foundation::PrivateFiles::makeFolders(ad.path().parent_path())
            || !foundation::AtomicFile::write(ad.path(), body))
            std::abort();
        if (auto model = ad.readArchive(nullptr))
            roundTrip(*model);
        return 0;
    }
    net::HttpResponse http;
    http.statusCode = data[0] & 2 ? 500 : 200;
    http.headers.emplace_back("Content-Type", data[0] & 4 ? "text/plain" : "text/html");
    http.body = body;
    const net::JsonReply reply = net::JsonReply::from(http);
    DUVOResponse response(reply.error ? foundation::Value() : reply.value);
    response.setError(reply.error);
    if (response.retCode() != 1)
        return 0;
    const foundation::Value* object = response.objectData();
    if (!object || !object->contains("data") || !(*object)["data"].is_object() || (*object)["data"].empty())
        return 0;
    if (auto modified = object->find("modified"); modified != object->end() && modified->is_string())
        ad.storeLastModified(modified->get<std::string>());
    roundTrip(response.adModel());
    return 0;
}
