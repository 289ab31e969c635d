/*
 * Gives one support number in three forms, for display, for dialling and as a button title, all
 * derived from display() at each call so that they cannot disagree.
 */
#include "accountscreens/QENHotLine.h"

#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "platform/ui/Application.h"
#include "shellui/APNotificationCenter.h"

#include <cctype>

namespace {

constexpr int kToastSeconds = 2;

} // namespace

std::string QENHotLine::display() { return QENCheckIdentifyingCodeViewController::supportPhone(); }

std::string QENHotLine::digits()
{
    std::string only;
    // std::isdigit is undefined for negative values, hence the cast for bytes above 127. "12-34"
    // becomes "1234".
    for (char c : display())
        if (std::isdigit(static_cast<unsigned char>(c)))
            only += c;
    return only;
}

std::string QENHotLine::sheetTitle() { return display() + "（客服）"; }

void QENHotLine::call()
{
    // A desktop with nothing to dial still shows the user the number to call.
    if (!ui::Application::shared().openURL("tel:" + digits()))
        APNotificationCenter::showMessage(sheetTitle(), kToastSeconds);
}
