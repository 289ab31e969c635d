// ChapterMessageView is the bubble over the bottom bar's chapter slider that
// shows a chapter title and a percentage. It sizes and places itself, in the
// bar's coordinates and centred on the screen, whenever its texts are set.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class ChapterMessageView : public ui::View {
public:
    static constexpr const char* kInterfaceName = "ChapterMessageView";
    static constexpr double kHeight = 47;
    static constexpr double kShortHeight = 27;
    static constexpr double kTitleFontSize = 14;

    // Made as the interface file would make it, then awakeFromNib.
    static std::shared_ptr<ChapterMessageView> loadFromNib();

    void awakeFromNib();
    void setTitle(const std::optional<std::string>& title, const std::optional<std::string>& percentage);
    // Fades out in 0.25 s, then hides and restores the alpha.
    void hide(bool animated);

    std::shared_ptr<ui::Label> chapterTitleLable() const { return m_titleLabel.lock(); }
    std::shared_ptr<ui::Label> chapterPercentageLable() const { return m_percentageLabel.lock(); }
    void layoutSubviews() override;

private:
    // Outlets: the bubble's subviews own the labels.
    std::weak_ptr<ui::Label> m_titleLabel;
    std::weak_ptr<ui::Label> m_percentageLabel;
};
