// OffLinePurchaseVCtrl asks how many of the coming chapters to download for
// reading without a network: the next 10, 50, 100 or 200. It fetches that
// batch's offer through the download manager, closes, and hands the offer to
// the reading screen, which opens the batch purchase sheet. It buys nothing.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <functional>
#include <memory>
#include <vector>

class OffLinePurchaseVCtrl : public DUVOBaseVCtrl {
public:
    static constexpr int kFirstCountTag = 1001;

    void viewDidLoad() override;

    void chapterCountTapped(ui::Button& sender);
    void closeBatchaseVCtrl();
    // Counts the close, dismisses the panel, then runs the block.
    void closeCompletion(std::function<void()> completion);

    std::shared_ptr<ui::Label> lable() const { return m_lable; }
    std::shared_ptr<ui::Button> countButton(int index) const { return m_countButtons.at(index); }
    std::shared_ptr<ui::Button> cancelButton() const { return m_cancelButton; }

private:
    std::shared_ptr<ui::Label> m_lable;
    std::shared_ptr<ui::View> m_bulkBuyingBackgroundView;
    std::vector<std::shared_ptr<ui::Button>> m_countButtons;
    std::shared_ptr<ui::Label> m_warningLable;
    std::shared_ptr<ui::Button> m_cancelButton;
};
