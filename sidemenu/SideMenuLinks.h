// SideMenuLinks are the pages of other folders that the side menu and its
// pages open: the app fills them in at start (app/RootPages.cpp). A link left
// empty is a page not built yet: opening it shows a toast that says so
// (SideMenuLinks::open), never nothing. Main thread.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

struct SideMenuLinks {
    using Page = std::function<std::shared_ptr<ui::ViewController>()>;
    // A screen of the account module that reports to `delegate` (kept weakly).
    using DelegatePage
        = std::function<std::shared_ptr<ui::ViewController>(std::weak_ptr<QENUserCenterProtocol> delegate)>;

    static constexpr const char* kNotBuiltSuffix = "页面暂未开放";

    // Pages of the shelf, the Wi-Fi transfer and the store.
    Page makeCloudShelf;
    Page makeWifiTransfer;
    Page makeRecentRead;
    // The side menu's web page for a row's title and address.
    std::function<std::shared_ptr<ui::ViewController>(const std::string& title, const std::string& link)>
        makeWebPage;

    // Recharge, VIP and record pages.
    Page makeRecharge;
    Page makeRechargeSuccess;
    Page makeRechargeRecord;
    Page makeBuyRecord;
    Page makeAutoBuy;
    Page makeVipPower;
    Page makeFreeList;
    Page makeSignIn;
    Page makeNoviceAward;
    Page makeBindingPhoneReward;
    // Re-sends unconfirmed recharge receipts; `done(allAccepted, hadOrders)`.
    std::function<void(std::function<void(bool allAccepted, bool hadOrders)> done)> restorePurchases;

    // Binding and password screens of the account module.
    DelegatePage makeBondPhone;
    DelegatePage makeBondedPhone;
    DelegatePage makeEditPassword;

    static SideMenuLinks& shared();
    // Leaves every link empty (tests).
    void reset() { *this = SideMenuLinks(); }

    // The page the link makes, or nothing after the toast "<name>页面暂未开放".
    static std::shared_ptr<ui::ViewController> open(const Page& link, const std::string& name);
    static void notBuilt(const std::string& name);
};
