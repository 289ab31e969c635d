/*
 * Decides where a phone number entered for registration leads. Depending on the configured type,
 * the number goes directly to the code screen or is first checked with the service, whose reply
 * opens either that screen or a sheet for registered numbers. The sheet's choices go back to a
 * login screen or start password recovery, with this page as the recovery's delegate. Requests and
 * sheet actions hold the page weakly, since it may be popped before they run.
 */
#include "accountscreens/QENInputMobileNumberViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENPasswordLoginViewController.h"
#include "accountscreens/QENRecoverPasswordLink.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

using foundation::Value;

void QENInputMobileNumberViewController::proceedWithNumber(const std::string& number)
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    if (config.registerType == 0) {
        openCodeScreen(number);
        return;
    }
    std::weak_ptr<QENInputMobileNumberViewController> weak
        = std::static_pointer_cast<QENInputMobileNumberViewController>(
            QENBaseViewController::shared_from_this());
    // The number is captured by value, so the code screen gets the one that was checked, even if
    // the field is edited meanwhile.
    QENUserCenterNetwork::checkPhoneStatusWithProjectId(
        config.projectionID, number,
        [weak, number](const Value& reply) {
            auto self = weak.lock();
            if (!self)
                return;
            // A request can succeed while the service refuses it, so the reply's code is checked
            // here as well as in the failure handler below, and the user sees the service's own
            // text.
            if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
                self->showHUDWithLabelText(QENLoginSteps::message(reply));
                return;
            }
            const Value* data = foundation::ValueReading::member(reply, "data");
            // Any status other than 0 counts as registered. A successful reply without "data" is
            // treated as a free number and goes on to the code screen.
            if (data && foundation::ValueReading::integerForKey(*data, "status") != 0)
                self->showRegisteredSheet();
            else
                self->openCodeScreen(number);
        },
        weakCall(
            weak, [](QENInputMobileNumberViewController& self, const QENUserCenterNetwork::Failure& failure) {
                self.showHUDWithLabelText(failure.message);
            }));
}

void QENInputMobileNumberViewController::showRegisteredSheet()
{
    std::weak_ptr<QENInputMobileNumberViewController> weak
        = std::static_pointer_cast<QENInputMobileNumberViewController>(
            QENBaseViewController::shared_from_this());
    auto sheet = ui::AlertController::make(kRegisteredTitle, "", ui::AlertControllerStyle::ActionSheet);
    sheet->addAction({ kLoginAgain, ui::AlertActionStyle::Default,
        weakCall(weak, &QENInputMobileNumberViewController::loginAgain) });
    sheet->addAction({ kRecoverPassword, ui::AlertActionStyle::Default,
        weakCall(weak, &QENInputMobileNumberViewController::recoverPassword) });
    // Has no handler: cancelling leaves the page and its number as they are.
    sheet->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    presentViewController(sheet, true);
}

// Returns to the first QENLoginViewController in the stack's list and drops everything above it.
// If registration was opened from elsewhere and there is none, it goes to the root.
void QENInputMobileNumberViewController::loginAgain()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    for (const auto& controller : navigation->viewControllers()) {
        if (dynamic_cast<QENLoginViewController*>(controller.get())) {
            // The loop must end here, because the pop changes the stack being walked.
            navigation->popToViewController(controller.get(), true);
            return;
        }
    }
    navigation->popToRootViewController(true);
}

void QENInputMobileNumberViewController::recoverPassword()
{
    // The page passes itself as the delegate, so the new password comes back through resetPassword
    // below.
    std::weak_ptr<QENUserCenterProtocol> self = std::static_pointer_cast<QENInputMobileNumberViewController>(
        QENBaseViewController::shared_from_this());
    QENRecoverPasswordLink::open(*this, self);
}

void QENInputMobileNumberViewController::resetPassword(const std::string& password)
{
    // Hands over this page's own delegate too, so a login that follows recovery can report to the
    // one who opened the module.
    QENPasswordLoginViewController::returnFromRecovery(*this, m_delegate, password);
}
