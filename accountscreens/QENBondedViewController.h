// QENBondedViewController shows the bound phone (kind 0) or e-mail address
// (kind 1), masked, read once when the page loads, and starts its
// re-binding: the code check for the bound value, or, for an e-mail while a
// phone is bound, the choice of which channel proves the change.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <memory>

class QENBondedViewController : public QENBaseViewController {
public:
    void setBondKind(int kind) { m_bondKind = kind; }
    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    int bondKind() const { return m_bondKind; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void change();

    std::shared_ptr<ui::Label> bondedDescriptionLabel() const { return m_bondedDescriptionLabel; }
    std::shared_ptr<QENButton> changeButton() const { return m_changeButton; }

private:
    int m_bondKind = 0;
    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::View> m_line3;
    std::shared_ptr<ui::View> m_line4;
    std::shared_ptr<ui::Label> m_bondedDescriptionLabel;
    std::shared_ptr<QENButton> m_changeButton;
};
