/*
 * Builds and lays out the controls that the account forms share. The factory functions return
 * views that are configured but have no frame, and the layout helpers set the frames later, once
 * the bounds are known. Colours and the button style come from QENUserCenterConfig when a control
 * is made, so a later change there does not reach existing controls. Nothing is kept between
 * calls: the page owns what it gets, and the captcha loader holds its button only weakly while a
 * request runs.
 */
#include "accountscreens/QENFormLook.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENImageHelper.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shellui/WeakCall.h"

// Points per device pixel: at scale 2 this is 0.5, at scale 3 about 0.33. The scale is read at
// each call, so lines laid out again follow the main screen's current scale.
double QENFormLook::pixel() { return 1 / ui::Screen::main().scale(); }

// Carries only the colour. Its thickness comes from the frame, which layoutCard sets to one
// pixel().
std::shared_ptr<ui::View> QENFormLook::hairline()
{
    auto line = std::make_shared<ui::View>();
    line->setBackgroundColor(hairlineColor());
    return line;
}

std::shared_ptr<ui::View> QENFormLook::whiteCard()
{
    auto card = std::make_shared<ui::View>();
    card->setBackgroundColor(ui::Color::white(1));
    return card;
}

std::shared_ptr<ui::ScrollView> QENFormLook::scrollView(std::function<void()> onTap)
{
    auto scroll = std::make_shared<ui::ScrollView>();
    scroll->setBackgroundColor(background());
    scroll->setBounces(true);
    // Lets the page be dragged even though layoutScroll makes the content exactly as large as the
    // view, which leaves nothing to scroll.
    scroll->setAlwaysBounceVertical(true);
    scroll->setShowsVerticalScrollIndicator(false);
    // Without a callback no recognizer is added. Calling an empty std::function would throw, so
    // the check is made once here and not at each tap.
    if (onTap)
        scroll->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            [onTap = std::move(onTap)](ui::GestureRecognizer& tap) {
                // The handler can run for other states of the gesture too; acting on Ended alone
                // gives one call per finished tap.
                if (tap.state() == ui::GestureState::Ended)
                    onTap();
            }));
    return scroll;
}

std::shared_ptr<ui::TextField> QENFormLook::textField(const std::string& placeholder)
{
    auto field = ui::TextField::make();
    field->setPlaceholder(placeholder);
    field->setFont(ui::Font::systemFont(16));
    field->setTextColor(textColor());
    field->setPlaceholderColor(placeholderColor());
    field->setPlaceholderFont(ui::Font::systemFont(16));
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setTintColor(QENUserCenterConfig::sharedInstance().normalColor);
    return field;
}

// The button starts disabled, so a page has to enable it itself, usually once its fields are
// filled; until then the action cannot be reached by a tap.
std::shared_ptr<QENButton> QENFormLook::mainButton(const std::string& title, std::function<void()> action)
{
    auto button = QENButton::initWithSytle(
        static_cast<int>(QENUserCenterConfig::sharedInstance().buttonStyle), title, 16, std::move(action));
    button->setEnabled(false);
    return button;
}

std::shared_ptr<ui::Button> QENFormLook::linkButton(
    const std::string& title, double fontSize, std::function<void()> action)
{
    auto button = ui::Button::make();
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::Font::systemFont(fontSize));
    const auto color = QENUserCenterConfig::sharedInstance().normalColor;
    button->setTitleColor(color, ui::ControlStateNormal);
    button->setTitleColor(color, ui::ControlStateHighlighted | ui::ControlStateSelected);
    // An empty action leaves the button without a handler, so the caller can attach its own target
    // later. The same holds for codeButton and captchaButton.
    if (action)
        button->addAction(
            [action = std::move(action)](ui::Control&) { action(); }, ui::ControlEventTouchUpInside);
    return button;
}

// Grows a low box evenly up and down. A box at y 100 with height 14 has its middle at 107, so the
// result starts at 97 and is 20 high. Boxes of 20 or more come back unchanged, and x and width are
// kept in both cases.
ui::Rect QENFormLook::linkFrame(const ui::Rect& box)
{
    constexpr double kLineHeight = 20;
    if (box.height() >= kLineHeight)
        return box;
    return { box.x(), box.midY() - kLineHeight / 2, box.width(), kLineHeight };
}

// The canvas sits inside the scroll view, so its origin is 0, 0 whatever the origin of the bounds.
// All three sizes have to change together: a content size larger than the canvas would scroll into
// empty space.
void QENFormLook::layoutScroll(ui::ScrollView& scroll, ui::View& canvas, const ui::Rect& bounds)
{
    scroll.setFrame(bounds);
    canvas.setFrame({ 0, 0, bounds.width(), bounds.height() });
    scroll.setContentSize({ bounds.width(), bounds.height() });
}

// Both shared pointers are outputs and whatever they held is replaced. The page must keep them,
// because no frame is set here and layoutScroll needs both. Form controls belong in the canvas, so
// that they move with the scrolling.
void QENFormLook::addScroll(ui::View& page, std::shared_ptr<ui::ScrollView>& scroll,
    std::shared_ptr<ui::View>& canvas, std::function<void()> onTap)
{
    scroll = scrollView(std::move(onTap));
    page.addSubview(scroll);
    canvas = std::make_shared<ui::View>();
    scroll->addSubview(canvas);
}

std::shared_ptr<ui::Button> QENFormLook::codeButton(const std::string& title, std::function<void()> action)
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    auto button = ui::Button::make();
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::Font::systemFont(16));
    // The title stays white in all three states, so only the background image tells them apart.
    for (unsigned state : { ui::ControlStateNormal, ui::ControlStateHighlighted, ui::ControlStateDisabled })
        button->setTitleColor(ui::Color::white(1), state);
    // A background colour would be the same in every state; one flat image per state makes the
    // fill follow the button as it is pressed or disabled, without code in the page.
    button->setBackgroundImage(QENImageHelper::imageFromColor(config.normalColor), ui::ControlStateNormal);
    button->setBackgroundImage(
        QENImageHelper::imageFromColor(config.highLightColor), ui::ControlStateHighlighted);
    button->setBackgroundImage(QENImageHelper::imageFromColor(config.disableColor), ui::ControlStateDisabled);
    if (action)
        button->addAction(
            [action = std::move(action)](ui::Control&) { action(); }, ui::ControlEventTouchUpInside);
    return button;
}

std::shared_ptr<ui::Button> QENFormLook::captchaButton(std::function<void()> onTap)
{
    auto button = ui::Button::make();
    if (onTap)
        button->addAction(
            [onTap = std::move(onTap)](ui::Control&) { onTap(); }, ui::ControlEventTouchUpInside);
    return button;
}

void QENFormLook::loadCaptcha(const std::shared_ptr<ui::Button>& button)
{
    // The callbacks capture this weak pointer, so a slow request does not keep the button of a
    // closed page alive.
    std::weak_ptr<ui::Button> weak = button;
    QENUserCenterNetwork::getGraphicCodeImageSucceed(
        weakCall(weak,
            [](ui::Button& shown, std::shared_ptr<ui::Image> image) {
                shown.setBackgroundImage(std::move(image), ui::ControlStateNormal);
            }),
        weakCall(weak, [](ui::Button& shown) {
            // Set for the same state as a fetched picture, so the next successful fetch replaces
            // the reload picture and nothing has to be reset.
            shown.setBackgroundImage(QENImageHelper::imageNamed(kReloadCaptchaImage), ui::ControlStateNormal);
        }));
}

// The keys are the tag names that a note's markup must use. The colour of links is read at the
// call, so a style book made earlier keeps the old one.
QENMarkupLabel::StyleBook QENFormLook::noteStyles()
{
    QENMarkupLabel::StyleBook styles;
    styles["body"] = { ui::Font::systemFont(14), ui::Color::rgb(0x99, 0x99, 0x99), nullptr };
    // The link style names no font, only a colour; the size is given by the body style alone.
    styles["link"] = { std::nullopt, QENUserCenterConfig::sharedInstance().normalColor, nullptr };
    return styles;
}

// The line frames are in the card's own coordinates, so both lines must be subviews of the card.
// With a height of 50 at scale 2 the bottom line starts at 49.5 and is 0.5 high, ending exactly on
// the card's edge.
void QENFormLook::layoutCard(ui::View& card, ui::View& topLine, ui::View& bottomLine, const ui::Rect& frame)
{
    card.setFrame(frame);
    topLine.setFrame({ 0, 0, frame.width(), pixel() });
    bottomLine.setFrame({ 0, frame.height() - pixel(), frame.width(), pixel() });
}
