// QENBaseViewController is the base of every account-module screen: the grey
// page, an opaque bar tinted by the module's configuration, the module's back
// button (dismiss when presented, else pop), and a short text message.
#pragma once

#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class QENBaseViewController : public ui::ViewController {
public:
    static constexpr const char* kBackTitle = "返回";

    void viewDidLoad() override;
    virtual void back();
    // A text-only message that lets touches through and leaves after
    // 1 + (length / 10) seconds, the length counted in characters.
    std::shared_ptr<ui::ProgressHUD> showHUDWithLabelText(const std::string& text);
    static double hudSecondsForText(const std::string& text);
};
