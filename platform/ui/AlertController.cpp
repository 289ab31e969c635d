/*
 * Shows an alert or an action sheet and reports the one action chosen. viewDidLoad() makes the
 * dimmed ground, then build() makes the box, its texts and buttons, and layoutBox() puts them in
 * place; adding an action later builds the boxes anew. Button taps, a tap beside a sheet and
 * chooseAction() all end in choose(), which dismisses the controller and runs the action's handler
 * afterwards. The transition set in the constructor animates the same views both ways.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cairo.h>
#include <cmath>

namespace ui {

namespace {

    const Color kTint = Color::rgb(0, 122, 255);
    const Color kDestructive = Color::rgb(255, 59, 48);
    const Color kLine = Color::rgb(219, 219, 223);
    constexpr double kCorner = 13;
    constexpr double kSheetMargin = 10;

    // Takes no touches, so the line between two side-by-side buttons, which lies over them, does
    // not block a tap.
    std::shared_ptr<View> line()
    {
        auto v = std::make_shared<View>();
        v->setUserInteractionEnabled(false);
        v->setBackgroundColor(kLine);
        return v;
    }

    // The dimmed ground behind the box; touches on it go nowhere else.
    class DimView : public View {
    public:
        DimView() { setBackgroundColor(Color::black().withAlpha(0.4)); }
    };

    // The box of an alert or a sheet group: rounded, nearly white.
    class AlertBox : public View {
    public:
        AlertBox()
        {
            setBackgroundColor(Color::white(0.98));
            setCornerRadius(kCorner);
            // Keeps the square highlight of a pressed button inside the rounded corners.
            setClipsToBounds(true);
        }
    };

} // namespace

AlertButton::AlertButton(AlertAction action, AlertControllerStyle style)
    : m_action(std::move(action))
    , m_style(style)
{
    setEnabled(m_action.enabled);
}

void AlertButton::draw(cairo_t* cr, const Rect&)
{
    Rect b = bounds();
    if (isHighlighted()) {
        Color::white(0.88).setSource(cr);
        cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
        cairo_fill(cr);
    }
    TextStyle style;
    bool sheet = m_style == AlertControllerStyle::ActionSheet;
    bool cancel = m_action.style == AlertActionStyle::Cancel;
    style.font = cancel ? Font::boldSystemFont(sheet ? 20 : 17) : Font::systemFont(sheet ? 20 : 17);
    // Being disabled comes first, so a disabled destructive action is grey, not red.
    style.color = !isEnabled()                            ? Color::white(0.6)
        : m_action.style == AlertActionStyle::Destructive ? kDestructive
                                                          : kTint;
    style.alignment = TextAlignment::Center;
    TextDrawing::draw(cr, m_action.title, style, b.insetBy(8, 0));
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : m_message(std::move(message))
    , m_style(style)
{
    setTitle(std::move(title));
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    bool sheet = style == AlertControllerStyle::ActionSheet;
    ModalTransition transition;
    // Captures only the style; the controller is found through the presented view each time the
    // transition runs.
    transition.animate
        = [sheet](View& container, View& presented, bool presenting, std::function<void()> done) {
              (void)container;
              auto* controller = presented.viewController();
              auto* self = dynamic_cast<AlertController*>(controller);
              // done() is called even with nothing to animate, so that whoever waits for the
              // transition can go on.
              if (!self) {
                  done();
                  return;
              }
              auto dim = self->m_dim;
              auto box = self->m_box;
              auto cancelBox = self->m_cancelBox;
              // The shift below is worked out from the box's frame, so layout has to be settled
              // first.
              presented.layoutIfNeeded();
              double h = presented.bounds().height();
              auto place = [&](bool shown) {
                  dim->setAlpha(shown ? 1 : 0);
                  if (sheet) {
                      // Moves the top of the box to the bottom edge: in a view 800 high with the
                      // box at 600 the shift is 200. The cancel box, which lies lower, moves by
                      // the same amount, so the gap between them stays.
                      double shift = shown ? 0 : h - box->frame().minY();
                      box->setTransform(AffineTransform::translation(0, shift));
                      if (cancelBox)
                          cancelBox->setTransform(AffineTransform::translation(0, shift));
                  } else {
                      box->setAlpha(shown ? 1 : 0);
                      box->setTransform(shown ? AffineTransform() : AffineTransform::scale(1.15, 1.15));
                  }
              };
              if (presenting) {
                  // Sets the hidden state at once, so that the animation has a state to start
                  // from.
                  View::performWithoutAnimation([&] { place(false); });
                  View::animate(
                      sheet ? 0.3 : 0.25, 0, AnimationOptionCurveEaseOut, [&] { place(true); },
                      [done](bool) { done(); });
              } else {
                  View::animate(
                      sheet ? 0.25 : 0.2, 0, AnimationOptionCurveEaseIn,
                      [&] {
                          // For an alert place(false) also enlarges the box. The transform is put
                          // back right after, so an alert leaves by fading alone, without growing.
                          place(false);
                          if (!sheet)
                              box->setTransform(AffineTransform());
                      },
                      [done](bool) { done(); });
              }
          };
    setModalTransition(std::move(transition));
}

std::shared_ptr<AlertController> AlertController::make(
    std::string title, std::string message, AlertControllerStyle style)
{
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

// Before the view is loaded the action is only stored, and viewDidLoad() builds the buttons.
// Afterwards everything is rebuilt, because the number of actions decides how the buttons are
// arranged.
void AlertController::addAction(AlertAction action)
{
    m_actions.push_back(std::move(action));
    if (isViewLoaded())
        build();
}

void AlertController::loadView()
{
    auto view = std::make_shared<View>(Screen::main().bounds());
    setView(view);
}

void AlertController::viewDidLoad()
{
    // Added before build() so that it lies beneath the boxes, and because layoutBox() sets its
    // frame.
    m_dim = std::make_shared<DimView>();
    view()->addSubview(m_dim);
    if (m_style == AlertControllerStyle::ActionSheet) {
        // Weak, as the controller owns the view that holds this recognizer; a strong pointer would
        // keep both alive for good.
        std::weak_ptr<ViewController> weak = weak_from_this();
        m_dim->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            auto self = std::static_pointer_cast<AlertController>(weak.lock());
            if (!self)
                return;
            // Tapping beside a sheet picks its first cancel action. A sheet without one ignores
            // the tap.
            for (std::size_t i = 0; i < self->m_actions.size(); ++i)
                if (self->m_actions[i].style == AlertActionStyle::Cancel) {
                    self->choose(i);
                    return;
                }
        }));
    }
    build();
}

// Throws away the boxes and buttons of an earlier call and makes them from m_actions. m_dim must
// exist already. Throughout, y is the height filled so far and in the end becomes the height of
// the box.
void AlertController::build()
{
    if (m_box)
        m_box->removeFromSuperview();
    if (m_cancelBox)
        m_cancelBox->removeFromSuperview();
    // Not every build makes a cancel box, and layoutBox() leaves room for one whenever this is
    // set.
    m_cancelBox.reset();
    m_buttons.clear();
    auto root = view();
    m_box = std::make_shared<AlertBox>();
    root->addSubview(m_box);
    bool sheet = m_style == AlertControllerStyle::ActionSheet;
    double width = sheet ? root->bounds().width() - 2 * kSheetMargin : kAlertWidth;
    double y = 0;
    if (!title().empty() || !m_message.empty()) {
        y = sheet ? 14 : 20;
        // Takes y by reference, so each label starts where the one before it ended, with 16 points
        // free on either side.
        auto addText = [&](const std::string& text, const Font& font, const Color& color) {
            auto label = std::make_shared<Label>();
            label->setText(text);
            label->setFont(font);
            label->setTextColor(color);
            label->setTextAlignment(TextAlignment::Center);
            label->setNumberOfLines(0);
            label->setLineBreakMode(LineBreakMode::WordWrap);
            Size s = label->sizeThatFits({ width - 32, 0 });
            label->setFrame({ 16, y, width - 32, s.height });
            m_box->addSubview(label);
            y += s.height;
        };
        Color grey = Color::rgb(143, 143, 143);
        if (!title().empty())
            addText(title(), sheet ? Font::boldSystemFont(13) : Font::boldSystemFont(17),
                sheet ? grey : Color::black());
        if (!title().empty() && !m_message.empty())
            y += 4;
        if (!m_message.empty())
            addText(m_message, Font::systemFont(13), sheet ? grey : Color::black());
        y += sheet ? 14 : 20;
    }
    double buttonHeight = sheet ? kSheetButtonHeight : kAlertButtonHeight;
    std::vector<std::size_t> order;
    std::optional<std::size_t> cancel;
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        // Only the first cancel action is set apart; a further one stays among the others in the
        // order it was added.
        if (m_actions[i].style == AlertActionStyle::Cancel && !cancel)
            cancel = i;
        else
            order.push_back(i);
    }
    auto makeButton = [&](std::size_t index) {
        auto button = std::make_shared<AlertButton>(m_actions[index], m_style);
        std::weak_ptr<ViewController> weak = weak_from_this();
        // The index refers to m_actions, not to the button's place on screen, so reordering the
        // buttons does not change which action runs.
        button->addAction(
            [weak, index](Control&) {
                if (auto self = std::static_pointer_cast<AlertController>(weak.lock()))
                    self->choose(index);
            },
            ControlEventTouchUpInside);
        m_buttons.push_back(button);
        return button;
    };
    // With a cancel action, order holds exactly the other one: for "OK" and then a cancel action,
    // cancel is 1 and order is { 0 }, which puts the pair as 1, 0. Without one, both keep the
    // order they were added in.
    if (!sheet && m_actions.size() == 2) {
        // Two buttons share a row, the cancel one at the left.
        std::vector<std::size_t> pair = cancel ? std::vector<std::size_t> { *cancel, order[0] } : order;
        auto top = line();
        top->setFrame({ 0, y, width, Screen::main().hairline() });
        m_box->addSubview(top);
        for (std::size_t k = 0; k < 2; ++k) {
            auto button = makeButton(pair[k]);
            button->setFrame({ k * width / 2, y, width / 2, buttonHeight });
            m_box->addSubview(button);
        }
        auto middle = line();
        middle->setFrame({ width / 2, y, Screen::main().hairline(), buttonHeight });
        m_box->addSubview(middle);
        y += buttonHeight;
    } else {
        // A stacked alert has its cancel button at the bottom; a sheet puts it in a box of its own
        // further down.
        if (!sheet && cancel)
            order.push_back(*cancel);
        for (std::size_t index : order) {
            // y is 0 only for the first button of a box without texts, which needs no line above
            // it.
            if (y > 0) {
                auto separator = line();
                separator->setFrame({ 0, y, width, Screen::main().hairline() });
                m_box->addSubview(separator);
            }
            auto button = makeButton(index);
            button->setFrame({ 0, y, width, buttonHeight });
            m_box->addSubview(button);
            y += buttonHeight;
        }
    }
    // Only the size is set here; layoutBox() gives the position through the centre.
    m_box->setBounds({ 0, 0, width, y });
    if (sheet && cancel) {
        m_cancelBox = std::make_shared<AlertBox>();
        m_cancelBox->setBackgroundColor(Color::white(1));
        auto button = makeButton(*cancel);
        button->setFrame({ 0, 0, width, buttonHeight });
        m_cancelBox->addSubview(button);
        m_cancelBox->setBounds({ 0, 0, width, buttonHeight });
        root->addSubview(m_cancelBox);
    }
    layoutBox();
}

// Centres an alert; stacks a sheet upwards from the bottom margin. In a view 800 high, a cancel
// box 50 high is centred at 765, and bottom becomes 790 - 58 = 732, so a box 200 high is centred
// at 632.
void AlertController::layoutBox()
{
    auto root = view();
    Rect b = root->bounds();
    m_dim->setFrame(b);
    Size box = m_box->bounds().size;
    if (m_style == AlertControllerStyle::Alert) {
        m_box->setCenter({ b.midX(), b.midY() });
        return;
    }
    double bottom = b.maxY() - kSheetMargin;
    if (m_cancelBox) {
        Size c = m_cancelBox->bounds().size;
        m_cancelBox->setCenter({ b.midX(), bottom - c.height / 2 });
        bottom -= c.height + 8;
    }
    m_box->setCenter({ b.midX(), bottom - box.height / 2 });
}

// Picks an action by title as if its button had been tapped. Among equal titles the first enabled
// one wins; false means no match, or that a choice was made before.
bool AlertController::chooseAction(const std::string& title)
{
    if (m_chosen)
        return false;
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        if (m_actions[i].title == title && m_actions[i].enabled) {
            choose(i);
            return true;
        }
    return false;
}

// Takes effect once in the controller's life. m_chosen is set before the dismissal starts, so a
// second tap during the animation finds it set and returns.
void AlertController::choose(std::size_t index)
{
    if (m_chosen || index >= m_actions.size())
        return;
    m_chosen = true;
    view()->setUserInteractionEnabled(false);
    auto handler = m_actions[index].handler;
    // Keeps the controller alive until the dismissal has completed, even if its presenter lets go
    // of it sooner.
    auto keep = shared_from_this();
    // The handler waits for the dismissal to complete, so it does not run while the alert is still
    // leaving. An action may have no handler.
    dismissViewController(true, [keep, handler] {
        if (handler)
            handler();
    });
}

} // namespace ui
