/*
 * Registers factories that build the password and phone binding screens on demand. Each factory
 * takes the delegate as a weak pointer, hands it to a new screen and returns that screen as a
 * plain view controller, leaving it to the caller to show it. Nothing is built while connecting.
 */
#include "accountscreens/QENAccountEntries.h"

#include "account/DUVOApplication.h"
#include "account/User.h"
#include "account/session/AccountScreenLinks.h"
#include "accountscreens/QENBondViewController.h"
#include "accountscreens/QENBondedViewController.h"
#include "accountscreens/QENEditPasswordViewController.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "accountscreens/QENRecoverPasswordLink.h"

namespace {

std::shared_ptr<ui::ViewController> bindPhone(std::weak_ptr<QENUserCenterProtocol> delegate)
{
    auto screen = std::make_shared<QENBondViewController>();
    screen->setBondKind(0);
    screen->setDelegate(std::move(delegate));
    return screen;
}

} // namespace

void QENAccountEntries::connect()
{
    QENRecoverPasswordLink::setMaker([](std::weak_ptr<QENUserCenterProtocol> delegate) {
        auto screen = std::make_shared<QENRecoverPasswordHomeViewController>();
        screen->setDelegate(std::move(delegate));
        return std::static_pointer_cast<ui::ViewController>(screen);
    });
    auto& links = AccountScreenLinks::shared();
    links.passwordChange = [](std::weak_ptr<QENUserCenterProtocol> delegate) {
        auto screen = std::make_shared<QENEditPasswordViewController>();
        screen->setDelegate(std::move(delegate));
        return std::static_pointer_cast<ui::ViewController>(screen);
    };
    links.bindPhone = bindPhone;
    // The choice is made each time the link is used, so it follows the user of that moment: no
    // user or no phone gives the binding form, a stored phone gives the bound-phone screen.
    links.phoneBinding
        = [](std::weak_ptr<QENUserCenterProtocol> delegate) -> std::shared_ptr<ui::ViewController> {
        auto user = DUVOApplication::sharedApplication().user();
        // An absent phone counts the same as an empty one.
        if (!user || user->phone.value_or("").empty())
            return bindPhone(std::move(delegate));
        auto screen = std::make_shared<QENBondedViewController>();
        screen->setBondKind(0);
        screen->setDelegate(std::move(delegate));
        return screen;
    };
}
