// The search page's two row cells: a recent search (clock icon, the word and
// a hairline) and a suggestion (the text label and a hairline).
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class DUVOSearchHistoryCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HistoryCell";

    DUVOSearchHistoryCell();
    static std::shared_ptr<DUVOSearchHistoryCell> make();

    std::shared_ptr<ui::ImageView> iconImgv() const { return m_icon; }
    std::shared_ptr<ui::Label> tilte_label() const { return m_title; }
    std::shared_ptr<ui::ImageView> lineImageView() const { return m_line; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::ImageView> m_line;
};

class DUVOSearchBookCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "Cell";

    DUVOSearchBookCell();
    static std::shared_ptr<DUVOSearchBookCell> make();

    std::shared_ptr<ui::ImageView> lineImageView() const { return m_line; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_line;
};
