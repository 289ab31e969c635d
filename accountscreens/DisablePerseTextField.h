// DisablePerseTextField is a text field that offers no paste and no
// selection: the register page's field for a captcha or code must be typed.
#pragma once

#include "platform/ui/TextField.h"

class DisablePerseTextField : public ui::TextField {
public:
    enum class EditAction { Cut, Copy, Paste, Select, SelectAll };
    using ui::TextField::TextField;

    // What the field's edit menu may offer: never paste or selection; cut and
    // copy when there is a selection, as any text field.
    virtual bool canPerformAction(EditAction action) const;
    // The desktop's select-all key selects nothing here either.
    void selectAll() override;
};
