// DUVOFeedBackCell is one message of the feedback lists: the sender, the time,
// the text and, when the message has a reply, the reply bubble under it.
// DUVOFeedBackSeparateCell is the "常见问题" title row with its line.
// Row heights come from rowHeight(), which measures as the cell lays out.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "sidemenu/MessagesModel.h"
#include "sidemenu/ReplyView.h"

#include <memory>
#include <string>

class DUVOFeedBackCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "messageCell";
    static constexpr const char* kQuestionUser = "小说用户";
    static constexpr double kFontSize = 15;

    explicit DUVOFeedBackCell(const std::string& reuseIdentifier);
    static std::shared_ptr<DUVOFeedBackCell> make(const std::string& reuseIdentifier);

    // A message of the user's: the sender's name in orange.
    void setDataWithVO(const FeedBackMessage& message);
    // A common question: "小说用户", and no reply time.
    void setCustomQuestionDataWithVO(const FeedBackMessage& message);
    void setupWithVO(const FeedBackMessage& message);

    // The row's height for a screen `width` wide, in whole points. A reply
    // counts when it is there (`replyWhenEmpty`) or only when it has text.
    static double rowHeight(const FeedBackMessage& message, double width, bool replyWhenEmpty);
    // The height of the message's text within the screen's width less 30.
    static double feedbackTextHeight(const FeedBackMessage& message, double width);

    std::shared_ptr<ui::Label> feedBackUserLable() const { return m_user; }
    std::shared_ptr<ui::Label> feedBackTimeLable() const { return m_time; }
    std::shared_ptr<ui::Label> feedBackLable() const { return m_text; }
    std::shared_ptr<ReplyView> replyView() const { return m_replyView; }

private:
    std::shared_ptr<ui::Label> m_user;
    std::shared_ptr<ui::Label> m_time;
    std::shared_ptr<ui::Label> m_text;
    std::shared_ptr<ReplyView> m_replyView;
};

class DUVOFeedBackSeparateCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "separateCell";

    explicit DUVOFeedBackSeparateCell(const std::string& reuseIdentifier);
    static std::shared_ptr<DUVOFeedBackSeparateCell> make(const std::string& reuseIdentifier);
    void setupSubviews();
    void updateWithText(const std::string& text);
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_line;
};
