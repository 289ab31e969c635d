#include "sidemenu/SideMenuPages.h"

#include "sidemenu/SideMenuLinks.h"

std::shared_ptr<ui::ViewController> SideMenuPages::makeIndividualCenter()
{
    return SideMenuLinks::open(nullptr, "我的帐号");
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeEditProfile()
{
    return SideMenuLinks::open(nullptr, "编辑资料");
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeFeedback()
{
    return SideMenuLinks::open(nullptr, "问题反馈");
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeAbout()
{
    return SideMenuLinks::open(nullptr, "关于");
}

std::shared_ptr<ui::ViewController> SideMenuPages::makeProtocol(int type)
{
    (void)type;
    return SideMenuLinks::open(nullptr, "协议");
}
