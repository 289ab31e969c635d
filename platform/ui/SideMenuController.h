// SideMenuController holds a content page over a background picture, with a
// menu page beside it: opening the menu shrinks the content (scale) and moves
// it to the right, showing the menu on the left; a rightward swipe over the
// content opens it (anywhere, or from the left edge only), a tap on the
// shrunk content or a leftward swipe closes it. Open and close animate over
// 0.35 s.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace ui {

class SideMenuController : public ViewController {
public:
    static constexpr double kAnimationDuration = 0.35;

    SideMenuController(std::shared_ptr<ViewController> content, std::shared_ptr<ViewController> leftMenu);

    std::shared_ptr<ViewController> contentViewController() const { return m_content; }
    std::shared_ptr<ViewController> leftMenuViewController() const { return m_leftMenu; }

    void setBackgroundImage(std::shared_ptr<Image> image);
    // A picture asked for only when the background first shows (the menu
    // opening), so a large one need not be ready for the first frame: the
    // content covers the background while the menu is closed.
    void setBackgroundImageSource(std::function<std::shared_ptr<Image>()> source);
    // The content's scale while the menu shows (1 keeps its size).
    double contentViewScaleValue = 0.7;
    bool scaleContentView = true;
    bool scaleMenuView = true;
    bool scaleBackgroundImageView = true;
    // How far the content's centre moves right past the screen's width, in portrait.
    double contentViewInPortraitOffsetCenterX = 30;
    bool contentViewShadowEnabled = false;
    bool bouncesHorizontally = true;
    bool menuPreferStatusBarHidden = false;
    int menuPreferredStatusBarStyle = 0;
    // Swiping opens the menu only while this is on.
    bool panGestureEnabled = true;
    bool panFromEdge = true;
    bool interactivePopGestureRecognizerEnabled = true;

    bool isMenuVisible() const { return m_visible; }
    void presentLeftMenuViewController();
    void hideMenuViewController();

    // Told as the menu opens and closes.
    std::function<void(bool willShow)> onMenuWillChange;
    std::function<void(bool didShow)> onMenuDidChange;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void apply(double progress);
    void setVisible(bool visible, bool animated);
    void handlePan(PanGestureRecognizer& pan);

    std::shared_ptr<ViewController> m_content;
    std::shared_ptr<ViewController> m_leftMenu;
    std::shared_ptr<ImageView> m_background;
    std::function<std::shared_ptr<Image>()> m_backgroundSource;
    std::shared_ptr<View> m_menuContainer;
    std::shared_ptr<View> m_contentContainer;
    std::shared_ptr<View> m_closeShield; // takes taps on the shrunk content
    std::shared_ptr<PanGestureRecognizer> m_pan;
    bool m_visible = false;
    double m_panStartProgress = 0;
};

} // namespace ui
