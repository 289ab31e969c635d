// EditingView<Base> is the editing that TextField and TextView share, on top
// of the view class each is: the text (UTF-16, with the selection and any
// composition), the keyboard it asks for, and the editing session. Becoming
// first responder begins it, resigning or leaving the window ends it, and
// every change of the text passes the view's veto first. Each view answers
// the hooks with its delegate's say and shows the outcome its own way.
#pragma once

#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

typedef struct _PangoLayout PangoLayout;

namespace ui {

template <class Base> class EditingView : public Base, public TextInput {
public:
    using Base::Base;

    std::string text() const { return m_editor.utf8(); }
    TextRange selectedRange() const { return m_editor.selection(); }
    void setSelectedRange(TextRange range) { m_editor.setSelection(range), this->setNeedsDisplay(); }
    std::optional<TextRange> markedRange() const { return m_editor.markedRange(); }
    bool isEditing() const { return m_editing; }
    void setKeyboardType(KeyboardType type) { m_keyboard = type; }
    KeyboardType keyboardType() const override { return m_keyboard; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKey = type; }
    ReturnKeyType returnKeyType() const override { return m_returnKey; }
    // A bar shown above the keyboard while editing: this desktop has no
    // keyboard on screen, so it sits along the bottom of the window, as wide
    // as the window and as high as its own frame.
    std::shared_ptr<View> inputAccessoryView() const { return m_accessory; }
    void setInputAccessoryView(std::shared_ptr<View> view);

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;
    void selectAll() override;
    void didMoveToWindow() override;

protected:
    virtual bool shouldBeginEditing() = 0;
    // The session has begun (isEditing() answers true).
    virtual void didBeginEditing() = 0;
    virtual bool shouldEndEditing() = 0;
    virtual void didEndEditing() = 0;
    // `range` (UTF-16 units, clamped) of the text would become `replacement`.
    virtual bool shouldChangeText(TextRange range, const std::string& replacement) = 0;
    // The text changed through change().
    virtual void textDidChange() = 0;
    // The composition changed; the text being composed is part of the text.
    virtual void compositionDidChange() = 0;

    // Replaces `range` with `with` unless the veto refuses; answers whether it did.
    bool change(TextRange range, const std::u16string& with);

    EditableText m_editor;

private:
    void endEditing();
    void showAccessory();

    bool m_editing = false;
    KeyboardType m_keyboard = KeyboardType::Default;
    ReturnKeyType m_returnKey = ReturnKeyType::Default;
    std::shared_ptr<View> m_accessory;
};

// Underlines the `marked` range of `text` (as shown: a secure field's dots) in
// a layout of it.
void underlineComposition(PangoLayout* layout, const std::u16string& text, std::optional<TextRange> marked);

} // namespace ui
