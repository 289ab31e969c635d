// QENCopyrightStatementViewController shows a long read-only text under a
// title: the service agreement or the privacy statement. The title and the
// text are read once, when the view loads.
#pragma once

#include "accountscreens/QENBaseViewController.h"
#include "platform/ui/TextView.h"

#include <optional>
#include <string>

class QENCopyrightStatementViewController : public QENBaseViewController {
public:
    void setNavTitle(std::optional<std::string> title) { m_navTitle = std::move(title); }
    const std::optional<std::string>& navTitle() const { return m_navTitle; }
    void setContent(std::optional<std::string> content) { m_content = std::move(content); }
    const std::optional<std::string>& content() const { return m_content; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void back() override;

    std::shared_ptr<ui::TextView> textView() const { return m_textView; }

private:
    std::optional<std::string> m_navTitle;
    std::optional<std::string> m_content;
    std::shared_ptr<ui::TextView> m_textView;
};
