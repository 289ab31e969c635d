// The rows of the app's own login and register pages: an icon and a field
// (DUVOLoginCell), a field that takes no paste (DUVORegisterCell), and the
// captcha row with its image and reload button (DUVORegisterValidateCell).
// Each row's field carries the tag 100, by which the pages find it.
#pragma once

#include "accountscreens/DisablePerseTextField.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class DUVOAccountCell : public ui::TableViewCell {
public:
    static constexpr int kTextFieldTag = 100;
    static constexpr const char* kReuseIdentifier = "Cell";
    using ui::TableViewCell::TableViewCell;

    std::shared_ptr<ui::TextField> textField() const { return m_textField; }

protected:
    void buildField(std::shared_ptr<ui::TextField> field);
    std::shared_ptr<ui::TextField> m_textField;
};

class DUVOLoginCell : public DUVOAccountCell {
public:
    static std::shared_ptr<DUVOLoginCell> make(const std::string& icon);
    using DUVOAccountCell::DUVOAccountCell;
    std::shared_ptr<ui::ImageView> iconImgv() const { return m_iconImgv; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_iconImgv;
};

class DUVORegisterCell : public DUVOAccountCell {
public:
    static std::shared_ptr<DUVORegisterCell> make();
    using DUVOAccountCell::DUVOAccountCell;
    void layoutSubviews() override;
};

class DUVORegisterValidateCell : public DUVOAccountCell {
public:
    static constexpr const char* kReloadTitle = "换一张";
    static std::shared_ptr<DUVORegisterValidateCell> make();
    using DUVOAccountCell::DUVOAccountCell;
    std::shared_ptr<ui::Button> changeBtn() const { return m_changeBtn; }
    std::shared_ptr<ui::ImageView> iconImgv() const { return m_iconImgv; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_changeBtn;
    std::shared_ptr<ui::ImageView> m_iconImgv;
};
