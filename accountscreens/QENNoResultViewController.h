// QENNoResultViewController ends a recovery for an account with neither a
// phone nor an e-mail address bound: it says so and offers the hot line,
// whose number opens a sheet that starts the call.
#pragma once

#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENMarkupLabel.h"
#include "platform/ui/ScrollView.h"

#include <memory>

class QENNoResultViewController : public QENBaseViewController {
public:
    static constexpr const char* kText = "您的帐号没有绑定过手机或者邮箱，请致电客服：";

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void callHotLine();

    std::shared_ptr<QENMarkupLabel> descriptionLabel() const { return m_descriptionLabel; }

private:
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<QENMarkupLabel> m_descriptionLabel;
};
