// The base pages every screen of the app derives from, and the one
// navigation controller class of all navigation stacks.
//
// DUVOBaseVCtrl: `animating` is set by whoever starts a presentation or
// dismissal and cleared once the page has appeared or disappeared.
// DUVOVCtrl and RCBaseViewController give a pushed page the dark bar with the
// back button; BaseBookViewController the dark bar with a close button; the
// table page does the same for a table.
#pragma once

#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/ViewController.h"

#include <memory>

class DUVOBaseVCtrl : public ui::ViewController {
public:
    bool animating() const { return m_animating; }
    void setAnimating(bool animating) { m_animating = animating; }

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    bool m_animating = false;
};

class DUVOVCtrl : public DUVOBaseVCtrl {
public:
    void viewDidLoad() override;
    // Dismissed when presented (unless it is a login or register page), else popped.
    virtual void back();

protected:
    // The login and register pages answer true: they are popped even when presented.
    virtual bool isLoginOrRegisterPage() const { return false; }
};

enum class InterfaceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class RCBaseViewController : public DUVOBaseVCtrl {
public:
    void viewDidLoad() override;
    virtual void back();
    // The rotation lock "LockScreen" holds the page in the status bar's orientation.
    virtual bool shouldAutorotate() const;
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    // The status bar's orientation; the phone is held upright here.
    static InterfaceOrientation statusBarOrientation() { return InterfaceOrientation::Portrait; }
};

class BaseBookViewController : public DUVOBaseVCtrl {
public:
    static constexpr const char* kDismissBookNotification = "dismissBook";
    void viewDidLoad() override;
    // Posts "dismissBook".
    virtual void dismiss();
};

class DUVOTableViewController : public ui::TableViewController {
public:
    using ui::TableViewController::TableViewController;
    void viewDidLoad() override;
    virtual void back();
};

class DUVOBaseNavCtrl : public ui::NavigationController {
public:
    static std::shared_ptr<DUVOBaseNavCtrl> make(std::shared_ptr<ui::ViewController> root);
    void pushViewController(const std::shared_ptr<ui::ViewController>& controller, bool animated) override;
    // Rotation answers come from the last page of the stack.
    bool shouldAutorotate() const;
};
