// The two reward web pages of the book service: the daily sign-in page (a
// store page) and the novice-award page (an account page). Each loads its
// address with the user's parameter and answers a few messages of its own:
// "jump" by tab number into the app, the new balance and sign-in state, the
// award prompt state.
#pragma once

#include "storepages/DUVOWebVCtrl.h"
#include "storepages/RCBookWebViewBaseViewController.h"

class MineSignInVCtrl : public RCBookWebViewBaseViewController {
public:
    static constexpr const char* kPath = "/app/index.php?c=user&a=checkin2";
    static constexpr const char* kTitle = "签到";

    PageKind pageKind() const override { return PageKind::SignIn; }
    void viewDidLoad() override;
    void registerHandler() override;
    void loadWebView();
    // The jump of a "jump" message by its "tab".
    void noviceAward(const foundation::Value& data);
    // Leaves the page on its own address, else steps back in the page's history.
    void dismiss() override;
};

class DUVONoviceAwardVCtrl : public DUVOWebVCtrl {
public:
    static constexpr const char* kPath = "/app/index.php?c=award";
    static constexpr const char* kTitle = "新手奖励";

    void viewDidLoad() override;
    void loadWebView();
    void noviceAward(const foundation::Value& data);
    void releaseComponent() override;

protected:
    BackRule backRule() const override { return BackRule::ReleaseAndPop; }
};
