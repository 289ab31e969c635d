// The launch-look page: the launch picture for the screen's size, shown
// while the session restores itself.
#pragma once

#include "platform/ui/ImageView.h"
#include "shellui/DUVOBaseVCtrl.h"

class DUVOBackgroundVCtrl : public DUVOBaseVCtrl {
public:
    std::shared_ptr<ui::ImageView> bgImgv() const { return m_bgImgv; }
    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<ui::ImageView> m_bgImgv;
};
