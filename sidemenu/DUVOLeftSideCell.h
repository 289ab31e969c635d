// DUVOLeftSideCell is one row of the side menu, 69 points high: the icon, the
// title, the subtitle in markup (a tap on it acts like a tap on the row) and
// the red dot.
#pragma once

#include "platform/ui/AttributedLabel.h"
#include "platform/ui/TableViewCell.h"
#include "sidemenu/DUVOLeftSideCellModel.h"

#include <functional>
#include <memory>

class DUVOLeftSideCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "CellIdentifier";
    static constexpr double kHeight = 69;

    explicit DUVOLeftSideCell(const std::string& reuseIdentifier);
    static std::shared_ptr<DUVOLeftSideCell> make(const std::string& reuseIdentifier);

    std::shared_ptr<ui::ImageView> iconImgv() const { return m_icon; }
    std::shared_ptr<ui::Label> titleLabel() const { return m_title; }
    std::shared_ptr<ui::AttributedLabel> subTitle() const { return m_subTitle; }
    std::shared_ptr<ui::ImageView> reminderImgv() const { return m_reminder; }

    // Fills the row; `onTap` runs for a tap on the subtitle.
    void setModel(const DUVOLeftSideCellModel& model, bool showsReminder, std::function<void()> onTap);
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::AttributedLabel> m_subTitle;
    std::shared_ptr<ui::ImageView> m_reminder;
    std::function<void()> m_onTap;
};
