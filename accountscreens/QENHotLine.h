// QENHotLine is the customer-service number of the recovery and binding
// screens: shown with hyphens (the setting "account_support_phone"), dialled
// by its digits through a "tel:" address that the application hands to the
// desktop; where nothing opens it, a toast shows the number.
#pragma once

#include <string>

class QENHotLine {
public:
    static std::string display();
    static std::string digits();
    // "<display>（客服）", the sheet's button.
    static std::string sheetTitle();
    static void call();
};
