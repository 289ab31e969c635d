// DUVOWebVCtrl is the base of the account web pages (recharge, VIP, records,
// rewards): the same web view, page address, navigation, progress and
// failure rules as the store pages, its own bridge table, and a back button
// that leaves the page instead of stepping back in its history.
#pragma once

#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/WebPageFrame.h"

#include <memory>
#include <string>

class DUVOWebVCtrl : public DUVOBaseVCtrl, public WebPageFrame {
public:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    virtual void back();
    // Subclasses reload their page; called by `back` of some and after a login.
    virtual void reLoadWebView() { }
    // Subclasses let go of their web view, bridge and observers.
    virtual void releaseComponent() { }
    void registerHandler() override;

    // The page title is not shown.
    void bookWebViewDidReceiveMainFrameTitle(RCBookWebView&, const std::string&) override { }

protected:
    ui::ViewController& page() override { return *this; }
    // How `back` leaves a pushed page (the subclasses' rules).
    enum class BackRule { Pop, ReleaseAndPop, ReloadWhileHistory };
    virtual BackRule backRule() const { return BackRule::Pop; }
    // A presented recharge page lets go of its parts before closing.
    virtual bool releasesWhenPresentedBack() const { return false; }
    void loginWithData(const foundation::Value& data);
    void jumpToPayment();
};
