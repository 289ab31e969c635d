// The two small pages of a recharge: the success page the book service
// shows after a confirmed recharge, and the local guide to paying in the app.
#pragma once

#include "storepages/DUVOWebVCtrl.h"

class MineRechargeSuccessVCtrl : public DUVOWebVCtrl {
public:
    static constexpr const char* kPath = "/app/index.php?c=payment&a=success";
    void viewDidLoad() override;
    void loadWebView();
    void reLoadWebView() override { loadWebView(); }
};

class DUVOIapIntrolVCtrl : public DUVOWebVCtrl {
public:
    static constexpr const char* kGuideName = "appstore-guide";
    void viewDidLoad() override;
};
