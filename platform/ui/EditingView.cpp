/*
 * Runs an editing session on top of a view class and routes text changes through the subclass
 * hooks. A session opens in becomeFirstResponder and closes in endEditing, reached either by
 * resigning, which may be refused, or by leaving the window, which may not. m_editing marks the
 * session and gates deletion, composition and selecting all, while m_editor holds the text they
 * act on.
 */
#include "platform/ui/EditingView.h"

#include "platform/foundation/Unicode.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <pango/pango.h>

namespace ui {

template <class Base> bool EditingView<Base>::becomeFirstResponder()
{
    if (m_editing && this->isFirstResponder())
        return true;
    if (!this->canBecomeFirstResponder() || !this->window())
        return false;
    // The hook is asked before the base class, so a refusal leaves the first responder as it was.
    if (!shouldBeginEditing() || !Base::becomeFirstResponder())
        return false;
    m_editing = true;
    this->setNeedsDisplay();
    // The hooks run outside code that may release this view, so it holds itself until they return.
    auto keep = this->shared_from_this();
    showAccessory();
    didBeginEditing();
    return true;
}

template <class Base> void EditingView<Base>::setInputAccessoryView(std::shared_ptr<View> view)
{
    if (m_accessory && m_accessory != view)
        m_accessory->removeFromSuperview();
    m_accessory = std::move(view);
    if (m_editing)
        showAccessory();
}

template <class Base> void EditingView<Base>::showAccessory()
{
    Window* window = this->window();
    if (!m_accessory || !window)
        return;
    const Rect area = window->bounds();
    const double height = m_accessory->frame().height();
    // Placed against the bottom edge: in a window of 800 by 600 at the origin, a bar 44 high gets
    // y = 556 and width 800.
    m_accessory->setFrame({ area.x(), area.y() + area.height() - height, area.width(), height });
    window->addSubview(m_accessory);
}

template <class Base> bool EditingView<Base>::resignFirstResponder()
{
    if (!m_editing)
        return Base::resignFirstResponder();
    if (!shouldEndEditing())
        return false;
    Base::resignFirstResponder();
    endEditing();
    return true;
}

template <class Base> void EditingView<Base>::endEditing()
{
    if (!m_editing)
        return;
    // Cleared before the hook runs, so a nested call returns at once and didEndEditing runs once
    // per session.
    m_editing = false;
    m_editor.unmark();
    this->setNeedsDisplay();
    auto keep = this->shared_from_this();
    if (m_accessory)
        m_accessory->removeFromSuperview();
    didEndEditing();
}

template <class Base> void EditingView<Base>::didMoveToWindow()
{
    Base::didMoveToWindow();
    // Taken out of the window: the session ends without asking.
    if (!this->window() && m_editing) {
        // The qualified call bypasses this class's override, and with it shouldEndEditing, which
        // could otherwise refuse.
        Base::resignFirstResponder();
        endEditing();
    }
}

template <class Base> bool EditingView<Base>::change(TextRange range, const std::u16string& with)
{
    // Clamping comes first so that the veto judges the same range that is then replaced.
    range = m_editor.clamp(range);
    auto keep = this->shared_from_this();
    if (!shouldChangeText(range, foundation::Unicode::toUtf8(with)))
        return false;
    m_editor.replace(range, with);
    textDidChange();
    return true;
}

template <class Base> void EditingView<Base>::deleteBackward()
{
    if (!m_editing)
        return;
    // During a composition, one delete drops the whole composed text without asking the veto.
    if (m_editor.markedRange()) {
        setMarkedText({});
        return;
    }
    TextRange range = m_editor.backwardDeletionRange();
    // An empty range means there is nothing to delete, so neither the veto nor textDidChange is
    // called.
    if (range.length > 0)
        change(range, {});
}

template <class Base> void EditingView<Base>::setMarkedText(const std::string& text)
{
    if (!m_editing)
        return;
    // A composition is shown as is; the veto sees the committed text.
    m_editor.setMarked(foundation::Unicode::toUtf16(text));
    compositionDidChange();
}

template <class Base> void EditingView<Base>::selectAll()
{
    if (!m_editing)
        return;
    // The composition must go first, because removing it shortens the text whose length is read
    // next.
    unmarkText();
    setSelectedRange({ 0, m_editor.text().size() });
}

template <class Base> void EditingView<Base>::unmarkText()
{
    if (auto marked = m_editor.markedRange()) {
        m_editor.replace(*marked, {});
        compositionDidChange();
    }
}

void underlineComposition(PangoLayout* layout, const std::u16string& text, std::optional<TextRange> marked)
{
    if (!marked)
        return;
    PangoAttrList* attrs = pango_attr_list_new();
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    // Pango counts bytes of UTF-8 while the range counts UTF-16 units. For one ASCII letter
    // followed by two marked Chinese characters of three bytes each, units 1 to 3 become bytes 1
    // to 7.
    underline->start_index = utf8ByteOffset(text, marked->location);
    underline->end_index = utf8ByteOffset(text, marked->end());
    // The list takes ownership of the attribute, and the layout takes its own reference to the
    // list, so only the list is released here.
    pango_attr_list_insert(attrs, underline);
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}

// The member definitions live in this source file, so a further Base needs its own instantiation
// here or its users will not link.
template class EditingView<Control>;
template class EditingView<ScrollView>;

} // namespace ui
