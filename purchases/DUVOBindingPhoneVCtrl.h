// DUVOBindingPhoneVCtrl is the page on which a user with a bound phone
// collects the 200-coin reward once. Each time it comes into view it asks the
// book service whether the reward is open; its button asks for the coins. The
// reward is taken as gone (and `phone_reward` cleared) only on an answer of
// the service: a request that failed shows the network error and keeps the
// state and the button as they were.
#pragma once

#include "bookdata/DUVOResponse.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>

class DUVOBindingPhoneVCtrl : public DUVOVCtrl {
public:
    static constexpr const char* kTitle = "领取奖励";
    static constexpr const char* kRewardOpenText = "您的账号已绑定手机，可领取200阅读币";
    static constexpr const char* kRewardTakenText = "您的账号已获得200阅读币";
    static constexpr const char* kNotCollectedText = "已领取过或领取成功";
    static constexpr const char* kNetworkErrorText = "网络错误，请稍后再试";
    static constexpr const char* kButtonTitle = "领取200阅读币";
    static constexpr double kMessageSeconds = 1.25;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    // The reward button's action.
    void getReward();

    std::shared_ptr<ui::Button> rewardButton() const { return m_rewardButton; }
    std::shared_ptr<ui::Label> tipsLable() const { return m_tipsLable; }

private:
    void showInfo(const DUVOResponse& response);
    void showReward(const DUVOResponse& response);
    void showTaken(bool clearReward);
    std::shared_ptr<ui::ProgressHUD> showIndicator(bool square);

    std::shared_ptr<ui::View> m_picture;
    std::shared_ptr<ui::Button> m_rewardButton;
    std::shared_ptr<ui::Label> m_tipsLable;
    std::shared_ptr<ui::ProgressHUD> m_infoHUD;
    bool m_asking = false;
};
