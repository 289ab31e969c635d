/*
 * Builds a row of keys above the keyboard and types a key's title into the attached input. A tap
 * reaches handleTap through a weak pointer to the bar, and typeAtCursor then edits the text of
 * whichever kind of input is attached. Keys and separators are not stored in fields:
 * layoutSubviews finds them again by tag, so the tags given at building and those looked up at
 * layout must stay in step. The content has to be built before layout has anything to place.
 */
#include "shellui/RCKeyboardToolbar.h"

#include "platform/foundation/Unicode.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <algorithm>

namespace {

// Must not exceed the number of titles in keyArray(), since keys.at(i) throws beyond its end.
constexpr int kKeys = 5;
// Height the keys are built with; layoutSubviews sets them to kHeight.
constexpr double kKeyHeightBuilt = 39;
constexpr char16_t kSixPerEmSpace = u'\u2006';

// Ends a composition, puts `title` at the cursor (no veto: the key is typed
// as code types) and drops six-per-em spaces; answers the new UTF-16 length.
template <class Input> std::size_t typeAtCursor(Input& input, const std::u16string& title)
{
    // Comes first, so that the text and selection read below no longer belong to a running
    // composition.
    input.unmarkText();
    std::u16string text = foundation::Unicode::toUtf16(input.text());
    const ui::TextRange selection = input.selectedRange();
    // Both ends are clamped to the text's length, because replace() throws when its start lies
    // past the end. A selection with length is overwritten; a bare cursor has from == to and only
    // inserts.
    const std::size_t from = std::min(selection.location, text.size());
    const std::size_t to = std::min(selection.end(), text.size());
    text.replace(from, to - from, title);
    std::size_t caret = from + title.size();
    if (text.find(kSixPerEmSpace) != std::u16string::npos) {
        // Counts the spaces before the caret while they are still in the text, since erasing them
        // shifts the caret left by that many. For "a", a six-per-em space, "b" with the cursor at
        // 3, typing "." gives four units and caret 4; one space goes, leaving "ab." with caret 3.
        caret -= std::count(text.begin(), text.begin() + caret, kSixPerEmSpace);
        std::erase(text, kSixPerEmSpace);
    }
    input.setText(foundation::Unicode::toUtf8(text));
    // Set after the text, because the caret is an offset into the new text.
    input.setSelectedRange({ caret, 0 });
    return text.size();
}

} // namespace

const std::vector<std::string>& RCKeyboardToolbar::keyArray()
{
    static const std::vector<std::string> keys { "www.", ".", "/", ".com", ".cn" };
    return keys;
}

RCKeyboardToolbar::RCKeyboardToolbar()
    : ui::View(ui::Rect { 0, 0, 320, kHeight })
{
}

// The content is built here and not in the constructor, because the keys need a weak pointer to
// the bar and no shared_ptr owns it until make_shared returns.
std::shared_ptr<RCKeyboardToolbar> RCKeyboardToolbar::make()
{
    auto bar = std::make_shared<RCKeyboardToolbar>();
    bar->addSubview(bar->inputAccessoryView());
    return bar;
}

std::shared_ptr<RCKeyboardToolbar> RCKeyboardToolbar::addToTextField(const std::shared_ptr<ui::View>& input)
{
    auto field = std::dynamic_pointer_cast<ui::TextField>(input);
    auto textView = std::dynamic_pointer_cast<ui::TextView>(input);
    // A null input fails both casts too, so it also throws. The check stands before make(), so a
    // refused view gets no bar.
    if (!field && !textView)
        throw std::invalid_argument(kNotATextInput);
    auto bar = make();
    bar->m_textView = input;
    if (field)
        field->setInputAccessoryView(bar);
    else
        textView->setInputAccessoryView(bar);
    return bar;
}

// Each call builds new content and replaces the two stored views, but leaves adding it to the bar
// to the caller, as make() does.
std::shared_ptr<ui::View> RCKeyboardToolbar::inputAccessoryView()
{
    const double width = bounds().width();
    m_toolbarView = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kHeight });
    m_toolbarView->setBackgroundColor(ui::Color::fromHex(0xFCFCFD, 1));
    m_topBorder = std::make_shared<ui::View>(ui::Rect { 0, 0, width, 0.5 });
    m_topBorder->setBackgroundColor(ui::Color::white(0.678));

    // The bar holds its keys through the content, so a strong pointer in a key's target would form
    // a cycle.
    auto weak = ui::View::weakOf(*this);
    const auto& keys = keyArray();
    for (int i = 0; i < kKeys; ++i) {
        // The width is split evenly: at 320 points each key is 64 wide and they start at 0, 64,
        // 128, 192 and 256.
        auto key = ui::Button::make({ i * width / kKeys, 0, width / kKeys, kKeyHeightBuilt });
        key->setBackgroundColor(ui::Color::clear());
        key->setTitle(keys.at(i), ui::ControlStateNormal);
        key->titleLabel()->setFont(ui::Font::systemFont(15));
        key->setTitleColor(ui::Color::rgb(37, 37, 37), ui::ControlStateNormal);
        key->setTitleColor(ui::Color::white(1), ui::ControlStateHighlighted);
        key->setBackgroundImage(ui::Image::named("keyBoard_BG"), ui::ControlStateHighlighted);
        key->setTag(kFirstKeyTag + i);
        key->addTarget(
            weak,
            [](RCKeyboardToolbar& self, ui::Control& control) {
                self.handleTap(static_cast<ui::Button&>(control));
            },
            ui::ControlEventTouchUpInside);
        m_toolbarView->addSubview(key);
    }
    // Separators stand only between keys, so there is one fewer than keys. The first, k = 1, gets
    // tag 201 and sits at x = 64 on a 320-point bar.
    for (int k = 1; k < kKeys; ++k) {
        auto separator = std::make_shared<ui::View>(ui::Rect { k * width / kKeys, 4, 0.5, 28 });
        separator->setBackgroundColor(ui::Color::rgb(189, 191, 194));
        separator->setTag(kFirstSeparatorTag + k - 1);
        m_toolbarView->addSubview(separator);
    }
    // The hairline lies over the keys, as a layer of the content would.
    m_toolbarView->addSubview(m_topBorder);
    return m_toolbarView;
}

void RCKeyboardToolbar::layoutSubviews()
{
    // Layout may come before the content is built.
    if (!m_toolbarView)
        return;
    const ui::Rect area = bounds();
    m_toolbarView->setFrame(area);
    const double width = area.width();
    m_topBorder->setFrame({ 0, 0, width, 0.5 });
    // Repeats the split used at building with the current width: at 375 points each key becomes 75
    // wide.
    for (int i = 0; i < kKeys; ++i)
        if (auto key = m_toolbarView->viewWithTag(kFirstKeyTag + i))
            key->setFrame({ i * width / kKeys, 0, width / kKeys, kHeight });
    for (int k = 1; k < kKeys; ++k)
        if (auto separator = m_toolbarView->viewWithTag(kFirstSeparatorTag + k - 1))
            separator->setFrame({ k * width / kKeys, 4, 0.5, 28 });
}

void RCKeyboardToolbar::handleTap(ui::Button& key)
{
    // The desktop has no input click to play.
    const std::string title = key.titleForState(ui::ControlStateNormal).value_or("");
    const std::u16string typed = foundation::Unicode::toUtf16(title);
    // Empty once the input is gone; both casts below then fail and the tap does nothing.
    auto input = m_textView.lock();
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(input)) {
        const std::size_t length = typeAtCursor(*field, typed);
        // The delegate hears of the change after it was made; its answer is not used.
        if (auto delegate = field->delegate()) {
            const std::size_t from = length >= typed.size() ? length - typed.size() : 0;
            (void)delegate->shouldChangeCharacters(*field, { from, typed.size() }, title);
        }
    } else if (auto textView = std::dynamic_pointer_cast<ui::TextView>(input)) {
        typeAtCursor(*textView, typed);
    }
}
