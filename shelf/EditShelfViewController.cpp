/*
 * Builds a fixed-height strip with two buttons and passes their taps to a weakly held delegate.
 * The buttons are created in viewDidLoad, so the accessors ask for the view first and the update
 * methods go through the accessors, which lets a caller set a count or title before the strip is
 * on screen. No selection is kept here: counts and titles arrive as arguments and are written
 * straight to the buttons.
 */
#include "shelf/EditShelfViewController.h"

#include "platform/ui/Screen.h"

namespace {

ui::Color systemGrey() { return ui::Color::rgb(142, 142, 147); }

} // namespace

std::shared_ptr<ui::Button> EditShelfViewController::deleteButton()
{
    // Called for its side effect: the first access loads the view, and viewDidLoad creates the
    // button. Without it the field would still be null.
    view();
    return m_deleteButton;
}

std::shared_ptr<ui::Button> EditShelfViewController::seletedAllButton()
{
    view();
    return m_seletedAllButton;
}

void EditShelfViewController::loadView()
{
    double width = ui::Screen::main().bounds().width();
    setView(std::make_shared<ui::View>(ui::Rect { 0, 0, width, kHeight }));
}

void EditShelfViewController::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::black().withAlpha(0.85));
    double width = root->bounds().width();
    // Two buttons of one width: 20 from the edges, 25 apart, 35 high, centred.
    double buttonWidth = (width - 20 - 20 - 25) / 2;
    // On a 320-wide screen each button is (320 - 65) / 2 = 127.5 wide and y is (55 - 35) / 2 = 10;
    // the second button starts at 172.5 and ends at 300, leaving the 20 margin.
    double y = (kHeight - 35) / 2;

    m_deleteButton = ui::Button::make({ 20, y, buttonWidth, 35 });
    m_deleteButton->setTitle("删除(0)", ui::ControlStateNormal);
    m_deleteButton->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    m_deleteButton->setTitleColor(ui::Color::rgb(252, 145, 141), ui::ControlStateHighlighted);
    m_deleteButton->setTitleColor(ui::Color::rgb(153, 153, 153), ui::ControlStateDisabled);
    m_deleteButton->titleLabel()->setFont(ui::Font::systemFont(15));
    m_deleteButton->setCornerRadius(5);
    // Same state as updateDeleteBookNumber(0) gives: disabled, grey, a count of 0. Keep the two in
    // step.
    m_deleteButton->setEnabled(false);
    m_deleteButton->setBackgroundColor(systemGrey());
    root->addSubview(m_deleteButton);

    m_seletedAllButton = ui::Button::make({ 20 + buttonWidth + 25, y, buttonWidth, 35 });
    m_seletedAllButton->setTitle(kChooseAllTitle, ui::ControlStateNormal);
    m_seletedAllButton->setTitleColor(ui::Color::rgb(51, 51, 51), ui::ControlStateNormal);
    m_seletedAllButton->setTitleColor(ui::Color::rgb(153, 153, 153), ui::ControlStateHighlighted);
    m_seletedAllButton->setTitleColor(ui::Color::rgb(153, 153, 153), ui::ControlStateDisabled);
    m_seletedAllButton->titleLabel()->setFont(ui::Font::systemFont(15));
    m_seletedAllButton->setCornerRadius(5);
    m_seletedAllButton->setBackgroundColor(ui::Color::white(1));
    root->addSubview(m_seletedAllButton);

    // The controller owns the buttons, so their handlers hold it weakly to avoid a cycle.
    // shared_from_this needs the controller to be owned by a shared_ptr before its view loads.
    std::weak_ptr<EditShelfViewController> weak
        = std::static_pointer_cast<EditShelfViewController>(shared_from_this());
    m_deleteButton->addTarget(
        weak,
        [](EditShelfViewController& self, ui::Control& sender) {
            // Looked up at each tap, so a delegate set after loading still gets it, and one that
            // is gone makes the tap do nothing.
            if (auto d = self.m_delegate.lock())
                d->deleteBooksButtonDidClick(static_cast<ui::Button&>(sender));
        },
        ui::ControlEventTouchUpInside);
    m_seletedAllButton->addTarget(
        weak,
        [](EditShelfViewController& self, ui::Control& sender) {
            if (auto d = self.m_delegate.lock())
                d->chooseAllBooksButtonDidClick(static_cast<ui::Button&>(sender));
        },
        ui::ControlEventTouchUpInside);
}

void EditShelfViewController::updateDeleteBookNumber(long count)
{
    auto button = deleteButton();
    button->setTitle("删除(" + std::to_string(count) + ")", ui::ControlStateNormal);
    button->setEnabled(count > 0);
    // Title colours are set per control state, but the background is a single value, so it has to
    // change together with the enabled flag.
    button->setBackgroundColor(count > 0 ? ui::Color::rgb(251, 78, 70) : systemGrey());
}

void EditShelfViewController::updateSelectedAllButtonTitle(const std::string& title)
{
    seletedAllButton()->setTitle(title, ui::ControlStateNormal);
}

void EditShelfViewController::updateChooseAllButtonWithBookNumber(long count)
{
    auto button = seletedAllButton();
    button->setEnabled(count > 0);
    button->setBackgroundColor(count > 0 ? ui::Color::white(1) : systemGrey());
}
