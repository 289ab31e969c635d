/*
 * Builds the bubble in code, sizes it to its title and arranges its two labels. The labels are
 * reached through weak references, so the methods check them for null before use. setTitle fills
 * the labels, works out the frame from the title's measured width and asks for a layout;
 * layoutSubviews then reads the labels' texts to decide whether they share the bubble or one of
 * them fills it.
 */
#include "reader/ChapterMessageView.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"

std::shared_ptr<ChapterMessageView> ChapterMessageView::loadFromNib()
{
    auto view = std::make_shared<ChapterMessageView>();
    view->setBackgroundColor(ui::Color::black());
    auto title = std::make_shared<ui::Label>();
    title->setFont(ui::Font::systemFont(kTitleFontSize));
    title->setTextAlignment(ui::TextAlignment::Center);
    auto percentage = std::make_shared<ui::Label>();
    percentage->setFont(ui::Font::systemFont(12));
    percentage->setTextAlignment(ui::TextAlignment::Center);
    view->addSubview(title);
    view->addSubview(percentage);
    view->m_titleLabel = title;
    view->m_percentageLabel = percentage;
    // Comes after the outlets are set: it reaches the labels through them and would skip both
    // otherwise.
    view->awakeFromNib();
    return view;
}

void ChapterMessageView::awakeFromNib()
{
    setCornerRadius(8);
    setClipsToBounds(true);
    if (auto title = chapterTitleLable())
        title->setText("");
    if (auto percentage = chapterPercentageLable())
        percentage->setText("");
    setAlpha(0.75);
}

void ChapterMessageView::setTitle(
    const std::optional<std::string>& title, const std::optional<std::string>& percentage)
{
    auto titleLabel = chapterTitleLable();
    auto percentageLabel = chapterPercentageLable();
    if (titleLabel) {
        titleLabel->setText(title.value_or(""));
        titleLabel->setTextColor(ui::Color::rgb(240, 240, 240));
    }
    if (percentageLabel) {
        percentageLabel->setText(percentage.value_or(""));
        percentageLabel->setTextColor(ui::Color::rgb(255, 159, 81));
    }
    ui::Rect screen = ui::Screen::main().bounds();
    ui::TextStyle style;
    style.font = ui::Font::systemFont(kTitleFontSize);
    style.numberOfLines = 0;
    style.lineBreakMode = ui::LineBreakMode::WordWrap;
    double width = ui::TextDrawing::boundingSize(title.value_or(""), style, screen.size).width;
    // On a screen 320 wide, a title 200 wide gives a bubble 220 wide at x = (320 - 200 - 20) * 0.5
    // = 50. Above 260 the width stays at 260, with 30 free on either side.
    ui::Rect frame = width > screen.width() - 60
        ? ui::Rect { 30, -55, screen.width() - 60, kHeight }
        : ui::Rect { (screen.width() - width - 20) * 0.5, -55, width + 20, kHeight };
    // A bubble with one text is 20 lower and 20 shorter, so its bottom edge stays put: -55 + 47
    // and -35 + 27 are both -8.
    if (title.value_or("").empty() || percentage.value_or("").empty())
        frame = { frame.x(), frame.y() + 20, frame.width(), kShortHeight };
    setFrame(frame);
    setNeedsLayout();
}

void ChapterMessageView::hide(bool)
{
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        0.25, [this] { setAlpha(0); },
        [weak](bool) {
            // Hidden first, so that restoring the alpha does not flash the bubble.
            if (auto self = weak.lock()) {
                self->setHidden(true);
                self->setAlpha(1);
            }
        });
}

void ChapterMessageView::layoutSubviews()
{
    auto title = chapterTitleLable();
    auto percentage = chapterPercentageLable();
    if (!title || !percentage)
        return;
    ui::Rect b = bounds();
    bool both = !title->text().empty() && !percentage->text().empty();
    if (both) {
        title->setFrame({ 10, 4, b.width() - 20, 21 });
        percentage->setFrame({ 10, 25, b.width() - 20, 18 });
        return;
    }
    auto& shown = title->text().empty() ? percentage : title;
    auto& empty = title->text().empty() ? title : percentage;
    shown->setFrame({ 10, 0, b.width() - 20, b.height() });
    empty->setFrame({ 10, 0, b.width() - 20, 0 });
}
