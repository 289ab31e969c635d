/*
 * Fills in the last login name when the page loads, puts the cursor in that field when the tab is
 * chosen, and ends editing whenever the form is dragged.
 */
#include "accountscreens/QENSwipeOtherLoginViewController.h"

#include "account/QENUserInfo.h"

void QENSwipeOtherLoginViewController::viewDidLoad()
{
    QENAccountLoginViewController::viewDidLoad();
    setTitle(kTitle);
    // The stored name is optional; an absent or empty one leaves the field untouched.
    const auto& last = QENUserInfo::sharedInstance().lastLoginAccount;
    if (last && !last->empty())
        userNameField()->setText(*last);
}

void QENSwipeOtherLoginViewController::didLoadCurrentView() { userNameField()->becomeFirstResponder(); }

void QENSwipeOtherLoginViewController::forgotPassword()
{
    if (auto delegate = m_mDelegate.lock())
        delegate->forgotPassword();
}

void QENSwipeOtherLoginViewController::hideKeyboard()
{
    userNameField()->resignFirstResponder();
    passwordField()->resignFirstResponder();
}

void QENSwipeOtherLoginViewController::scrollViewWillBeginDragging(ui::ScrollView&) { hideKeyboard(); }
