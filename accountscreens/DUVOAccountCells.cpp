/*
 * Builds the table rows and lays them out by hand. Each make creates a cell, runs its build and
 * passes a field to buildField, which applies the shared styling and tag; icon, image and button
 * are added by the cells that have them. The layoutSubviews overrides use those subviews directly,
 * so a cell has to come from make, not from its bare constructor.
 */
#include "accountscreens/DUVOAccountCells.h"

namespace {

constexpr double kCellMargin = 15;
constexpr double kCellIconSize = 20;
constexpr double kCellCaptchaWidth = 90;
constexpr double kCellReloadWidth = 56;

} // namespace

void DUVOAccountCell::buildField(std::shared_ptr<ui::TextField> field)
{
    m_textField = std::move(field);
    m_textField->setTag(kTextFieldTag);
    m_textField->setFont(ui::Font::systemFont(15));
    m_textField->setTextColor(ui::Color::rgb(0x33, 0x33, 0x33));
    m_textField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    m_textField->setKeyboardType(ui::KeyboardType::ASCIICapable);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    contentView()->addSubview(m_textField);
}

std::shared_ptr<DUVOLoginCell> DUVOLoginCell::make(const std::string& icon)
{
    auto cell = std::make_shared<DUVOLoginCell>(ui::TableViewCellStyle::Default, kReuseIdentifier);
    cell->build();
    cell->m_iconImgv = std::make_shared<ui::ImageView>(ui::Image::named(icon));
    cell->m_iconImgv->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->contentView()->addSubview(cell->m_iconImgv);
    cell->buildField(ui::TextField::make());
    return cell;
}

void DUVOLoginCell::layoutSubviews()
{
    // The base layout runs first, so the bounds read next are those of the current pass.
    ui::TableViewCell::layoutSubviews();
    const ui::Rect bounds = contentView()->bounds();
    m_iconImgv->setFrame(
        { kCellMargin, (bounds.height() - kCellIconSize) / 2, kCellIconSize, kCellIconSize });
    // Margin, icon, margin: 15 + 20 + 15 = 50. In a row 320 wide the field gets 320 - 50 - 15 =
    // 255; the max below stops a very narrow row from giving a negative width.
    const double left = kCellMargin * 2 + kCellIconSize;
    m_textField->setFrame({ left, 0, std::max(0.0, bounds.width() - left - kCellMargin), bounds.height() });
}

std::shared_ptr<DUVORegisterCell> DUVORegisterCell::make()
{
    auto cell = std::make_shared<DUVORegisterCell>(ui::TableViewCellStyle::Default, kReuseIdentifier);
    cell->build();
    cell->buildField(std::make_shared<DisablePerseTextField>());
    return cell;
}

void DUVORegisterCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect bounds = contentView()->bounds();
    m_textField->setFrame(
        { kCellMargin, 0, std::max(0.0, bounds.width() - kCellMargin * 2), bounds.height() });
}

std::shared_ptr<DUVORegisterValidateCell> DUVORegisterValidateCell::make()
{
    // Has its own reuse identifier, as this row carries an image and a button that the "Cell" rows
    // lack.
    auto cell = std::make_shared<DUVORegisterValidateCell>(ui::TableViewCellStyle::Default, "ValidateCell");
    cell->build();
    cell->buildField(std::make_shared<DisablePerseTextField>());
    cell->m_iconImgv = std::make_shared<ui::ImageView>();
    cell->m_iconImgv->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->m_iconImgv->setBackgroundColor(ui::Color::rgb(0xf2, 0xf2, 0xf2));
    cell->contentView()->addSubview(cell->m_iconImgv);
    cell->m_changeBtn = ui::Button::make();
    cell->m_changeBtn->setTitle(kReloadTitle, ui::ControlStateNormal);
    cell->m_changeBtn->setTitleColor(ui::Color::rgb(255, 159, 81), ui::ControlStateNormal);
    cell->m_changeBtn->setTitleColor(ui::Color::rgb(185, 185, 185), ui::ControlStateHighlighted);
    cell->m_changeBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    cell->contentView()->addSubview(cell->m_changeBtn);
    return cell;
}

void DUVORegisterValidateCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect bounds = contentView()->bounds();
    const double h = bounds.height();
    // Placed from the right edge inwards, the field taking what is left. At width 320 the button
    // starts at 320 - 5 - 56 = 259, the image at 169, and the field is 139 wide, ending 15 before
    // the image.
    const double reloadLeft = bounds.width() - kCellMargin / 3 - kCellReloadWidth;
    const double imageLeft = reloadLeft - kCellCaptchaWidth;
    m_changeBtn->setFrame({ reloadLeft, 0, kCellReloadWidth, h });
    m_iconImgv->setFrame({ imageLeft, 4, kCellCaptchaWidth, std::max(0.0, h - 8) });
    m_textField->setFrame({ kCellMargin, 0, std::max(0.0, imageLeft - kCellMargin * 2), h });
}
