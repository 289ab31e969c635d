/*
 * Builds a white root with a picture view filling it in loadView, then sets the picture in
 * viewDidLoad, which needs m_bgImgv to exist by then.
 */
#include "app/DUVOBackgroundVCtrl.h"

#include "app/CommonsImages.h"
#include "platform/ui/Screen.h"

void DUVOBackgroundVCtrl::loadView()
{
    auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
    root->setBackgroundColor(ui::Color::white(1));
    m_bgImgv = std::make_shared<ui::ImageView>(root->bounds());
    m_bgImgv->setContentMode(ui::ContentMode::ScaleAspectFill);
    root->addSubview(m_bgImgv);
    setView(root);
}

void DUVOBackgroundVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    m_bgImgv->setImage(CommonsImages::image4AllDevice("Default"));
}
