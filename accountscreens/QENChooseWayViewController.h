// QENChooseWayViewController lets a user whose account has both a phone and
// an e-mail address bound pick where the recovery code goes ("选择验证方式").
// It shows both masked and keeps the full values only to hand them on to the
// code check, with the delegate it was given.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENChoiceCard.h"

#include <memory>
#include <string>

class QENChooseWayViewController : public QENBaseViewController {
public:
    static constexpr const char* kTitle = "选择验证方式";

    static std::shared_ptr<QENChooseWayViewController> initWithEmailAddr(
        const std::string& email, const std::string& mobile);
    QENChooseWayViewController(std::string email, std::string mobile);

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void selectBtn(int tag);

    std::shared_ptr<QENChoiceCard> inputAreaView() const { return m_inputAreaView; }

private:
    std::string m_email;
    std::string m_mobile;
    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::shared_ptr<QENChoiceCard> m_inputAreaView;
};
