/*
 * Builds the reply bubble and fills it from a message. make() creates the subviews with their
 * fixed places; setDataWithVO() then parses the reply, measures it and fits the text and bubble to
 * it. It can be called again with another message, since it sets every part that depends on one.
 */
#include "sidemenu/ReplyView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

std::shared_ptr<ReplyView> ReplyView::make(double width)
{
    auto view = std::make_shared<ReplyView>(ui::Rect { 0, 0, width, 60 });
    auto bubble = ui::Image::named("chat_Bubble");
    view->m_bgView
        = std::make_shared<ui::ImageView>(bubble ? bubble->resizable({ 27, 172, 32, 27 }) : nullptr);
    // The bubble is added first so that the labels added after it lie on top.
    view->addSubview(view->m_bgView);

    view->m_editor = std::make_shared<ui::Label>();
    view->m_editor->setText(kEditorName);
    view->m_editor->setFont(ui::Font::systemFont(12));
    view->m_editor->setTextColor(ReplyText::textColor());
    view->m_editor->setBackgroundColor(ui::Color::clear());
    // The label is sized to its text and font first, because the frame set next takes over that
    // width and height.
    view->m_editor->sizeToFit();
    view->m_editor->setFrame({ 15, 10, view->m_editor->frame().width(), view->m_editor->frame().height() });
    view->addSubview(view->m_editor);

    // Ends 15 from the right edge, matching the name's left margin: at width 345 it runs from 210
    // to 330.
    view->m_replyTime = std::make_shared<ui::Label>(ui::Rect { width - 135, 10, 120, 20 });
    view->m_replyTime->setFont(ui::Font::systemFont(12));
    view->m_replyTime->setTextColor(ReplyText::textColor());
    view->m_replyTime->setTextAlignment(ui::TextAlignment::Right);
    view->m_replyTime->setBackgroundColor(ui::Color::clear());
    view->addSubview(view->m_replyTime);

    view->m_replyText = std::make_shared<ui::AttributedLabel>();
    view->m_replyText->setBackgroundColor(ui::Color::clear());
    view->addSubview(view->m_replyText);
    return view;
}

// Leaves the subview pointers null; setDataWithVO() needs a view that came from make().
ReplyView::ReplyView(const ui::Rect& frame)
    : ui::View(frame)
{
}

// The 30 is the 15 margin on both sides and must match the text frame in setDataWithVO().
double ReplyView::replyTextHeight(const ReplyText& reply, double width) { return reply.height(width - 30); }

void ReplyView::setDataWithVO(const FeedBackMessage& message)
{
    const double width = bounds().width();
    const std::string time = message.reply_time.value_or("");
    // "yyyy-MM-dd HH:mm:ss" is cut to its first 16 characters, dropping the seconds. A text under
    // 17 characters shows as empty.
    m_replyTime->setText(time.size() >= 17 ? time.substr(0, 16) : std::string());
    const ReplyText reply = ReplyText::parse(message.reply.value_or(""));
    reply.applyTo(*m_replyText);
    const double height = replyTextHeight(reply, width);
    m_replyText->setFrame({ 15, 30, width - 30, height });
    const bool empty = reply.text.empty();
    // The text starts at 30, so 40 leaves 10 below it: a text 54 high gets a bubble of 94.
    m_bgView->setFrame({ 0, 0, width, empty ? 0 : height + 40 });
    m_editor->setHidden(empty);
}
