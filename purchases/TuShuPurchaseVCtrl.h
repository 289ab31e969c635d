// TuShuPurchaseVCtrl sells a printed book whole: its title, price (and VIP
// price when the user gets one), the balance, a note that buying unlocks the
// whole book, and one button that buys or sends the user to recharge. Buying
// runs the download manager's whole-book purchase; only once the book is
// unpacked does the sheet tell the reading screen and close.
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
#include <vector>

class TuShuPurchaseVCtrl : public DUVOBaseVCtrl {
public:
    void viewDidLoad() override;

    void setTushuChapterMsg(const foundation::Value& tushuChapterMsg);
    const foundation::Value& tushuChapterMsg() const { return m_tushuChapterMsg; }

    void initContentView();
    void layoutContentViews();
    void updateContentPayMoney(const std::string& price, const std::string& accountMoney);
    void updateContentPayMoney(
        const std::string& price, const std::string& vipPrice, const std::string& accountMoney);
    void buttonClick();
    void close();
    void closeCompletion(std::function<void()> completion);
    void purchaseVCtrlRechargeSucesss();

    std::shared_ptr<ui::Label> chapterTitleLabel() const { return m_chapterTitleLabel; }
    std::shared_ptr<ui::AttributedLabel> payMoneyLable() const { return m_amounts.payLine; }
    std::shared_ptr<ui::AttributedLabel> accountMoenyLable() const { return m_amounts.balanceLine; }
    std::shared_ptr<ui::Button> purchaseButton() const { return m_purchaseButton; }
    std::shared_ptr<ui::Button> cancleButton() const { return m_cancleButton; }

private:
    foundation::Value m_tushuChapterMsg;
    bool m_buying = false;
    std::shared_ptr<ui::Label> m_chapterTitleLabel;
    purchaselook::AmountLines m_amounts;
    std::shared_ptr<ui::Label> m_tipsLable;
    std::shared_ptr<ui::Button> m_purchaseButton;
    std::shared_ptr<ui::Button> m_cancleButton;
    std::vector<foundation::Observation> m_observations;
};
