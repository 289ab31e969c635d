/*
 * Filters a text field's edit actions: paste and both selections are refused outright, while cut
 * and copy depend on a non-empty selected range.
 */
#include "accountscreens/DisablePerseTextField.h"

bool DisablePerseTextField::canPerformAction(EditAction action) const
{
    switch (action) {
    case EditAction::Paste:
    case EditAction::Select:
    case EditAction::SelectAll:
        return false;
    case EditAction::Cut:
    case EditAction::Copy:
        return selectedRange().length > 0;
    }
    return false;
}

void DisablePerseTextField::selectAll()
{
    if (canPerformAction(EditAction::SelectAll))
        ui::TextField::selectAll();
}
