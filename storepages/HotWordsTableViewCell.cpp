/*
 * Lays the hot words out as rounded buttons, left to right and then down, each placed from the
 * frame of the one before it. Colours are read while the words are being set, so they have to be
 * set first. Tapping a button hands its title to the cell's callback.
 */
#include "storepages/HotWordsTableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

HotWordsTableViewCell::HotWordsTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "")
{
}

std::shared_ptr<HotWordsTableViewCell> HotWordsTableViewCell::make()
{
    auto cell = std::make_shared<HotWordsTableViewCell>();
    cell->build();
    return cell;
}

void HotWordsTableViewCell::setHotWords(std::vector<std::string> words)
{
    // An empty list replaces the stored words but leaves tags already on the cell in place.
    if (!words.empty())
        initWithHotWords(words);
    m_hotWords = std::move(words);
}

void HotWordsTableViewCell::initWithHotWords(const std::vector<std::string>& words)
{
    ui::Rect previous;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A blank word takes no room, yet its index still counts, so later words keep their own
        // colours.
        if (words[i].empty())
            continue;
        const ui::Color color
            = i < m_hotWordsColors.size() ? m_hotWordsColors[i] : ui::Color::rgb(151, 207, 202);
        previous = addTagWithTitle(words[i], color, previous);
    }
    auto strip = std::make_shared<ui::View>(ui::Rect { 0, 100, ui::Screen::main().bounds().width(), 10 });
    strip->setBackgroundColor(ui::Color::rgb(248, 248, 248));
    contentView()->addSubview(strip);
}

ui::Rect HotWordsTableViewCell::addTagWithTitle(
    const std::string& title, const ui::Color& color, const ui::Rect& previous)
{
    auto tag = ui::Button::make();
    tag->setTitle(title, ui::ControlStateNormal);
    tag->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    tag->titleLabel()->setFont(ui::Font::systemFont(kTagFontSize));
    tag->setBackgroundColor(color);
    tag->setCornerRadius(4);
    const ui::Size fit = tag->sizeThatFits({ 0, 0 });
    ui::Rect frame { 0, 0, fit.width + 15, 35 };

    const double screenWidth = ui::Screen::main().bounds().width();
    const double previousRight = previous.x() + previous.width();
    // A zero-sized rectangle marks the first tag. On a 375 wide screen, a previous tag ending at
    // 115 leaves 235, so a 100 wide tag goes at x 130.
    if (previous.width() == 0 && previous.height() == 0) {
        frame.origin.x = 15;
        frame.origin.y = 10;
    } else if (screenWidth - 25 - previousRight > frame.width()) {
        frame.origin.x = previousRight + 15;
        frame.origin.y = previous.y();
    } else {
        frame.origin.x = 15;
        // Tops run 10, 55, 100, so a third line falls past the limit of 60.
        frame.origin.y = previous.y() + previous.height() + 10;
    }
    tag->setFrame(frame);
    // The cell's content view holds the button, so a strong reference back would form a cycle.
    std::weak_ptr<HotWordsTableViewCell> weak = ui::View::weakOf(*this);
    tag->addTarget(
        weak,
        [](HotWordsTableViewCell& self, ui::Control& sender) {
            if (self.selectHotwords)
                self.selectHotwords(static_cast<ui::Button&>(sender).currentTitle());
        },
        ui::ControlEventTouchUpInside);
    if (frame.y() < kShownTopLimit)
        contentView()->addSubview(tag);
    return frame;
}
