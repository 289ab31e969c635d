// QENCaptchaDialog is the image-captcha box the SMS-code screens lay over the
// whole window before a code is sent: a dimmed backdrop holding a 268 x 163
// white box with the captcha field and picture framed together, the error
// line "验证码错误" (hidden until a code request answered 304), and the
// buttons "取消" and "确认". The screen that owns it runs the code requests;
// the dialog fetches its own picture and reports taps.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>

class QENCaptchaDialog : public ui::ScrollView, public ui::ScrollViewDelegate {
public:
    static constexpr double kWidth = 268;
    static constexpr double kHeight = 163;
    static constexpr const char* kErrorText = "验证码错误";

    static std::shared_ptr<QENCaptchaDialog> make();

    std::function<void()> onReload;
    std::function<void()> onCancel;
    std::function<void()> onConfirm;

    // Over the whole of `window`, centred; the error line hidden.
    void showIn(ui::View& window);
    // Empties the field, hides the error line and leaves the window.
    void hide();
    bool isShowing() const { return superview() != nullptr; }
    void setCaptchaImage(std::shared_ptr<ui::Image> image);
    // Asks the account service for a new picture; a failed fetch shows the
    // "tap to reload" picture.
    void reloadCaptcha();
    void showError(bool shown) { m_captchaLabel->setHidden(!shown); }

    // Dragging the backdrop dismisses the keyboard.
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    std::shared_ptr<ui::View> captchaView() const { return m_captchaView; }
    std::shared_ptr<ui::TextField> captchaTextField() const { return m_captchaTextField; }
    std::shared_ptr<ui::Button> captchaButton() const { return m_captchaButton; }
    std::shared_ptr<ui::Label> captchaLabel() const { return m_captchaLabel; }
    std::shared_ptr<ui::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<ui::Button> confirmButton() const { return m_confirmButton; }

    void layoutSubviews() override;

private:
    void build();
    std::shared_ptr<ui::View> m_captchaView;
    std::shared_ptr<ui::TextField> m_captchaTextField;
    std::shared_ptr<ui::Button> m_captchaButton;
    std::shared_ptr<ui::Label> m_captchaLabel;
    std::shared_ptr<ui::View> m_lines[6];
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_confirmButton;
};
