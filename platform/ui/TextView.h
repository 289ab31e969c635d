// TextView edits text of several lines, wrapped to its width, scrolling when
// it grows taller than the view. Like TextField it shows the caret, the
// selection and a composition underlined, and asks its delegate before every
// change with the replaced range in UTF-16 units.
#pragma once

#include "platform/ui/EditingView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextDrawing.h"

#include <memory>
#include <string>

namespace ui {

class TextView;

// Deriving from ScrollViewDelegate lets one object answer for both scrolling and editing. The
// defaults allow everything and do nothing, so a delegate overrides just what it needs.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) { }
    // `range` counts UTF-16 units but `replacement` is UTF-8, so its size() is not the number of
    // units added: "é" is two bytes and one unit.
    virtual bool shouldChangeText(TextView&, TextRange range, const std::string& replacement)
    {
        (void)range;
        (void)replacement;
        return true;
    }
    // Called after the text has been laid out and scrolled, before the notification is posted.
    // setText() does not lead here, so a delegate may call it from this method without being
    // called again.
    virtual void textViewDidChange(TextView&) { }
};

// The text, selection and composition live in the inherited m_editor; this class adds the looks,
// the delegate and the answers to the editing hooks, which are the private overrides.
class TextView : public EditingView<ScrollView> {
public:
    static constexpr const char* kTextDidChangeNotification = "UITextViewTextDidChangeNotification";

    explicit TextView(const Rect& frame = {});

    void setText(const std::string& text);
    Font font() const { return m_font; }
    // A font changes where lines break and how tall they are, so the content size is measured
    // again; a colour needs only a redraw.
    void setFont(const Font& font) { m_font = font, relayout(); }
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color, setNeedsDisplay(); }
    EdgeInsets textContainerInset() const { return m_inset; }
    void setTextContainerInset(const EdgeInsets& inset) { m_inset = inset, relayout(); }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
    // Null once the delegate has been destroyed, so callers test the result and hold it for the
    // length of the call.
    std::shared_ptr<TextViewDelegate> delegate() const { return m_delegate.lock(); }

    bool canBecomeFirstResponder() const override { return m_editable; }
    void insertText(const std::string& text) override;
    Rect caretRectInWindow() const override;

    std::string displayText() const override { return text(); }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    void touchesEnded(const Touches& touches) override;

private:
    bool shouldBeginEditing() override;
    void didBeginEditing() override;
    bool shouldEndEditing() override;
    void didEndEditing() override;
    bool shouldChangeText(TextRange range, const std::string& replacement) override;
    void textDidChange() override;
    // Composed text is already part of the editor's text and may wrap onto a new line, so a redraw
    // alone would leave the content height stale.
    void compositionDidChange() override { relayout(); }
    void relayout();
    Rect caretRect() const;

    Font m_font = Font::systemFont(17);
    Color m_textColor = Color::black();
    Color m_tint = Color::rgb(0, 122, 255);
    EdgeInsets m_inset { 8, 5, 8, 5 };
    bool m_editable = true;
    // Weak, so the view does not keep its delegate alive; someone else has to own it.
    std::weak_ptr<TextViewDelegate> m_delegate;
};

} // namespace ui
