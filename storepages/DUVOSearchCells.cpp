/*
 * Builds the rows of the search page and lays them out by hand. Each make() runs build() and then
 * creates and adds the subviews, and layoutSubviews() places them from the content view's current
 * size.
 */
#include "storepages/DUVOSearchCells.h"

#include "platform/ui/Font.h"

DUVOSearchHistoryCell::DUVOSearchHistoryCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier)
{
}

// Create cells here and not through the constructor, which leaves the subview pointers null
// although layoutSubviews() dereferences them.
std::shared_ptr<DUVOSearchHistoryCell> DUVOSearchHistoryCell::make()
{
    auto cell = std::make_shared<DUVOSearchHistoryCell>();
    cell->build();
    cell->m_icon = std::make_shared<ui::ImageView>();
    cell->m_title = std::make_shared<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(15));
    cell->m_title->setTextColor(ui::Color::white(0.2));
    cell->m_line = std::make_shared<ui::ImageView>();
    cell->contentView()->addSubview(cell->m_icon);
    cell->contentView()->addSubview(cell->m_title);
    cell->contentView()->addSubview(cell->m_line);
    return cell;
}

void DUVOSearchHistoryCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect box = contentView()->bounds();
    // Centres the icon vertically: in a content view 47 high its top is (47 - 16) / 2 = 15.5.
    m_icon->setFrame({ 15, (box.height() - 16) / 2, 16, 16 });
    // Starts 10 after the icon's right edge at 15 + 16 = 31 and keeps 15 free on the right, hence
    // 41 + 15 = 56.
    m_title->setFrame({ 41, 0, box.width() - 56, box.height() });
    m_line->setFrame({ 15, box.height() - 0.5, box.width() - 15, 0.5 });
}

DUVOSearchBookCell::DUVOSearchBookCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier)
{
}

std::shared_ptr<DUVOSearchBookCell> DUVOSearchBookCell::make()
{
    auto cell = std::make_shared<DUVOSearchBookCell>();
    cell->build();
    cell->m_line = std::make_shared<ui::ImageView>();
    cell->contentView()->addSubview(cell->m_line);
    return cell;
}

void DUVOSearchBookCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect box = contentView()->bounds();
    m_line->setFrame({ 15, box.height() - 0.5, box.width() - 15, 0.5 });
}
