#include "sidemenu/SideMenuPages.h"

#include "sidemenu/DUVOAboutVCtrl.h"
#include "sidemenu/DUVOEditProfile.h"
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
    return SideMenuLinks::open(nullptr, "问题反馈");
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeAbout() { return std::make_shared<DUVOAboutVCtrl>(); }

std::shared_ptr<ui::ViewController> SideMenuPages::makeProtocol(int type)
{
    auto page = std::make_shared<RCProtocolController>();
    page->setType(type);
    return page;
}
