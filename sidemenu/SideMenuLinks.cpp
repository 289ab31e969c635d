/*
 * Opens a page through its link, or shows a toast.
 */
#include "sidemenu/SideMenuLinks.h"

#include "shellui/APNotificationCenter.h"

SideMenuLinks& SideMenuLinks::shared()
{
    static SideMenuLinks links;
    return links;
}

std::shared_ptr<ui::ViewController> SideMenuLinks::open(const Page& link, const std::string& name)
{
    // An unset link, which would throw if called, and one returning null both reach the toast.
    if (auto page = link ? link() : nullptr)
        return page;
    notBuilt(name);
    return nullptr;
}

void SideMenuLinks::notBuilt(const std::string& name)
{
    APNotificationCenter::showMessage(name + kNotBuiltSuffix, 2);
}
