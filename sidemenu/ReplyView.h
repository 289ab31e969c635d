// ReplyView is the customer-service reply under a message: a bubble with the
// editor's name, the reply time and the reply as text with simple styling
// (ReplyText). An empty reply leaves no bubble and no name.
#pragma once

#include "platform/ui/AttributedLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "sidemenu/MessagesModel.h"
#include "sidemenu/ReplyText.h"

#include <memory>

class ReplyView : public ui::View {
public:
    static constexpr const char* kEditorName = "kavo小编";

    // Made with its subviews, `width` wide (the screen's width less 30).
    static std::shared_ptr<ReplyView> make(double width);
    explicit ReplyView(const ui::Rect& frame);

    void setDataWithVO(const FeedBackMessage& message);
    // The height the reply's text takes in a bubble `width` wide.
    static double replyTextHeight(const ReplyText& reply, double width);

    std::shared_ptr<ui::ImageView> bgView() const { return m_bgView; }
    std::shared_ptr<ui::Label> editor() const { return m_editor; }
    std::shared_ptr<ui::Label> replyTime() const { return m_replyTime; }
    std::shared_ptr<ui::AttributedLabel> replyText() const { return m_replyText; }

private:
    std::shared_ptr<ui::ImageView> m_bgView;
    std::shared_ptr<ui::Label> m_editor;
    std::shared_ptr<ui::Label> m_replyTime;
    std::shared_ptr<ui::AttributedLabel> m_replyText;
};
