/*
 * Lets a new reader pick a preference and start. load() creates the view, adds its subviews in
 * build(), then styles and measures it in awakeFromNib(); later layout passes reuse those margins.
 * A tap on a button or its picture records the choice in m_sexType and restyles both buttons, and
 * the start button hands that value to dismissBlock and removes the view.
 */
#include "app/IntrolView.h"

#include "app/CommonsImages.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace {
constexpr double kSexButtonWidth = 86;
constexpr double kSexButtonHeight = 30;
constexpr double kStartButtonHeight = 44;

std::shared_ptr<ui::Image> stretchable(const std::string& name)
{
    auto image = ui::Image::named(name);
    if (image) {
        // One stretching point after the caps, as a stretchable image has.
        ui::Size size = image->size();
        // Leaves one point to stretch each way: a 50 x 44 picture gets insets 10, 12, 33 and 37,
        // and 44 - 10 - 33 and 50 - 12 - 37 are both 1. For pictures smaller than the caps, the
        // far insets stop at 0 instead of going negative.
        image = image->resizable({ 10, 12, std::max(0.0, size.height - 11), std::max(0.0, size.width - 13) });
    }
    return image;
}
} // namespace

std::shared_ptr<IntrolView> IntrolView::load(const ui::Rect& frame)
{
    // build() can't run in the constructor, because the weak reference it takes needs a shared
    // pointer that already owns the view.
    auto view = std::make_shared<IntrolView>(frame);
    view->build();
    view->awakeFromNib();
    return view;
}

IntrolView::IntrolView(const ui::Rect& frame)
    : ui::View(frame)
{
}

// Subviews are added once the view is owned, so they know their superview.
void IntrolView::build()
{
    backgroundImageView = std::make_shared<ui::ImageView>();
    backgroundImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(backgroundImageView);
    titleLabel = std::make_shared<ui::Label>();
    titleLabel->setText("选择你的阅读偏好");
    titleLabel->setFont(ui::Font::boldSystemFont(22));
    titleLabel->setTextColor(ui::Color::white(1));
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    addSubview(titleLabel);
    maleImageView = std::make_shared<ui::ImageView>(ui::Image::named("intro_boy"));
    femaleImageView = std::make_shared<ui::ImageView>(ui::Image::named("intro_girl"));
    for (const auto& picture : { maleImageView, femaleImageView }) {
        picture->setContentMode(ui::ContentMode::ScaleAspectFit);
        addSubview(picture);
    }
    // The buttons are owned by this view, so a strong reference back to it would form a cycle and
    // keep it from being freed.
    auto weakSelf = View::weakOf(*this);
    maleButton = ui::Button::make();
    maleButton->setTitle("男生", ui::ControlStateNormal);
    maleButton->addTarget(weakSelf, &IntrolView::chooseMale, ui::ControlEventTouchUpInside);
    femaleButton = ui::Button::make();
    femaleButton->setTitle("女生", ui::ControlStateNormal);
    femaleButton->addTarget(weakSelf, &IntrolView::chooseFemale, ui::ControlEventTouchUpInside);
    for (const auto& button : { maleButton, femaleButton }) {
        button->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        addSubview(button);
    }
    experienceButton = ui::Button::make();
    experienceButton->setTitle("开始体验", ui::ControlStateNormal);
    experienceButton->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    experienceButton->titleLabel()->setFont(ui::Font::boldSystemFont(17));
    experienceButton->addTarget(weakSelf, &IntrolView::dismissVCtrol, ui::ControlEventTouchUpInside);
    addSubview(experienceButton);
}

// Runs after build(), since it styles the subviews made there.
void IntrolView::awakeFromNib()
{
    m_sexType = kNoChoice;
    backgroundImageView->setImage(CommonsImages::image4AllDevice("introPage03"));
    customSexButton(*maleButton, ui::ControlStateNormal);
    customSexButton(*femaleButton, ui::ControlStateNormal);
    experienceButton->setCornerRadius(22);
    experienceButton->setClipsToBounds(true);
    experienceButton->setBackgroundImage(stretchable("Login_btn_normal"), ui::ControlStateNormal);
    experienceButton->setBackgroundImage(stretchable("Login_btn_highlight"), ui::ControlStateHighlighted);

    // Margins are designed for a screen 375 points wide and scale with the width: 48 stays 48
    // there and becomes 40.96 at 320.
    double s = ui::Screen::main().bounds().width() / 375;
    m_margins = { 180 * s, 48 * s, 48 * s, 102 * s, 122 * s, 40 * s, 122 * s, 56 * s, 56 * s };
    ui::Size pixels = ui::Screen::main().pixelSize();
    // The 640 x 960 screen is too short for margins scaled by width alone, so 44 points come off
    // the top and bottom.
    if (pixels.width == 640 && pixels.height == 960) {
        m_margins.top -= 44;
        m_margins.bottom -= 44;
    }
    setNeedsLayout();
    // Laid out at once rather than on the next pass, because addShadowForButton copies the start
    // button's frame.
    layoutSubviews();
    addShadowForButton(experienceButton);
}

void IntrolView::layoutSubviews()
{
    double w = bounds().width(), h = bounds().height();
    const auto& m = m_margins;
    backgroundImageView->setFrame(bounds());
    titleLabel->setFrame({ 0, m.top - 80, w, 30 });
    maleImageView->setFrame({ m.left, m.top, m.imageWidth, m.imageHeight });
    femaleImageView->setFrame({ w - m.right - m.imageWidth, m.top, m.imageWidth, m.imageHeight });
    // The choice buttons sit below the pictures, each centred on its own: with a left margin of 48
    // and a picture 102 wide, the centre is 99 and the 86-wide button starts at 56.
    double buttonY = m.top + m.imageHeight + m.sexTop;
    double centreMale = m.left + m.imageWidth / 2, centreFemale = w - m.right - m.imageWidth / 2;
    maleButton->setFrame({ centreMale - kSexButtonWidth / 2, buttonY, kSexButtonWidth, kSexButtonHeight });
    femaleButton->setFrame(
        { centreFemale - kSexButtonWidth / 2, buttonY, kSexButtonWidth, kSexButtonHeight });
    // Measured from the bottom edge, unlike the rows above, so the gap between them takes up any
    // difference in height.
    experienceButton->setFrame(
        { m.leading, h - m.bottom - kStartButtonHeight, w - m.leading - m.trailing, kStartButtonHeight });
    // Null during the first pass, which runs before the shadow is made; afterwards the shadow has
    // to follow the button.
    if (m_shadow)
        m_shadow->setFrame(experienceButton->frame());
}

// Changes only the look, not the button's own control state: Selected gives the filled style, any
// other value the outlined one. Each style sets fill, border colour and border width, so nothing
// of the previous style remains.
void IntrolView::customSexButton(ui::Button& button, unsigned state)
{
    button.setCornerRadius(15);
    button.setClipsToBounds(true);
    if (state == ui::ControlStateSelected) {
        button.setBackgroundColor(ui::Color::rgb(255, 159, 81));
        button.setBorderColor(ui::Color::clear());
        button.setBorderWidth(0);
    } else {
        button.setBackgroundColor(ui::Color::clear());
        button.setBorderColor(ui::Color::white(1));
        button.setBorderWidth(1);
    }
    // Opposite insets move the title 2 points left without narrowing its space.
    button.setTitleEdgeInsets({ 0, -2, 0, 2 });
}

void IntrolView::addShadowForButton(const std::shared_ptr<ui::Button>& button)
{
    // The start button clips to its bounds, which would cut off a shadow of its own, so a separate
    // view of the same frame and corner radius casts it from behind.
    m_shadow = std::make_shared<ui::View>(button->frame());
    m_shadow->setBackgroundColor(ui::Color::rgb(255, 159, 81));
    m_shadow->setCornerRadius(22);
    ui::Shadow shadow;
    shadow.offset = { 0, 5 };
    shadow.opacity = 0.5;
    shadow.color = ui::Color::rgb(106, 36, 255);
    m_shadow->setShadow(shadow);
    m_shadow->setUserInteractionEnabled(false);
    insertSubviewBelow(m_shadow, button.get());
}

void IntrolView::chooseMale()
{
    // Both buttons are restyled on every choice, so changing from one to the other never leaves
    // two filled.
    m_sexType = kBoy;
    customSexButton(*maleButton, ui::ControlStateSelected);
    customSexButton(*femaleButton, ui::ControlStateNormal);
}

void IntrolView::chooseFemale()
{
    m_sexType = kGirl;
    customSexButton(*femaleButton, ui::ControlStateSelected);
    customSexButton(*maleButton, ui::ControlStateNormal);
}

void IntrolView::dismissVCtrol()
{
    // dismissBlock may release the last outside reference to this view; holding one here keeps it
    // valid for the removal below.
    auto keep = shared_from_this();
    // Starting without a choice is allowed, and the block then receives kNoChoice.
    if (dismissBlock)
        dismissBlock(m_sexType);
    removeFromSuperview();
}

void IntrolView::touchesBegan(const ui::Touches& touches)
{
    if (touches.empty())
        return;
    // Only the first touch counts. It is converted to this view's coordinates, the same ones the
    // picture frames use; touches outside both pictures change nothing.
    ui::Point p = touches.front()->locationIn(this);
    if (maleImageView->frame().contains(p))
        chooseMale();
    else if (femaleImageView->frame().contains(p))
        chooseFemale();
}
