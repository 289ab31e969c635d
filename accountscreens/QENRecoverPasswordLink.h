// QENRecoverPasswordLink is where the login screens open password recovery
// ("忘记密码？"). The recovery screens install their first screen's maker;
// until they do, the link tells the user the page is not there yet.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

class QENBaseViewController;

class QENRecoverPasswordLink {
public:
    static constexpr const char* kNotBuiltMessage = "找回密码的页面尚未开放";
    // Makes the recovery's first screen with the delegate that hears resetPassword.
    using Maker = std::function<std::shared_ptr<ui::ViewController>(std::weak_ptr<QENUserCenterProtocol>)>;

    static void setMaker(Maker maker);
    // Pushes the recovery onto `from`'s stack, or shows the not-built message.
    static void open(QENBaseViewController& from, std::weak_ptr<QENUserCenterProtocol> delegate);
};
