/*
 * Registers the functions that build the login and agreement pages for the session and the page
 * links. Connecting creates no page: each function makes a new one when it is called, so connect()
 * has to run before anything asks for a page.
 */
#include "app/AccountPages.h"

#include "account/session/AccountPageLinks.h"
#include "account/session/AccountSession.h"
#include "account/session/LoginModuleAction.h"
#include "accountscreens/DUVOLoginVCtrl.h"
#include "accountscreens/DUVOSelectLoginVCtrl.h"
#include "accountscreens/QENAccountEntries.h"
#include "accountscreens/QENLoginViewController.h"
#include "sidemenu/SideMenuPages.h"

void AccountPages::connect()
{
    QENAccountEntries::connect();
    auto& hooks = AccountSession::hooks();
    // The delegate is fetched when a screen is made, not when the hook is connected, so each new
    // screen gets the one shared at that moment.
    hooks.makeLoginViewController = []() -> std::shared_ptr<ui::ViewController> {
        auto screen = std::make_shared<QENLoginViewController>();
        screen->setDelegate(LoginModuleAction::sharedDelegate());
        return screen;
    };
    auto& links = AccountPageLinks::shared();
    links.makeSelectLogin
        = []() -> std::shared_ptr<ui::ViewController> { return std::make_shared<DUVOSelectLoginVCtrl>(); };
    links.makeLogin
        = []() -> std::shared_ptr<ui::ViewController> { return std::make_shared<DUVOLoginVCtrl>(); };
    // The agreement page titles itself by its type, whatever the opener calls it.
    links.makeProtocolPage = [](int type, const std::string&) { return SideMenuPages::makeProtocol(type); };
}
