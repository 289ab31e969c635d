// The VIP privileges page: a header with three privileges and the privileges
// text the book service sends, the trial or VIP button, and below it this
// period's VIP free books. Everything else is the free list's.
#pragma once

#include "purchases/DUVOFreeListVCtrl.h"

class DUVOVipPowerVCtrl : public DUVOFreeListVCtrl {
public:
    static constexpr const char* kTitle = "VIP特权";
    static constexpr double kInitialHeaderHeight = 404;
    static constexpr double kHeaderBaseHeight = 272;

    void viewDidLoad() override;
    void finishLoadBookListWithTips(const std::string& tips) override;
    void gotoBuyVIP() override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView&, int section) override;

    std::shared_ptr<ui::Label> infoListLabel() const { return m_infoListLabel; }
    std::shared_ptr<ui::View> smallView() const { return m_smallView; }

protected:
    double sectionHeaderHeight() const override { return 33; }
    double headerHeight() const override { return kInitialHeaderHeight; }
    void buildHeader() override;
    void layoutHeader() override;

private:
    struct Privilege {
        std::shared_ptr<ui::Label> image;
        std::shared_ptr<ui::Label> label;
    };
    Privilege m_identity, m_sale, m_vipFree;
    std::shared_ptr<ui::View> m_smallView;
    std::shared_ptr<ui::Label> m_infoImage;
    std::shared_ptr<ui::Label> m_infoListLabel;
};
