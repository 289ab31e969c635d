/*
 * Turns a failed write of the store into an alert on the page on top, naming the file, the reason
 * and what to do.
 */
#include "app/SaveFailureAlert.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "shellui/PageHelpers.h"

void SaveFailureAlert::install() { RCCoreDataManager::setSaveFailureNotice(&SaveFailureAlert::show); }

void SaveFailureAlert::show(const RCCoreDataManager::SaveFailure& failure)
{
    auto top = PageHelpers::currentViewController();
    // With no page to present on, the failure leaves only a log line.
    if (!top) {
        foundation::Log::warning("No page to tell the user that the store cannot be written on");
        return;
    }
    auto alert
        = ui::AlertController::make(kTitle, failure.file.string() + "\n" + failure.reason + "\n" + kAdvice);
    alert->addAction({ kButton, ui::AlertActionStyle::Cancel, nullptr });
    top->presentViewController(alert, true);
}
