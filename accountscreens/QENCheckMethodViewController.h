// QENCheckMethodViewController is where a user re-binding an e-mail address
// while a phone is bound picks which bound channel proves the change; the
// code check it opens then binds a new e-mail address.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENChoiceCard.h"

#include <memory>

class QENCheckMethodViewController : public QENBaseViewController {
public:
    void setBondKind(int kind) { m_bondKind = kind; }
    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    int bondKind() const { return m_bondKind; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void selectBtn(int tag);

    std::shared_ptr<QENChoiceCard> inputAreaView() const { return m_inputAreaView; }

private:
    int m_bondKind = 2;
    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::shared_ptr<QENChoiceCard> m_inputAreaView;
};
