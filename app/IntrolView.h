// IntrolView is the intro's last page: a boy and a girl picture with a button
// each, and the start button. Touching a picture or its button chooses it;
// the start button hands the choice (0 none, 1 boy, 2 girl) to dismissBlock
// and takes the view away.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <functional>
#include <memory>

class IntrolView : public ui::View {
public:
    static constexpr unsigned kNoChoice = 0;
    static constexpr unsigned kBoy = 1;
    static constexpr unsigned kGirl = 2;

    // Loaded and styled as from its interface file.
    static std::shared_ptr<IntrolView> load(const ui::Rect& frame);

    explicit IntrolView(const ui::Rect& frame);

    unsigned sexType() const { return m_sexType; }
    std::function<void(unsigned sexType)> dismissBlock;

    void chooseMale();
    void chooseFemale();
    void dismissVCtrol();

    static void customSexButton(ui::Button& button, unsigned state);
    void addShadowForButton(const std::shared_ptr<ui::Button>& button);

    std::shared_ptr<ui::ImageView> backgroundImageView;
    std::shared_ptr<ui::ImageView> maleImageView;
    std::shared_ptr<ui::ImageView> femaleImageView;
    std::shared_ptr<ui::Button> maleButton;
    std::shared_ptr<ui::Button> femaleButton;
    std::shared_ptr<ui::Button> experienceButton;
    std::shared_ptr<ui::Label> titleLabel;

    // The layout constants, on a design 375 points wide.
    struct Margins {
        double top, left, right, imageWidth, imageHeight, sexTop, bottom, leading, trailing;
    };
    const Margins& margins() const { return m_margins; }

    void touchesBegan(const ui::Touches& touches) override;
    void layoutSubviews() override;

private:
    void build();
    void awakeFromNib();

    unsigned m_sexType = kNoChoice;
    Margins m_margins {};
    std::shared_ptr<ui::View> m_shadow;
};
