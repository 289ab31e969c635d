// Start-up tests: a fresh home, the manual clock, the stand-in book service
// over HTTP, the phone screen, and the app's singletons back to their first
// state before and after each test.
#pragma once

#include "account/DUVOApplication.h"
#include "account/session/AccountSession.h"
#include "app/AppDelegate.h"
#include "app/AppUpdate.h"
#include "app/DUVOPushManager.h"
#include "app/DUVOScreenAd.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/PushClient.h"
#include "platform/services/RatingPrompt.h"
#include "platform/services/ServiceCalls.h"
#include "platform/services/ShareClient.h"
#include "platform/services/ShareService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "tests/support/BookServiceFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

class AppFixture : public BookServiceFixture {
protected:
    void SetUp() override
    {
        BookServiceFixture::SetUp();
        resetApp();
        ui::Screen::main().setSize({ 375, 667 });
        ui::Screen::main().setScale(2);
    }
    void TearDown() override
    {
        resetApp();
        BookServiceFixture::TearDown();
    }
    static void resetApp()
    {
        AppDelegate::resetShared();
        services::ShareService::shared().reset();
        DUVOScreenAd::sharedInstance().reset();
        AppUpdateHandler::instance().reset();
        DUVOPushManager::sharedManager().setIsReading(false);
        DUVOPushManager::sharedManager().rootViewController = nullptr;
        DUVOPushManager::sharedManager().selectTab = nullptr;
        services::ServiceCalls::reset();
        services::PushClient::shared().reset();
        services::CrashReporter::reset();
        services::ShareClient::reset();
        services::RatingPrompt::reset();
        ui::Application::shared().reset();
        AccountSession::install({});
        DUVOApplication::sharedApplication().setUser(nullptr);
    }

    // Launches the app as the program does and lets the root appear.
    std::shared_ptr<AppDelegate> launch()
    {
        AppDelegate::initialize();
        auto delegate = AppDelegate::shared();
        delegate->didFinishLaunchingWithOptions(foundation::Value());
        waitForRoot(*delegate);
        settle();
        return delegate;
    }
    // The session's restore puts the root in the window once the book service answered.
    bool waitForRoot(AppDelegate& delegate)
    {
        return waitFor(
            [&] { return delegate.window()->rootViewController() == delegate.rootNavigationController(); });
    }
    // Runs queued work and finishes animations.
    void settle(double seconds = 1.5)
    {
        foundation::RunLoop::drain();
        for (int i = 0; i < int(seconds * 10); ++i)
            advance(0.1);
        ui::Application::shared().layoutIfNeeded();
    }
    // Waits (real time) for a request of the route to reach the service.
    bool waitForRequest(const std::string& c, const std::string& a, std::size_t count = 1)
    {
        return waitFor([&] { return requestsTo(c, a).size() >= count; });
    }
    std::vector<bookservice::RecordedRequest> requestsTo(const std::string& c, const std::string& a)
    {
        std::vector<bookservice::RecordedRequest> out;
        for (const auto& r : service().requests())
            if (r.c == c && r.a == a)
                out.push_back(r);
        return out;
    }
    // The last page of that kind on show in the key window: presented pages first, then children, deepest
    // last.
    template <class Page> static std::shared_ptr<Page> find(const std::shared_ptr<ui::ViewController>& page)
    {
        if (!page)
            return nullptr;
        if (auto found = find<Page>(page->presentedViewController()))
            return found;
        auto children = page->childViewControllers();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (auto found = find<Page>(*child))
                return found;
        return std::dynamic_pointer_cast<Page>(page);
    }
    template <class Page> std::shared_ptr<Page> top()
    {
        auto window = ui::Application::shared().keyWindow();
        return find<Page>(window ? window->rootViewController() : nullptr);
    }
    host::HeadlessHost host;
};

inline bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace testsupport
