// RCKeyboardToolbar is a bar shown above the keyboard of a text input, with
// five keys that type pieces of web addresses ("www.", ".", "/", ".com",
// ".cn") at the cursor. Main thread.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class RCKeyboardToolbar : public ui::View {
public:
    static constexpr double kHeight = 36;
    static constexpr int kFirstKeyTag = 101;
    static constexpr int kFirstSeparatorTag = 201;
    // What addToTextField throws for a view that takes no accessory (no reason given).
    static constexpr const char* kNotATextInput = "Keyboard can be attached only to text inputs";

    static const std::vector<std::string>& keyArray();

    // Makes a bar and shows it above the keyboard of `input` (a text field or
    // a text view) while it edits; throws std::invalid_argument with
    // kNotATextInput for any other view.
    static std::shared_ptr<RCKeyboardToolbar> addToTextField(const std::shared_ptr<ui::View>& input);
    // A bar 36 points high, its content built.
    static std::shared_ptr<RCKeyboardToolbar> make();
    RCKeyboardToolbar();

    // Builds the bar's content and answers it.
    std::shared_ptr<ui::View> inputAccessoryView();
    // Types the key's title into the input.
    void handleTap(ui::Button& key);

    std::shared_ptr<ui::View> toolbarView() const { return m_toolbarView; }
    std::shared_ptr<ui::View> topBorder() const { return m_topBorder; }
    // The input the bar types into; the input owns the bar, so it is kept weakly.
    std::shared_ptr<ui::View> textView() const { return m_textView.lock(); }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_toolbarView;
    std::shared_ptr<ui::View> m_topBorder;
    std::weak_ptr<ui::View> m_textView;
};
