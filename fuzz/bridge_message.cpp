// A message a store page sends through the bridge, handed to a book page as
// the engine hands it on: the bridge reads its envelope and the page's
// handlers read their fields (ids, paths, links, share data, toasts). Nothing
// leaves the machine: every request goes to a proxy address that refuses it.
#include "account/DUVOApplication.h"
#include "account/User.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/StorePages.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr const char* kPage = "http://127.0.0.1:8360/app/index.php/c/detail/id/1";

struct Screen {
    host::HeadlessHost host;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<DUVOBookDetailVCtrl> page;

    // A fresh page once a message took the last one elsewhere.
    void showPage()
    {
        page = std::make_shared<DUVOBookDetailVCtrl>();
        page->setLink(kPage);
        navigation = DUVOBaseNavCtrl::make(page);
        host.keyWindow()->setRootViewController(navigation);
        ui::Application::shared().layoutIfNeeded();
        foundation::RunLoop::drain();
    }
    bool pageStillShown() const
    {
        return navigation->topViewController() == page && !navigation->presentedViewController()
            && !page->presentedViewController();
    }
};

} // namespace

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
    static Screen* screen = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-bridge-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        foundation::RunLoop::useManualClock();
        ui::Screen::main().setSize({ 375, 667 });
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        auto user = std::make_shared<User>();
        user->passid = 7;
        user->is_auto_register = 0;
        DUVOApplication::sharedApplication().setUser(user);
        auto* made = new Screen;
        made->showPage();
        return made;
    }();
    if (!screen->pageStillShown())
        screen->showPage();
    auto& engine = static_cast<web::FakeWebEngine&>(screen->page->bookWebView()->engine());
    auto answers = std::make_shared<int>(0);
    engine.postMessage(web::JavascriptBridge::kChannel,
        std::string(reinterpret_cast<const char*>(data), size),
        [answers](std::optional<std::string>) { ++*answers; });
    foundation::RunLoop::drain();
    // Let indicators, toasts and animations run out.
    foundation::RunLoop::advance(10);
    foundation::RunLoop::drain();
    if (*answers > 1)
        __builtin_trap(); // a message is answered at most once
    return 0;
}
