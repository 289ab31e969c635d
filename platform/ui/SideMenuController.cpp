/*
 * Stacks a background picture, a menu and a content page, and slides the content aside to show the
 * menu. The whole look follows from one number, the progress from 0 (closed) to 1 (open), which
 * apply turns into scales, centres and alpha. Buttons, taps and finished drags go through
 * setVisible, which updates m_visible and tells the callbacks, while a drag under way calls apply
 * directly and leaves m_visible as it was. Layout applies the resting progress for m_visible
 * again.
 */
#include "platform/ui/SideMenuController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

    // A sideways pan over the content: it fails for a mostly vertical move (so
    // lists keep scrolling), and when the holder says no at touch-down.
    class SideMenuPan : public PanGestureRecognizer {
    public:
        using PanGestureRecognizer::PanGestureRecognizer;
        std::function<bool(Point start)> canBegin;
        void touchesBegan(const Touches& touches) override
        {
            PanGestureRecognizer::touchesBegan(touches);
            // Read after the base call, which has to have taken up the touch in m_touch first.
            m_begin = m_touch->locationIn(view());
            if (canBegin && !canBegin(m_begin))
                setState(GestureState::Failed);
        }
        void touchesMoved(const Touches& touches) override
        {
            // The direction is judged just while the pan is undecided; once it has begun, vertical
            // drift no longer fails it. The test runs before the base call so that a vertical move
            // fails before the base class can begin the pan. Equal sideways and vertical movement
            // counts as sideways.
            if (state() == GestureState::Possible) {
                Point p = m_touch->locationIn(view());
                double dx = p.x - m_begin.x, dy = p.y - m_begin.y;
                if (std::hypot(dx, dy) >= kMinimumMovement && std::abs(dy) > std::abs(dx)) {
                    setState(GestureState::Failed);
                    return;
                }
            }
            PanGestureRecognizer::touchesMoved(touches);
        }

    private:
        Point m_begin;
    };

} // namespace

SideMenuController::SideMenuController(
    std::shared_ptr<ViewController> content, std::shared_ptr<ViewController> leftMenu)
    : m_content(std::move(content))
    , m_leftMenu(std::move(leftMenu))
{
}

void SideMenuController::setBackgroundImage(std::shared_ptr<Image> image)
{
    // Loads the view if needed, since m_background is created in viewDidLoad.
    view();
    // A source still waiting would otherwise replace this picture the next time the menu opens.
    m_backgroundSource = nullptr;
    m_background->setImage(std::move(image));
}

void SideMenuController::setBackgroundImageSource(std::function<std::shared_ptr<Image>()> source)
{
    view();
    m_background->setImage(nullptr);
    m_backgroundSource = std::move(source);
}

void SideMenuController::loadView()
{
    auto root = std::make_shared<View>(Screen::main().bounds());
    root->setBackgroundColor(Color::black());
    setView(root);
}

void SideMenuController::viewDidLoad()
{
    auto root = view();
    m_background = std::make_shared<ImageView>(root->bounds());
    m_background->setContentMode(ContentMode::ScaleAspectFill);
    root->addSubview(m_background);
    m_menuContainer = std::make_shared<View>(root->bounds());
    // Starts invisible, matching progress 0; apply raises the alpha as the menu opens.
    m_menuContainer->setAlpha(0);
    root->addSubview(m_menuContainer);
    // Added last so that it covers the background and the menu while closed.
    m_contentContainer = std::make_shared<View>(root->bounds());
    root->addSubview(m_contentContainer);
    if (m_leftMenu) {
        addChildViewController(m_leftMenu);
        m_leftMenu->view()->setFrame(m_menuContainer->bounds());
        m_menuContainer->addSubview(m_leftMenu->view());
    }
    if (m_content) {
        addChildViewController(m_content);
        m_content->view()->setFrame(m_contentContainer->bounds());
        m_contentContainer->addSubview(m_content->view());
    }
    m_closeShield = std::make_shared<View>(m_contentContainer->bounds());
    m_closeShield->setHidden(true);
    // shared_from_this needs the controller to be held by a shared_ptr before its view loads. The
    // closures keep a weak pointer because the controller owns the views and recognizers that hold
    // them.
    auto weakSelf
        = std::weak_ptr<SideMenuController>(std::static_pointer_cast<SideMenuController>(shared_from_this()));
    m_closeShield->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([weakSelf](GestureRecognizer&) {
            if (auto self = weakSelf.lock())
                self->hideMenuViewController();
        }));
    // Sits above the content inside the same container, so it moves and shrinks with it. While
    // hidden it leaves touches to the content.
    m_contentContainer->addSubview(m_closeShield);

    auto pan = std::make_shared<SideMenuPan>([weakSelf](GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock())
            self->handlePan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    pan->canBegin = [weakSelf](Point start) {
        auto self = weakSelf.lock();
        if (!self || !self->panGestureEnabled)
            return false;
        // An open menu can be dragged from anywhere. A closed one with panFromEdge on needs a
        // start within 20 of the left edge: x = 20 is accepted, 21 is not. With panGestureEnabled
        // off, the closing drag is refused too, and the tap on the shield remains.
        return self->m_visible || !self->panFromEdge || start.x <= 20;
    };
    m_pan = pan;
    root->addGestureRecognizer(m_pan);
}

void SideMenuController::viewWillLayoutSubviews()
{
    auto bounds = view()->bounds();
    View::performWithoutAnimation([&] {
        m_background->setFrame(bounds);
        // The containers carry a scale, so their size is set through bounds, which the transform
        // does not affect; apply then sets their centres.
        m_menuContainer->setBounds({ 0, 0, bounds.width(), bounds.height() });
        m_contentContainer->setBounds({ 0, 0, bounds.width(), bounds.height() });
        if (m_content)
            m_content->view()->setFrame(m_contentContainer->bounds());
        if (m_leftMenu)
            m_leftMenu->view()->setFrame(m_menuContainer->bounds());
        m_closeShield->setFrame(m_contentContainer->bounds());
        apply(m_visible ? 1 : 0);
    });
}

// 0 closed, 1 open: the content shrinks and moves right, the menu fades in.
void SideMenuController::apply(double progress)
{
    if (progress > 0 && m_backgroundSource)
        m_background->setImage(std::exchange(m_backgroundSource, nullptr)());
    auto bounds = view()->bounds();
    double w = bounds.width(), h = bounds.height();
    double scale = scaleContentView ? 1 - (1 - contentViewScaleValue) * progress : 1;
    double openX = w + contentViewInPortraitOffsetCenterX;
    m_contentContainer->setTransform(AffineTransform::scale(scale, scale));
    // With the default settings and a width of 400, progress 1 gives scale 0.7 and centre 430: the
    // content is 280 wide and starts at x = 290. Progress 0.5 gives scale 0.85 and centre 200 +
    // 230 * 0.5 = 315.
    m_contentContainer->setCenter({ w / 2 + (openX - w / 2) * progress, h / 2 });
    m_menuContainer->setCenter({ w / 2, h / 2 });
    // The menu shrinks from 1.5 to its normal size as it opens, and the background below from 1.7.
    double menuScale = scaleMenuView ? 1.5 - 0.5 * progress : 1;
    m_menuContainer->setTransform(AffineTransform::scale(menuScale, menuScale));
    m_menuContainer->setAlpha(progress);
    double backgroundScale = scaleBackgroundImageView ? 1.7 - 0.7 * progress : 1;
    m_background->setTransform(AffineTransform::scale(backgroundScale, backgroundScale));
}

void SideMenuController::setVisible(bool visible, bool animated)
{
    view();
    bool changing = visible != m_visible;
    // Runs before m_visible is updated, so isMenuVisible still gives the old state inside this
    // callback.
    if (changing && onMenuWillChange)
        onMenuWillChange(visible);
    m_visible = visible;
    m_closeShield->setHidden(!visible);
    if (m_leftMenu && changing) {
        m_leftMenu->beginAppearanceTransition(visible, animated);
    }
    auto weakSelf
        = std::weak_ptr<SideMenuController>(std::static_pointer_cast<SideMenuController>(shared_from_this()));
    // Closes the appearance transition begun above. Both depend on the same changing flag, so
    // begin and end stay paired, and a call that changes nothing reports nothing. The weak pointer
    // covers a controller released before the animation ends.
    auto done = [weakSelf, changing, visible, animated](bool) {
        auto self = weakSelf.lock();
        if (!self || !changing)
            return;
        if (self->m_leftMenu)
            self->m_leftMenu->endAppearanceTransition();
        (void)animated;
        if (self->onMenuDidChange)
            self->onMenuDidChange(visible);
    };
    if (animated)
        View::animate(
            kAnimationDuration, [this, visible] { apply(visible ? 1 : 0); }, done);
    else {
        apply(visible ? 1 : 0);
        done(true);
    }
}

void SideMenuController::presentLeftMenuViewController() { setVisible(true, true); }

void SideMenuController::hideMenuViewController() { setVisible(false, true); }

void SideMenuController::handlePan(PanGestureRecognizer& pan)
{
    double w = view()->bounds().width();
    double dx = pan.translationIn(view().get()).x;
    switch (pan.state()) {
    case GestureState::Began:
        // Progress during the drag is counted from the resting state, so one formula serves both
        // opening and closing.
        m_panStartProgress = m_visible ? 1 : 0;
        break;
    case GestureState::Changed: {
        // A drag over 80 % of the width covers the full range. At a width of 400, moving 80 to the
        // right from closed gives 0.25, and moving 160 to the left from open gives 0.5.
        double progress = m_panStartProgress + dx / (w * 0.8);
        double low = 0, high = 1;
        progress = std::clamp(progress, low, high);
        apply(progress);
        break;
    }
    case GestureState::Ended: {
        double velocity = pan.velocityIn(view().get()).x;
        double progress = std::clamp(m_panStartProgress + dx / (w * 0.8), 0.0, 1.0);
        // A fast flick decides by its direction, whatever the distance: 600 to the right opens
        // even at progress 0.1. At speeds between -500 and 500, the menu opens past the halfway
        // point.
        bool open = velocity > 500 || (velocity > -500 && progress > 0.5);
        // The state has not changed, so the views just glide back and no callbacks run.
        if (open == m_visible)
            View::animate(kAnimationDuration, [this, open] { apply(open ? 1 : 0); });
        else
            setVisible(open, true);
        break;
    }
    case GestureState::Cancelled:
        apply(m_visible ? 1 : 0);
        break;
    default:
        break;
    }
}

} // namespace ui
