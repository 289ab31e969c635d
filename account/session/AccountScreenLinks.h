// AccountScreenLinks is how the pages below the account module's screens (the
// side menu, the profile, the store pages) open its password and binding
// screens: the module fills the makers in at start; a page calls one, pushes
// or presents what it gets, and hears the outcome as the screen's delegate.
// After every binding the module also posts kBondSucceedNotification, whose
// "bondKind" (0 phone, 1 e-mail) says which value of the user changed; the
// value itself is already in the user record and QENUserInfo by then.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

struct AccountScreenLinks {
    static constexpr const char* kBondSucceedNotification = "QENBondSucceedNotification";
    static constexpr const char* kBondKindKey = "bondKind";

    using Maker = std::function<std::shared_ptr<ui::ViewController>(std::weak_ptr<QENUserCenterProtocol>)>;
    // The password's set or change screen.
    Maker passwordChange;
    // The profile's phone row: the bound phone's page when the user has a
    // phone, else the phone binding.
    Maker phoneBinding;
    // The phone binding itself (the side menu and the store pages).
    Maker bindPhone;

    static AccountScreenLinks& shared()
    {
        static AccountScreenLinks links;
        return links;
    }
};
