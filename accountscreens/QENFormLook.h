// QENFormLook makes the pieces every form of the account module shares: the
// grey scroll view with its canvas, the white input cards' hairlines, the
// text fields in 16-point #333333 with #bdbdbd placeholders and a clear
// button while editing, the main button in the configured style, the
// get-code button and the grey notes under a form.
#pragma once

#include "accountscreens/QENButton.h"
#include "accountscreens/QENMarkupLabel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>
#include <string>

class QENFormLook {
public:
    static ui::Color background() { return ui::Color::rgb(0xf2, 0xf2, 0xf2); }
    static ui::Color hairlineColor() { return ui::Color::rgb(0xe3, 0xe3, 0xe3); }
    static ui::Color textColor() { return ui::Color::rgb(0x33, 0x33, 0x33); }
    static ui::Color placeholderColor() { return ui::Color::rgb(0xbd, 0xbd, 0xbd); }

    // One device pixel, in points.
    static double pixel();
    static std::shared_ptr<ui::View> hairline();
    static std::shared_ptr<ui::View> whiteCard();
    // The form's scroll view: grey, bouncing vertically, no zoom; a single tap
    // on it runs `onTap`.
    static std::shared_ptr<ui::ScrollView> scrollView(std::function<void()> onTap);
    static std::shared_ptr<ui::TextField> textField(const std::string& placeholder);
    // The main action in the configured style, 16-point title; disabled at first.
    static std::shared_ptr<QENButton> mainButton(const std::string& title, std::function<void()> action);
    // A plain link button: the title in the configured normal colour.
    static std::shared_ptr<ui::Button> linkButton(
        const std::string& title, double fontSize, std::function<void()> action);
    // A 14-point link's frame: the layout's box, made as tall as the text's
    // line (20 points) about the same centre, so no glyph is cut.
    static ui::Rect linkFrame(const ui::Rect& box);
    // The form's scroll view added to `page`, with a canvas inside it.
    static void addScroll(ui::View& page, std::shared_ptr<ui::ScrollView>& scroll,
        std::shared_ptr<ui::View>& canvas, std::function<void()> onTap);
    // The get-code button of the SMS-code pages: white 16-point title on the
    // configured normal, highlighted and disabled colours.
    static std::shared_ptr<ui::Button> codeButton(const std::string& title, std::function<void()> action);
    // A captcha picture's button; a tap runs `onTap` (which fetches a new picture).
    static std::shared_ptr<ui::Button> captchaButton(std::function<void()> onTap);
    // Fetches a new captcha picture into `button`; a failed fetch shows the
    // "tap to reload" picture.
    static void loadCaptcha(const std::shared_ptr<ui::Button>& button);
    static constexpr const char* kReloadCaptchaImage = "recover_password_reload_capcha";
    // The grey 14-point note's styles, its links in the configured normal colour.
    static QENMarkupLabel::StyleBook noteStyles();
    // A white card at `frame` with its hairlines along the top and the bottom.
    static void layoutCard(ui::View& card, ui::View& topLine, ui::View& bottomLine, const ui::Rect& frame);
    // Lays the scroll view over `bounds` and its canvas exactly as large.
    static void layoutScroll(ui::ScrollView& scroll, ui::View& canvas, const ui::Rect& bounds);
};
