/*
 * Builds, fills and measures the rows of the feedback lists. A message row is created once by
 * make() with its text height at zero; each time it is shown, one of the two public setters picks
 * the sender's look and hands over to setupWithVO(), which sizes the text and places the reply
 * under it. rowHeight() is static, so a list can ask for a height before a cell exists; it shares
 * feedbackTextHeight() with the layout, and a change to fonts or margins has to reach both.
 */
#include "sidemenu/DUVOFeedBackCell.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"
#include "sidemenu/ReplyText.h"

#include <cmath>
#include <limits>

namespace {

double feedbackScreenWidth() { return ui::Screen::main().bounds().width(); }

// Cuts a time down to its first 16 characters, so "2024-01-02 03:04:05" becomes "2024-01-02
// 03:04". A missing time or one under 17 characters gives an empty string.
std::string feedbackMinutes(const std::optional<std::string>& time)
{
    return time && time->size() >= 17 ? time->substr(0, 16) : std::string();
}

} // namespace

DUVOFeedBackCell::DUVOFeedBackCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
{
}

std::shared_ptr<DUVOFeedBackCell> DUVOFeedBackCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<DUVOFeedBackCell>(reuseIdentifier);
    cell->build();
    const double width = feedbackScreenWidth();
    // Sender and time split the row at half the screen: at a width of 375 the sender runs from 15
    // to 187.5 and the time from 187.5 to 360, which leaves 15 free on both sides.
    cell->m_user = std::make_shared<ui::Label>(ui::Rect { 15, 10, width / 2 - 15, 20 });
    cell->m_user->setFont(ui::Font::systemFont(13));
    cell->m_time = std::make_shared<ui::Label>(ui::Rect { width / 2, 10, width / 2 - 15, 20 });
    cell->m_time->setFont(ui::Font::systemFont(12));
    cell->m_time->setTextColor(ui::Color::rgb(153, 153, 153));
    cell->m_time->setTextAlignment(ui::TextAlignment::Right);
    cell->m_text = std::make_shared<ui::Label>(ui::Rect { 15, 35, width - 30, 0 });
    cell->m_text->setFont(ui::Font::systemFont(kFontSize));
    cell->m_text->setTextColor(ui::Color::rgb(51, 51, 51));
    cell->m_text->setNumberOfLines(0);
    cell->m_text->setLineBreakMode(ui::LineBreakMode::WordWrap);
    cell->m_replyView = ReplyView::make(width - 30);
    // The element type is spelled out because the pointers have different types and a bare braced
    // list could not be deduced.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_user, cell->m_time, cell->m_text, cell->m_replyView })
        cell->contentView()->addSubview(view);
    cell->setSelectedBackgroundColor(ui::Color::white(245.0 / 255));
    return cell;
}

// Sets just what differs from a common question. The reply time is shown explicitly because a
// reused cell may have hidden it.
void DUVOFeedBackCell::setDataWithVO(const FeedBackMessage& message)
{
    m_user->setText(message.area.value_or(""));
    m_user->setTextColor(ui::Color::rgb(0xff, 0x9f, 0x51));
    m_replyView->replyTime()->setHidden(false);
    setupWithVO(message);
}

void DUVOFeedBackCell::setCustomQuestionDataWithVO(const FeedBackMessage& message)
{
    m_user->setText(kQuestionUser);
    m_user->setTextColor(ui::Color::rgb(0x66, 0x66, 0x66));
    m_replyView->replyTime()->setHidden(true);
    setupWithVO(message);
}

void DUVOFeedBackCell::setupWithVO(const FeedBackMessage& message)
{
    const double width = feedbackScreenWidth();
    // A time too short to hold minutes shows nothing, not a reused row's time.
    m_time->setText(feedbackMinutes(message.feedback_time));
    m_text->setText(message.feedback.value_or(""));
    // Measured before the frames are set, since both the text's height and the reply's top depend
    // on it.
    const double h1 = feedbackTextHeight(message, width);
    m_text->setFrame({ 15, 35, width - 30, h1 });
    // A reply that is present but empty still shows the bubble; an absent one hides what a reused
    // cell may have left.
    if (!message.reply) {
        m_replyView->setHidden(true);
        return;
    }
    m_replyView->setHidden(false);
    m_replyView->setDataWithVO(message);
    const double replyHeight = ReplyView::replyTextHeight(ReplyText::parse(*message.reply), width - 30);
    // The bubble starts 5 below the text: with h1 at 36 the text ends at 71 and the bubble begins
    // at 76.
    m_replyView->setFrame({ 15, h1 + 40, width - 30, replyHeight + 60 });
}

double DUVOFeedBackCell::feedbackTextHeight(const FeedBackMessage& message, double width)
{
    // Absent and empty text both take no height, without a measurement.
    if (!message.feedback || message.feedback->empty())
        return 0;
    // Font, line count and wrapping must equal those make() gives m_text, or the measured height
    // will not fit the drawn text.
    ui::TextStyle style;
    style.font = ui::Font::systemFont(kFontSize);
    style.numberOfLines = 0;
    style.lineBreakMode = ui::LineBreakMode::WordWrap;
    return ui::TextDrawing::measure(
        *message.feedback, style, { width - 30, std::numeric_limits<double>::max() })
        .height;
}

// With a text height of 36 and a reply height of 18, the row is 36 + 50 = 86 without the reply and
// 86 + 18 + 45 = 149 with it. The fraction is dropped at the end, after the sum.
double DUVOFeedBackCell::rowHeight(const FeedBackMessage& message, double width, bool replyWhenEmpty)
{
    double height = feedbackTextHeight(message, width) + 50;
    if (message.reply && (replyWhenEmpty || !message.reply->empty()))
        height += ReplyView::replyTextHeight(ReplyText::parse(*message.reply), width - 30) + 45;
    return std::floor(height);
}

DUVOFeedBackSeparateCell::DUVOFeedBackSeparateCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
{
}

std::shared_ptr<DUVOFeedBackSeparateCell> DUVOFeedBackSeparateCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<DUVOFeedBackSeparateCell>(reuseIdentifier);
    cell->build();
    // Has to run before the first layout, because layoutSubviews() uses m_line, which is null
    // until then.
    cell->setupSubviews();
    return cell;
}

void DUVOFeedBackSeparateCell::setupSubviews()
{
    m_line = std::make_shared<ui::View>();
    m_line->setBackgroundColor(ui::Color::rgb(216, 216, 216));
    contentView()->addSubview(m_line);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void DUVOFeedBackSeparateCell::updateWithText(const std::string& text)
{
    textLabel()->setText(text);
    textLabel()->setTextColor(ui::Color::rgb(255, 159, 81));
}

void DUVOFeedBackSeparateCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // The hairline ends at 49.5 + 0.5 = 50, a fixed position that assumes a row 50 high and does
    // not follow the cell's bounds.
    m_line->setFrame({ 0, 49.5, bounds().width(), 0.5 });
}
