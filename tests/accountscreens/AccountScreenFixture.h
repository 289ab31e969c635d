// AccountScreenFixture shows one account-module screen in a navigation stack
// on the headless host, against the stand-in account service over loopback,
// with a delegate that records what the screens report. It also makes
// accounts on the service the way a user would (code, then registration).
// Every test leaves the module's process-wide state as it found it.
#pragma once

#include "account/DUVOApplication.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserCenterProtocol.h"
#include "account/QENUserInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Driving.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "tests/accountscreens/AccountModuleState.h"
#include "tests/support/AccountServiceFixture.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// The numbers the tests use: one registered in a test, one never registered.
inline constexpr const char* kPhone = "13800138000";
inline constexpr const char* kNewPhone = "13700137000";

class RecordingDelegate : public QENUserCenterProtocol {
public:
    std::vector<foundation::Value> logins;
    std::vector<std::pair<std::string, std::string>> registrations;
    std::vector<std::string> resets;

    void loginFinished(const foundation::Value& reply) override { logins.push_back(reply); }
    bool respondsToLoginFinished() const override { return true; }
    void registerSucceedWithUserName(const std::string& userName, const std::string& password) override
    {
        registrations.emplace_back(userName, password);
    }
    bool respondsToRegisterSucceed() const override { return true; }
    void resetPassword(const std::string& password) override { resets.push_back(password); }
    bool respondsToResetPassword() const override { return true; }
};

class AccountScreenFixture : public testsupport::AccountServiceFixture {
protected:
    void SetUp() override
    {
        AccountServiceFixture::SetUp();
        DUVOApplication::sharedApplication(); // the app's configuration of the module
        m_moduleState.emplace();
        ui::Application::shared().reset();
        ui::Screen::main().setSize({ 375, 667 });
        ui::Screen::main().setScale(2);
        // The module's account record lives for the process: each test starts logged out.
        auto& info = QENUserInfo::sharedInstance();
        info.email = info.phone = info.username = info.cookie = info.passid = info.lastLoginAccount
            = std::nullopt;
        info.emailStatus = 0;
        window = host.keyWindow();
        delegate = std::make_shared<RecordingDelegate>();
    }
    void TearDown() override
    {
        // Animations run on this test's clock, which goes with it.
        EXPECT_TRUE(host::settle(host));
        navigation.reset();
        window.reset();
        ui::Application::shared().reset();
        AccountServiceFixture::TearDown();
        if (m_moduleState)
            m_moduleState->restore();
    }

    // `screen` as the root of the window's navigation stack, with the delegate.
    template <class Screen> std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen)
    {
        if constexpr (requires { screen->setDelegate(delegate); })
            screen->setDelegate(delegate);
        navigation = ui::NavigationController::make(screen);
        window->setRootViewController(navigation);
        host.advance(0.5);
        return screen;
    }
    void type(ui::TextField& field, const std::string& text)
    {
        host.tap(field);
        field.becomeFirstResponder();
        host.typeText(text);
    }
    void retype(ui::TextField& field, const std::string& text)
    {
        field.setText("");
        type(field, text);
    }
    // Text put in whole, as a paste does: the pads' key filter does not apply.
    static void paste(ui::TextField& field, const std::string& text)
    {
        field.setText(text);
        field.sendActionsForControlEvents(ui::ControlEventEditingChanged);
    }
    // The texts of the messages on a screen's view, oldest first.
    static std::vector<std::string> messages(ui::ViewController& screen)
    {
        std::vector<std::string> texts;
        for (const auto& hud : ui::ProgressHUD::allOn(*screen.view()))
            texts.push_back(hud->labelText());
        return texts;
    }
    static std::string lastMessage(ui::ViewController& screen)
    {
        auto texts = messages(screen);
        return texts.empty() ? std::string() : texts.back();
    }
    std::size_t requestsTo(const std::string& path)
    {
        std::size_t count = 0;
        for (const auto& request : accountService().requests())
            count += request.path == path;
        return count;
    }
    bool waitForRequests(const std::string& path, std::size_t count)
    {
        return waitFor([&] { return requestsTo(path) >= count; });
    }
    // Runs the run loop until the replies of everything sent have been handled.
    void settleReplies() { host.advance(0.01), foundation::RunLoop::drain(); }

    // A phone account with a password, made through the service's own registration.
    void makeAccount(const std::string& phone, const std::string& password)
    {
        const std::string project = "readerkavoios";
        bool sent = false;
        QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
            project, "", phone, [&](const foundation::Value&) { sent = true; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return sent; }));
        bool made = false;
        QENUserCenterNetwork::registerWithProjectId(
            project, phone, password, accountService().lastCodeTo(phone),
            [&](const foundation::Value& reply) { made = reply.value("code", 0) == 200; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return made; }));
        accountService().clearRequests();
    }

    void screenshot(const std::string& name)
    {
        host.advance(0.4);
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / name));
        keepForReview(home() / name);
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<RecordingDelegate> delegate;

private:
    std::optional<AccountModuleState> m_moduleState;
};
