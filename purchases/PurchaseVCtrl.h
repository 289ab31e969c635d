// PurchaseVCtrl is the sheet that sells the chapter on the reader's page: its
// title, price (a struck-through normal price beside a VIP price when the offer
// has one) and the balance, a toggle for buying the book's next chapters
// automatically, one button that buys or sends the user to recharge, and four
// buttons that ask for a batch of the next 10 to 200 chapters. It sends no
// request itself: the reader's download manager does, and the sheet answers
// the reading screen with "DownloadChapterEventNotification". Replies hold
// the sheet weakly: one closed meanwhile is not touched.
#pragma once

#include "purchases/PurchaseLook.h"

#include "platform/foundation/Observation.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PurchaseVCtrl : public DUVOBaseVCtrl {
public:
    static constexpr const char* kRechargeFinishedNotification = "DUVOWebVCtrlAppStoreChargeFinished";
    static constexpr const char* kLoginSuccessNotification = "kLoginSuccessNotification";
    static constexpr int kFirstBatchTag = 1001;

    void viewDidLoad() override;

    // Keeps a copy of the chapter's price offer and fills the sheet with it.
    void setChapterMsg(const foundation::Value& chapterMsg);
    const foundation::Value& chapterMsg() const { return m_chapterMsg; }

    void initContentView();
    void initChaptersBuyButton();
    void layoutContentViews();
    void updateContentPayMoney(const std::string& price, const std::string& accountMoney);
    void updateContentPayMoney(
        const std::string& price, const std::string& vipPrice, const std::string& accountMoney);

    void buttonClick(ui::Button& sender);
    void close();
    // Dismisses the sheet, then runs the callback (at once when it is not shown as a sheet).
    void closeCompletion(std::function<void()> completion);
    void autoPurchaseButtonTapped(ui::Button& sender);
    void purchaseVCtrlRechargeSucesss();
    void autoAddBookShelfSuccess();

    std::shared_ptr<ui::Label> chapterTitleLabel() const { return m_chapterTitleLabel; }
    std::shared_ptr<ui::AttributedLabel> payMoneyLable() const { return m_amounts.payLine; }
    std::shared_ptr<ui::AttributedLabel> accountMoenyLable() const { return m_amounts.balanceLine; }
    std::shared_ptr<ui::Button> autoBuyButton() const { return m_autoBuyButton; }
    std::shared_ptr<ui::Button> purchaseButton() const { return m_purchaseButton; }
    std::shared_ptr<ui::Button> batchButton(int index) const { return m_batchButtons.at(index); }
    std::shared_ptr<ui::Button> cancleButton() const { return m_cancleButton; }

private:
    foundation::Value m_chapterMsg;
    std::shared_ptr<ui::Label> m_chapterTitleLabel;
    purchaselook::AmountLines m_amounts;
    std::shared_ptr<ui::Button> m_autoBuyButton;
    std::shared_ptr<ui::AttributedLabel> m_autoBuyTipsLable;
    std::shared_ptr<ui::Button> m_purchaseButton;
    std::shared_ptr<ui::View> m_bulkBuyingBackgroundView;
    std::vector<std::shared_ptr<ui::Button>> m_batchButtons;
    std::shared_ptr<ui::Label> m_tipsLable;
    std::shared_ptr<ui::Button> m_cancleButton;
    std::vector<foundation::Observation> m_observations;
};
