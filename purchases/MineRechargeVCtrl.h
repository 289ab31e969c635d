// MineRechargeVCtrl is the recharge web page: the book service's page of coin
// packages in the account web frame, whose "recharge" message buys the chosen
// product through the payment queue. The page only asks for the payment and
// shows how it ended: the app's one payment observer stores, finishes and
// uploads the transaction (RechargePaymentObserver), so closing the page, or
// a second page, never loses or doubles a recharge. After a confirmed
// recharge the page leaves by the recharge origin (`rechargeStyle`). The page
// follows the user record: a new balance or VIP state reloads it, so a page
// left under the success page shows the new balance when the user comes back.
#pragma once

#include "platform/foundation/Observation.h"
#include "platform/services/PaymentQueue.h"
#include "purchases/RechargePaymentObserver.h"
#include "shellui/LoadingIndicator.h"
#include "storepages/DUVOWebVCtrl.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class MineRechargeVCtrl : public DUVOWebVCtrl, public RechargeListener {
public:
    static constexpr const char* kChargeFinishedNotification = "DUVOWebVCtrlAppStoreChargeFinished";
    static constexpr const char* kStartPath = "/app/index.php?c=payment&a=iappay&channel=ios-default";
    static constexpr const char* kNoProductMessage = "无法获取产品信息，购买失败。";
    static constexpr const char* kLookupFailedMessage = "无法获取产品信息";
    static constexpr const char* kCannotPayMessage = "您无法进行支付";
    static constexpr const char* kCancelledMessage = "您已取消购买";
    static constexpr const char* kDeferredMessage = "购买正在等待确认";
    static constexpr const char* kPaymentFailedMessage = "购买失败";
    static constexpr const char* kRechargeFailedMessage = "充值失败";
    static constexpr const char* kOtherPayQuestion = "是否选择其他支付方式进行支付？";

    void viewDidLoad() override;
    void registerHandler() override;
    virtual void loadWebView();
    void reLoadWebView() override { loadWebView(); }
    void back() override;
    void releaseComponent() override;

    // Starts the purchase of the payload's "code" (a payload without one is ignored).
    void recharge(const foundation::Value& payload);
    // `indicator` is the payment's own; the payment observer takes it over.
    void productsRequestDidReceiveResponse(const std::optional<services::ProductsResponse>& response,
        std::shared_ptr<LoadingIndicator> indicator = nullptr);
    virtual void rechargeSuccess();
    void checkOtherPay();
    void jumpToAppstoreGuide();
    void loadSuccessWebView();

    const std::string& payUrlStr() const { return m_payUrlStr; }
    void setPayUrlStr(const std::string& url) { m_payUrlStr = url; }
    void bookWebViewDidReceiveMainFrameTitle(RCBookWebView&, const std::string& title) override;

    // RechargeListener
    void rechargeFailed(int errorCode) override;
    void rechargeDeferred() override;
    void rechargeNotReachable() override;
    void rechargeNotStored() override;
    void rechargeAnswered(const DUVOResponse& response) override;

protected:
    virtual std::string startPath() const { return kStartPath; }
    void showAlert(const std::string& message);
    // Leaves the page: dismissed when presented, else popped.
    void leave();

private:
    // What the page was drawn with: the balance and the VIP state.
    using AccountState = std::pair<std::int64_t, std::int64_t>;
    static AccountState accountState();
    void userDidChange();

    std::string m_payUrlStr;
    bool m_released = false;
    AccountState m_shownState;
    foundation::Observation m_userObservation;
};

// The VIP purchase page: the recharge page's machinery on the VIP packages; it
// leaves nothing after a confirmed purchase but, for origin 3, the success page.
class VIPRechargeViewController : public MineRechargeVCtrl {
public:
    static constexpr const char* kVipPath = "/app/index.php?c=vip&a=chooseMoney";
    void viewDidLoad() override;
    void rechargeSuccess() override;

protected:
    std::string startPath() const override { return kVipPath; }
};
