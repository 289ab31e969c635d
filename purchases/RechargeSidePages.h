// The two small pages of a recharge: the success page the book service
// shows after a confirmed recharge, and the local guide to paying in the app.
#pragma once

#include "purchases/ShownNavigationBar.h"
#include "storepages/DUVOWebVCtrl.h"

class MineRechargeSuccessVCtrl : public DUVOWebVCtrl {
public:
    static constexpr const char* kPath = "/app/index.php?c=payment&a=success";
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void loadWebView();
    void reLoadWebView() override { loadWebView(); }

private:
    ShownNavigationBar m_shownBar;
};

class DUVOIapIntrolVCtrl : public DUVOWebVCtrl {
public:
    static constexpr const char* kGuideName = "appstore-guide";
    void viewDidLoad() override;
};
