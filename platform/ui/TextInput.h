// What text views share: the text as UTF-16 (ranges are counted in UTF-16
// units, as delegates see them), the selection, and text being composed by
// an input method (shown underlined until it is committed or cancelled).
// TextInput is what a host looks for on the first responder to hand it
// compositions and keyboard settings.
#pragma once

#include "platform/ui/Geometry.h"

#include <cstddef>
#include <optional>
#include <string>

namespace ui {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// The byte offset in UTF-8 (as Pango counts) of a UTF-16 position in `text`.
int utf8ByteOffset(const std::u16string& text, std::size_t position);

enum class KeyboardType { Default, ASCIICapable, NumberPad, PhonePad, DecimalPad, EmailAddress, URL };
enum class ReturnKeyType { Default, Go, Next, Done, Send, Search, Join };

// The text, the selection and the marked (composing) range of an editor.
class EditableText {
public:
    const std::u16string& text() const { return m_text; }
    std::string utf8() const;
    void setText(std::u16string text);
    TextRange selection() const { return m_selection; }
    void setSelection(TextRange range);
    std::optional<TextRange> markedRange() const { return m_marked; }
    // The range an insertion replaces: the composition if any, else the selection.
    TextRange replacementRange() const { return m_marked.value_or(m_selection); }
    // Replaces `range` and puts the caret after the new text; ends any composition.
    void replace(TextRange range, const std::u16string& with);
    // Shows `text` as a composition in place of the marked range (or selection).
    void setMarked(const std::u16string& text);
    void unmark() { m_marked.reset(); }
    // The range deleteBackward removes: the selection, or the character before the caret.
    TextRange backwardDeletionRange() const;
    // A range clamped to the text and not splitting a surrogate pair.
    TextRange clamp(TextRange range) const;

private:
    std::u16string m_text;
    TextRange m_selection;
    std::optional<TextRange> m_marked;
};

class TextInput {
public:
    virtual ~TextInput() = default;
    // A composition in progress; empty text ends it without inserting.
    virtual void setMarkedText(const std::string& text) = 0;
    // Commits nothing and drops the composition (the committed text comes through insertText).
    virtual void unmarkText() = 0;
    virtual KeyboardType keyboardType() const = 0;
    virtual ReturnKeyType returnKeyType() const = 0;
    // Where the caret is, in window coordinates, for the input method's candidates.
    virtual Rect caretRectInWindow() const = 0;
    // Selects the whole text (the desktop's select-all key).
    virtual void selectAll() = 0;
    // Text a person would not have shown anywhere else: a host types it
    // without the desktop's input method, whose candidate window could show it.
    virtual bool isSecureInput() const { return false; }
};

// Whether the keyboard of `type` has a key for the character: number pads
// type digits only, phone pads also "+*#", a decimal pad also ".".
bool keyboardTypes(KeyboardType type, char32_t character);

} // namespace ui
