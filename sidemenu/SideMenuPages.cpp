/*
 * Creates the side menu's own pages and hands them out as plain view controllers, so callers need
 * not include the page classes. Each call makes a new page that the caller shares ownership of.
 */
#include "sidemenu/SideMenuPages.h"

#include "sidemenu/DUVOAboutVCtrl.h"
#include "sidemenu/DUVOBookMineVCtrl.h"
#include "sidemenu/DUVOEditProfile.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"
#include "sidemenu/DUVOIndividualCenterVCtrl.h"
#include "sidemenu/RCProtocolController.h"
#include "sidemenu/SideMenuLinks.h"

std::shared_ptr<ui::ViewController> SideMenuPages::makeIndividualCenter()
{
    return std::make_shared<DUVOIndividualCenterVCtrl>();
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeEditProfile()
{
    return std::make_shared<DUVOEditProfile>();
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeFeedback()
{
    return std::make_shared<DUVOFeedbackVCtrl>();
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeBookMine()
{
    return std::make_shared<DUVOBookMineVCtrl>();
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeAbout() { return std::make_shared<DUVOAboutVCtrl>(); }

std::shared_ptr<ui::ViewController> SideMenuPages::makeProtocol(int type)
{
    auto page = std::make_shared<RCProtocolController>();
    // The type is set before the page is handed out, and it is passed on without a range check.
    page->setType(type);
    return page;
}
