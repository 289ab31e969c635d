// TextField is a one-line text editor: text or placeholder, a caret, the
// selection, a composition shown underlined, secure entry (dots), a clear
// button, and the keyboard and return key it asks for. Every change goes
// through the delegate's veto first, with the range it replaces in UTF-16
// units. A tap makes it the first responder.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/EditingView.h"
#include "platform/ui/TextDrawing.h"

#include <memory>
#include <string>

namespace ui {

class Button;
class TextField;

enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class TextBorderStyle { None, Line, RoundedRect };

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    // `range` (UTF-16 units) of the current text would become `replacement`.
    virtual bool shouldChangeCharacters(TextField&, TextRange range, const std::string& replacement)
    {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

class TextField : public EditingView<Control> {
public:
    // Posted with the field as sender after every change of its text by the user.
    static constexpr const char* kTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

    explicit TextField(const Rect& frame = {});
    static std::shared_ptr<TextField> make(const Rect& frame = {});

    // Sets the text as code does: no veto, no change events.
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder)
    {
        m_placeholder = std::move(placeholder), setNeedsDisplay();
    }
    Font font() const { return m_font; }
    void setFont(const Font& font) { m_font = font, setNeedsDisplay(); }
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color, setNeedsDisplay(); }
    Color placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const Color& color) { m_placeholderColor = color, setNeedsDisplay(); }
    Font placeholderFont() const { return m_placeholderFont.value_or(m_font); }
    void setPlaceholderFont(const Font& font) { m_placeholderFont = font, setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment, setNeedsDisplay(); }
    Color tintColor() const { return m_tint; }
    void setTintColor(const Color& color) { m_tint = color, setNeedsDisplay(); }
    TextBorderStyle borderStyle() const { return m_border; }
    void setBorderStyle(TextBorderStyle style) { m_border = style, setNeedsDisplay(); }
    bool isSecureTextEntry() const { return m_secure; }
    bool isSecureInput() const override { return m_secure; }
    void setSecureTextEntry(bool secure) { m_secure = secure, setNeedsDisplay(); }
    TextFieldViewMode clearButtonMode() const { return m_clearMode; }
    void setClearButtonMode(TextFieldViewMode mode) { m_clearMode = mode, setNeedsLayout(); }
    std::shared_ptr<Button> clearButton() const { return m_clearButton; }

    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }

    // Keyboard input while first responder.
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    void insertText(const std::string& text) override;
    Rect caretRectInWindow() const override;

    std::string displayText() const override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    void endTracking(const Touch& touch) override;

private:
    bool shouldBeginEditing() override;
    void didBeginEditing() override;
    bool shouldEndEditing() override;
    void didEndEditing() override;
    bool shouldChangeText(TextRange range, const std::string& replacement) override;
    void textDidChange() override;
    void compositionDidChange() override { setNeedsDisplay(); }
    std::u16string shown() const;
    Rect textRect() const;
    void updateClearButton();

    std::string m_placeholder;
    Font m_font = Font::systemFont(17);
    std::optional<Font> m_placeholderFont;
    Color m_textColor = Color::black();
    Color m_placeholderColor = Color::rgb(199, 199, 205);
    Color m_tint = Color::rgb(0, 122, 255);
    TextAlignment m_alignment = TextAlignment::Left;
    TextBorderStyle m_border = TextBorderStyle::None;
    bool m_secure = false;
    TextFieldViewMode m_clearMode = TextFieldViewMode::Never;
    std::shared_ptr<Button> m_clearButton;
    std::weak_ptr<TextFieldDelegate> m_delegate;
};

} // namespace ui
