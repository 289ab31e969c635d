// QENSwipeLoginViewController is the module's tabbed entry screen ("登录"):
// tab 0 logs in by phone and SMS code, tab 1 by account name and password
// (with QQ). The pages do the logging in and report to the module's delegate
// themselves; the container builds them, focuses the field of the tab that
// comes into view, and opens the password recovery for the account page,
// which shows the recovered account when the recovery is done.
// The pages are its child controllers, so they find its navigation stack
// and hear its appearance.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENSlideSwitchView.h"
#include "accountscreens/QENSwipeOtherLoginViewController.h"

class QENSwipeLoginViewController : public QENBaseViewController,
                                    public QENSlideSwitchViewDataSource,
                                    public QENSlideSwitchViewDelegate,
                                    public QENSwipeOtherLoginViewControllerDelegate,
                                    public QENUserCenterProtocol {
public:
    static constexpr const char* kTitle = "登录";

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    std::shared_ptr<QENSlideSwitchView> slideSwitchView();
    const std::vector<std::shared_ptr<ui::ViewController>>& controllers() const { return m_controllers; }

    std::size_t numberOfTabs(QENSlideSwitchView& view) override;
    std::shared_ptr<ui::ViewController> slideSwitchViewViewForTab(
        QENSlideSwitchView& view, std::size_t tab) override;
    void slideSwitchViewDidSelectedTab(QENSlideSwitchView& view, std::size_t tab) override;
    void forgotPassword() override;
    void resetPassword(const std::string& password) override;
    bool respondsToResetPassword() const override { return true; }

private:
    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::shared_ptr<QENSlideSwitchView> m_slideSwitchView;
    std::vector<std::shared_ptr<ui::ViewController>> m_controllers;
};
