// BatchPurchaseVCtrl sells a batch of consecutive chapters for one price: how
// many, from which chapter to which, the price (a struck-through normal price
// beside a VIP price when the offer has one), the balance, how many of them
// are free or already bought, and one button that buys or sends the user to
// recharge. Buying downloads the batch's package, which the service charges;
// only once it is unpacked is the balance stored and the reading screen told.
// A second tap while a purchase is on its way buys nothing more.
#pragma once

#include "purchases/BatchMsg.h"
#include "purchases/PurchaseLook.h"

#include "account/UserBalance.h"
#include "platform/foundation/Observation.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>
#include <optional>
#include <vector>

class ChapterInfo;

class BatchPurchaseVCtrl : public DUVOBaseVCtrl {
public:
    void viewDidLoad() override;

    // Keeps a copy of the reply; with status 1 builds the offer and fills the sheet.
    void setBatchMsg(const foundation::Value& batchMsg);
    const foundation::Value& batchMsg() const { return m_batchMsg; }
    const std::optional<BatchMsg>& msg() const { return m_msg; }

    void updateContent(const BatchMsg& msg);
    void updateContentPayMoney(const std::string& price, const std::string& accountMoney);
    void updateContentPayMoney(
        const std::string& price, const std::string& vipPrice, const std::string& accountMoney);
    void purchaseButtonClick();
    void closeBatchaseVCtrl();
    void updateLocalMoney(const foundation::Value& money, const UserBalance::Asked& asked);
    void updatePtagWeightAfterBatchBuy(const std::shared_ptr<ChapterInfo>& chapter);
    void batchPurchaseVCtrlRechargeSucesss();

    void initContent();
    void setPurchaseDetailView();
    void layoutContentViews();

    std::shared_ptr<ui::AttributedLabel> chapterCountLabel() const { return m_chapterCountLabel; }
    std::shared_ptr<ui::AttributedLabel> chapterCountFromLabel() const { return m_chapterCountFromLabel; }
    std::shared_ptr<ui::AttributedLabel> chapterCountToLabel() const { return m_chapterCountToLabel; }
    std::shared_ptr<ui::AttributedLabel> payMoneyLable() const { return m_amounts.payLine; }
    std::shared_ptr<ui::AttributedLabel> accountMoenyLable() const { return m_amounts.balanceLine; }
    std::shared_ptr<ui::Button> purchaseButton() const { return m_purchaseButton; }
    std::shared_ptr<ui::AttributedLabel> explainLable() const { return m_explainLable; }
    std::shared_ptr<ui::Button> closeButton() const { return m_closeButton; }

private:
    foundation::Value m_batchMsg;
    std::optional<BatchMsg> m_msg;
    UserBalance::Asked m_offerAsked;
    bool m_buying = false;
    std::shared_ptr<ui::AttributedLabel> m_chapterCountLabel;
    std::shared_ptr<ui::View> m_detailView;
    std::shared_ptr<ui::AttributedLabel> m_chapterCountFromLabel;
    std::shared_ptr<ui::AttributedLabel> m_chapterCountToLabel;
    purchaselook::AmountLines m_amounts;
    std::shared_ptr<ui::Button> m_purchaseButton;
    std::shared_ptr<ui::AttributedLabel> m_explainLable;
    std::shared_ptr<ui::Button> m_closeButton;
    std::vector<foundation::Observation> m_observations;
};
