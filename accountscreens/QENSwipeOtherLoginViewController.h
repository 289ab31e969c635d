// QENSwipeOtherLoginViewController is the tabbed login's account page ("普通
// 登录"): the password form for any account name with QQ beside it. Its
// "忘记密码？" asks the container (mDelegate) to open the recovery.
#pragma once

#include "accountscreens/QENAccountLoginViewController.h"

class QENSwipeOtherLoginViewControllerDelegate {
public:
    virtual ~QENSwipeOtherLoginViewControllerDelegate() = default;
    virtual void forgotPassword() = 0;
};

class QENSwipeOtherLoginViewController : public QENAccountLoginViewController {
public:
    static constexpr const char* kTitle = "普通登录";
    static constexpr double kQQIndicatorSeconds = 2;

    void setMDelegate(std::weak_ptr<QENSwipeOtherLoginViewControllerDelegate> delegate)
    {
        m_mDelegate = std::move(delegate);
    }

    void viewDidLoad() override;
    // The tab became the current one.
    void didLoadCurrentView();
    void forgotPassword() override;
    void hideKeyboard() override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

protected:
    std::string userNamePlaceholder() const override { return "手机号/邮箱/用户名"; }
    double qqIndicatorSeconds(const std::string&) const override { return kQQIndicatorSeconds; }

private:
    std::weak_ptr<QENSwipeOtherLoginViewControllerDelegate> m_mDelegate;
};
