/*
 * Keeps UTF-16 text, one selection and an optional marked range in step with each other. Ranges
 * passed in go through clamp() before they touch the text, so one that runs past the end is cut
 * down to fit. Every edit leaves a caret behind the new text, and the marked range is either set
 * to that text or dropped.
 */
#include "platform/ui/TextInput.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>

namespace ui {

namespace {

    bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

std::string EditableText::utf8() const { return foundation::Unicode::toUtf8(m_text); }

void EditableText::setText(std::u16string text)
{
    m_text = std::move(text);
    m_marked.reset();
    m_selection = { m_text.size(), 0 };
}

// A start inside a surrogate pair moves back and an end inside one moves forward: in the four
// units a, high, low, b the range {2, 1} becomes {1, 2}. A location past the end gives an empty
// range at the end.
TextRange EditableText::clamp(TextRange range) const
{
    std::size_t start = std::min(range.location, m_text.size());
    // Capping the length first keeps a huge one from wrapping the sum: location 2 in five units
    // ends at min(2 + 5, 5) = 5.
    std::size_t end = std::min(range.location + std::min(range.length, m_text.size()), m_text.size());
    end = std::max(start, end);
    // Never cut a surrogate pair in two.
    if (start > 0 && start < m_text.size() && isLowSurrogate(m_text[start]))
        --start;
    if (end > 0 && end < m_text.size() && isLowSurrogate(m_text[end]))
        ++end;
    return { start, end - start };
}

void EditableText::setSelection(TextRange range) { m_selection = clamp(range); }

void EditableText::replace(TextRange range, const std::u16string& with)
{
    range = clamp(range);
    m_text.replace(range.location, range.length, with);
    m_selection = { range.location + with.size(), 0 };
    m_marked.reset();
}

void EditableText::setMarked(const std::u16string& text)
{
    // While composing, this is the marked range, so each update takes the place of the last one
    // instead of being added to it.
    TextRange range = clamp(replacementRange());
    m_text.replace(range.location, range.length, text);
    if (text.empty())
        m_marked.reset();
    else
        m_marked = TextRange { range.location, text.size() };
    m_selection = { range.location + text.size(), 0 };
}

TextRange EditableText::backwardDeletionRange() const
{
    if (m_selection.length > 0)
        return m_selection;
    std::size_t at = std::min(m_selection.location, m_text.size());
    if (at == 0)
        return { 0, 0 };
    std::size_t from = at - 1;
    // A pair goes as a whole: with the caret at 3 after a, high, low, the result is {1, 2}.
    if (from > 0 && isLowSurrogate(m_text[from]))
        --from;
    return { from, at - from };
}

bool keyboardTypes(KeyboardType type, char32_t c)
{
    bool digit = c >= U'0' && c <= U'9';
    switch (type) {
    case KeyboardType::NumberPad:
        return digit;
    case KeyboardType::PhonePad:
        return digit || c == U'+' || c == U'*' || c == U'#';
    case KeyboardType::DecimalPad:
        return digit || c == U'.';
    case KeyboardType::ASCIICapable:
        return c < 0x80;
    default:
        return true;
    }
}

int utf8ByteOffset(const std::u16string& text, std::size_t position)
{
    return static_cast<int>(foundation::Unicode::toUtf8(text.substr(0, position)).size());
}

} // namespace ui
