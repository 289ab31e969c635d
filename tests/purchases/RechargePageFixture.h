// RechargePageFixture: the recharge page on the root stack of a key window of
// the headless host, over the shop stand-in with the app's payment observer
// and payment dialog installed; the page's web view is the fake engine, so a
// test sends the page's bridge messages itself.
#pragma once

#include "platform/host/Driving.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/PurchaseEntries.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/purchases/RechargeFixture.h"
#include "tests/support/ShownMessages.h"

#include <algorithm>
#include <string>

class RechargePageFixture : public RechargeFixture {
protected:
    void SetUp() override
    {
        RechargeFixture::SetUp();
        testsupport::usePhoneScreen();
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        window = host.keyWindow();
        PurchaseEntries::install();
        page = std::make_shared<MineRechargeVCtrl>();
        window->setRootViewController(DUVOBaseNavCtrl::make(page));
        settle();
    }
    void TearDown() override
    {
        services::PaymentQueue::defaultQueue().setConfirmer(nullptr);
        page.reset();
        window.reset();
        ui::Application::shared().reset();
        web::WebView::setEngineFactory(nullptr);
        RechargeFixture::TearDown();
    }
    void settle(double seconds = 0.5)
    {
        window->layoutIfNeeded();
        host.advance(seconds);
        foundation::RunLoop::drain();
        window->layoutIfNeeded();
    }
    // The page's web page sends a bridge message.
    void send(const std::string& handler, const foundation::Value& data)
    {
        auto& engine = static_cast<web::FakeWebEngine&>(page->bookWebView()->engine());
        foundation::Value message { { "handler", handler }, { "data", data } };
        engine.postMessage(
            web::JavascriptBridge::kChannel, message.dump(), [](std::optional<std::string>) {});
        settle();
    }
    void tapRecharge(const std::string& code = kCoins6) { send("recharge", { { "code", code } }); }
    bool said(const std::string& text) const
    {
        return std::find(shown.texts().begin(), shown.texts().end(), text) != shown.texts().end();
    }
    // The loading indicator (a toast may be up beside it).
    static bool indicatorShown()
    {
        auto shown = APNotificationCenter::visibleIndicators();
        return std::find(shown.begin(), shown.end(), APNotificationCenter::kLoadingText) != shown.end();
    }
    std::string topAlertMessage()
    {
        auto alert = host::topAlert(host);
        return alert ? alert->message() : std::string();
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MineRechargeVCtrl> page;
    testsupport::ShownMessages shown;
};
