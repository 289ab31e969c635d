// QENChoiceCard is the white two-row card where a user picks the phone or the
// e-mail channel (recovery and re-binding): a logo, the masked value and a
// corner mark per row, and an invisible button over each row's text only
// (tag 1222 the phone, 1224 the e-mail). A tap marks its row and reports the
// button's tag.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <functional>
#include <memory>
#include <string>

class QENChoiceCard : public ui::View {
public:
    static constexpr int kPhoneTag = 1222;
    static constexpr int kEmailTag = 1224;
    static constexpr double kHeight = 88;

    static std::shared_ptr<QENChoiceCard> make(std::function<void(int tag)> chosen);
    explicit QENChoiceCard(std::function<void(int tag)> chosen);

    void setTexts(const std::string& phoneText, const std::string& emailText);
    // Shows the mark of the row with this tag and hides the other's.
    void mark(int tag);
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> mobileCornerMark() const { return m_mobileCornerMark; }
    std::shared_ptr<ui::ImageView> emailCornerMark() const { return m_emailCornerMark; }
    std::shared_ptr<ui::Label> mobileDetailLabel() const { return m_mobileDetailLabel; }
    std::shared_ptr<ui::Label> emailDetailLabel() const { return m_emailDetailLabel; }
    std::shared_ptr<ui::Button> selectMobileBtn() const { return m_selectMobileBtn; }
    std::shared_ptr<ui::Button> selectEmailBtn() const { return m_selectEmailBtn; }

private:
    void build();
    std::function<void(int)> m_chosen;
    std::shared_ptr<ui::View> m_middleLine;
    std::shared_ptr<ui::ImageView> m_mobileLogo;
    std::shared_ptr<ui::ImageView> m_emailLogo;
    std::shared_ptr<ui::ImageView> m_mobileCornerMark;
    std::shared_ptr<ui::ImageView> m_emailCornerMark;
    std::shared_ptr<ui::Label> m_mobileDetailLabel;
    std::shared_ptr<ui::Label> m_emailDetailLabel;
    std::shared_ptr<ui::Button> m_selectMobileBtn;
    std::shared_ptr<ui::Button> m_selectEmailBtn;
};
