// A push message as the system delivers it: read for its alert text, key and
// value, shown as a question over the current page, then routed to the page
// it names once the user agrees. The first byte picks the app's state (and
// whether the user is reading); the rest is the payload's JSON. Nothing leaves
// the machine: web pages get the fake engine and every request goes to a
// proxy address that refuses it.
#include "app/DUVOPushManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/WebView.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const char* proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
        ::setenv(proxy, "http://127.0.0.1:9", 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static host::HeadlessHost* host = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-push-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        foundation::RunLoop::useManualClock();
        ui::Screen::main().setSize({ 375, 667 });
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        return new host::HeadlessHost;
    }();
    if (size < 1)
        return 0;
    auto payload = foundation::Value::parse(
        std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), nullptr, false);
    if (payload.is_discarded())
        return 0;
    const auto state = static_cast<ApplicationState>(data[0] % 3);
    auto& manager = DUVOPushManager::sharedManager();
    manager.setIsReading(data[0] & 0x80);

    auto root = std::make_shared<ui::ViewController>();
    host->keyWindow()->setRootViewController(root);
    std::weak_ptr<ui::ViewController> weakRoot = root;
    manager.rootViewController = [weakRoot] { return weakRoot.lock(); };
    manager.selectTab = [](int) {};
    manager.recievedApplication(state, payload);
    foundation::RunLoop::advance(1);
    if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController())) {
        alert->chooseAction(DUVOPushManager::kOpenTitle);
        foundation::RunLoop::advance(1);
    }
    // Whatever it opened loads and settles, then goes with the root.
    foundation::RunLoop::advance(10);
    foundation::RunLoop::drain();
    host->keyWindow()->setRootViewController(nullptr);
    foundation::RunLoop::advance(1);
    return 0;
}
