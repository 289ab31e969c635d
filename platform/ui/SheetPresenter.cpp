/*
 * Shows a controller as a bottom sheet by wrapping it in a private full-screen container that is
 * presented in its place. The container builds the dimmed ground and places the sheet when its
 * view loads, and the transition made by slide moves both in and out. Dismissal starts from a tap
 * on the dimmed ground or from SheetPresenter::dismiss, which finds the container as the sheet's
 * parent. Both set the container's leaving flag, so a tap during the slide out does nothing.
 */
#include "platform/ui/SheetPresenter.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ui {

namespace {

    // Holds the sheet's controller as a child, with the dimmed ground behind it.
    class SheetContainer : public ViewController {
    public:
        SheetContainer(std::shared_ptr<ViewController> content, SheetOptions options)
            : content(std::move(content))
            , options(std::move(options))
        {
            setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
        }
        std::shared_ptr<ViewController> content;
        SheetOptions options;
        std::shared_ptr<View> dim;

        void loadView() override { setView(std::make_shared<View>(Screen::main().bounds())); }
        void viewDidLoad() override
        {
            auto root = view();
            dim = std::make_shared<View>(root->bounds());
            dim->setBackgroundColor(Color::black().withAlpha(options.dimAlpha));
            root->addSubview(dim);
            // The container owns dim, and dim's recognizer holds this closure, so a strong pointer
            // here would keep the container alive in a cycle.
            std::weak_ptr<ViewController> weak = weak_from_this();
            dim->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
                auto self = std::static_pointer_cast<SheetContainer>(weak.lock());
                if (!self || !self->options.dismissOnTapOutside || self->leaving)
                    return;
                self->leaving = true;
                // Copied out so that the completion does not need the container to be alive still.
                // SheetPresenter::dismiss does not run this callback.
                auto callback = self->options.onDismissedByTap;
                self->dismissViewController(true, [callback] {
                    if (callback)
                        callback();
                });
            }));
            addChildViewController(content);
            auto sheet = content->view();
            Rect b = root->bounds();
            // A sheet without a height gets half the screen. In a root 800 high, a 300 high sheet
            // starts at y = 500, and one with height 0 starts at 400.
            double h = sheet->frame().height() > 0 ? sheet->frame().height() : b.height() / 2;
            sheet->setFrame({ b.x(), b.maxY() - h, b.width(), h });
            root->addSubview(sheet);
            content->didMoveToParentViewController(this);
        }
        bool leaving = false;
    };

    ModalTransition slide(double duration)
    {
        ModalTransition t;
        t.animate = [duration](View&, View& presented, bool presenting, std::function<void()> done) {
            // Looked up from the presented view and not captured, since the container stores this
            // transition and a strong capture would form a cycle.
            auto* container = dynamic_cast<SheetContainer*>(presented.viewController());
            if (!container || duration <= 0) {
                // Every path has to reach done, also when there is nothing to animate, because the
                // transition's end is reported through it.
                done();
                return;
            }
            auto sheet = container->content->view();
            auto dim = container->dim;
            // The distance that puts the sheet's top at the bottom edge: 800 - 500 = 300 for a 300
            // high sheet.
            double shift = presented.bounds().maxY() - sheet->frame().minY();
            if (presenting) {
                // The starting position must take effect at once, so that the animation below has
                // somewhere to start from.
                View::performWithoutAnimation([&] {
                    dim->setAlpha(0);
                    sheet->setTransform(AffineTransform::translation(0, shift));
                });
                View::animate(
                    duration, 0, AnimationOptionCurveEaseOut,
                    [&] {
                        dim->setAlpha(1);
                        sheet->setTransform({});
                    },
                    [done](bool) { done(); });
            } else {
                View::animate(
                    duration, 0, AnimationOptionCurveEaseIn,
                    [&] {
                        dim->setAlpha(0);
                        sheet->setTransform(AffineTransform::translation(0, shift));
                    },
                    [done, sheet](bool) {
                        // Takes the shift off again once the sheet is out of sight, so its view
                        // can be shown later in its normal place.
                        View::performWithoutAnimation([&] { sheet->setTransform({}); });
                        done();
                    });
            }
        };
        return t;
    }

} // namespace

void SheetPresenter::present(ViewController& presenting, const std::shared_ptr<ViewController>& sheet,
    bool animated, std::function<void()> completion, SheetOptions options)
{
    // A null sheet is ignored, and completion is not run.
    if (!sheet)
        return;
    double duration = animated ? options.duration : 0;
    auto container = std::make_shared<SheetContainer>(sheet, std::move(options));
    container->setModalTransition(slide(duration));
    presenting.presentViewController(container, animated, std::move(completion));
}

bool SheetPresenter::dismiss(ViewController& sheet, bool animated, std::function<void()> completion)
{
    // Matches just a direct child of the container; a controller nested deeper in the sheet gives
    // false, and its completion is not run.
    auto parent = std::dynamic_pointer_cast<SheetContainer>(sheet.parentViewController());
    if (!parent)
        return false;
    parent->leaving = true;
    // Replaces the transition from present, whose duration is 0 if the sheet was shown without
    // animation, so that this dismissal follows its own animated flag.
    parent->setModalTransition(slide(animated ? parent->options.duration : 0));
    parent->dismissViewController(animated, std::move(completion));
    return true;
}

bool SheetPresenter::isPresentedAsSheet(const ViewController& controller)
{
    return dynamic_cast<SheetContainer*>(controller.parentViewController().get()) != nullptr;
}

} // namespace ui
