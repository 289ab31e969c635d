// TextView edits text of several lines, wrapped to its width, scrolling when
// it grows taller than the view. Like TextField it shows the caret, the
// selection and a composition underlined, and asks its delegate before every
// change with the replaced range in UTF-16 units.
#pragma once

#include "platform/ui/ScrollView.h"
#include "platform/ui/TextDrawing.h"
#include "platform/ui/TextInput.h"

#include <memory>
#include <string>

namespace ui {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) { }
    virtual bool shouldChangeText(TextView&, TextRange range, const std::string& replacement)
    {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual void textViewDidChange(TextView&) { }
};

class TextView : public ScrollView, public TextInput {
public:
    static constexpr const char* kTextDidChangeNotification = "UITextViewTextDidChangeNotification";

    explicit TextView(const Rect& frame = {});

    std::string text() const { return m_editor.utf8(); }
    void setText(const std::string& text);
    Font font() const { return m_font; }
    void setFont(const Font& font) { m_font = font, relayout(); }
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color, setNeedsDisplay(); }
    EdgeInsets textContainerInset() const { return m_inset; }
    void setTextContainerInset(const EdgeInsets& inset) { m_inset = inset, relayout(); }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    void setKeyboardType(KeyboardType type) { m_keyboard = type; }
    KeyboardType keyboardType() const override { return m_keyboard; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKey = type; }
    ReturnKeyType returnKeyType() const override { return m_returnKey; }
    TextRange selectedRange() const { return m_editor.selection(); }
    void setSelectedRange(TextRange range) { m_editor.setSelection(range), setNeedsDisplay(); }
    std::optional<TextRange> markedRange() const { return m_editor.markedRange(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
    std::shared_ptr<TextViewDelegate> delegate() const { return m_delegate.lock(); }
    bool isEditing() const { return m_editing; }

    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;
    Rect caretRectInWindow() const override;

    std::string displayText() const override { return text(); }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    void touchesEnded(const Touches& touches) override;
    void didMoveToWindow() override;

private:
    bool change(TextRange range, const std::u16string& with);
    void relayout();
    void endEditing();
    Rect caretRect() const;

    EditableText m_editor;
    Font m_font = Font::systemFont(17);
    Color m_textColor = Color::black();
    Color m_tint = Color::rgb(0, 122, 255);
    EdgeInsets m_inset { 8, 5, 8, 5 };
    bool m_editable = true;
    bool m_editing = false;
    KeyboardType m_keyboard = KeyboardType::Default;
    ReturnKeyType m_returnKey = ReturnKeyType::Default;
    std::weak_ptr<TextViewDelegate> m_delegate;
};

} // namespace ui
