// AccountPageLinks are the app's own account pages as the pages beside them
// reach them: the user-centre page opens the login chooser and the login page
// (after setting the session's selectLoginStyle to 0, pushed), and the
// register page opens the agreement page. The app fills them in at start; an
// empty link makes nothing, and the opener says the page is not there yet.
// The ordinary login of the app is LoginModuleAction's, not these. Main thread.
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

struct AccountPageLinks {
    static AccountPageLinks& shared();

    // The login chooser (account login, QQ, registration).
    std::function<std::shared_ptr<ui::ViewController>()> makeSelectLogin;
    // The login page with user name and password.
    std::function<std::shared_ptr<ui::ViewController>()> makeLogin;
    // The agreement page: type 2 the service agreement, 3 the privacy
    // statement, under the given title.
    std::function<std::shared_ptr<ui::ViewController>(int type, const std::string& title)> makeProtocolPage;
};
