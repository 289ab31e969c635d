#include "accountscreens/QENHotLine.h"

#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "platform/ui/Application.h"

#include <cctype>

std::string QENHotLine::display() { return QENCheckIdentifyingCodeViewController::supportPhone(); }

std::string QENHotLine::digits()
{
    std::string only;
    for (char c : display())
        if (std::isdigit(static_cast<unsigned char>(c)))
            only += c;
    return only;
}

std::string QENHotLine::sheetTitle() { return display() + "（客服）"; }

void QENHotLine::call() { ui::Application::shared().openURL("tel:" + digits()); }
