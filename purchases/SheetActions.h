// What the purchase sheets do alike: reach themselves weakly from replies and
// observers, refresh after a recharge or a login, dismiss themselves before
// running a completion, and ask for the offer of the next chapters for the
// reading screen.
#pragma once

#include "platform/foundation/Observation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "shellui/WeakCall.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace purchaselook {

template <class Sheet> std::weak_ptr<Sheet> weakSheet(Sheet& sheet)
{
    return std::static_pointer_cast<Sheet>(sheet.shared_from_this());
}

// A control action that calls the sheet's member with the tapped button while the sheet lives.
template <class Sheet> ui::Control::Action buttonAction(Sheet& sheet, void (Sheet::*call)(ui::Button&))
{
    return [weak = weakSheet(sheet), call](ui::Control& sender) {
        if (auto self = weak.lock())
            ((*self).*call)(static_cast<ui::Button&>(sender));
    };
}

// Runs `run` on the main queue after each notification of the name, which may
// be posted on any thread.
[[nodiscard]] foundation::Observation observeOnMain(const char* name, std::function<void()> run);
// The same for a finished recharge and for a login.
[[nodiscard]] std::vector<foundation::Observation> observeRecharge(const std::function<void()>& run);

// Dismisses the sheet, then runs `completion` (at once when it is not shown as a sheet).
void dismissSheet(ui::ViewController& sheet, std::function<void()> completion);

// Asks the download manager for the offer of `count` chapters from the one on
// the page (from the next one when that one is downloaded already). With the
// offer, `close` dismisses the sheet and then runs the answer that hands the
// offer to the reading screen.
void askForBatchOffer(long count, std::function<void(std::function<void()> answer)> close);
// The same, closing with the sheet's closeCompletion while it lives.
template <class Sheet> void askForBatchOffer(Sheet& sheet, long count)
{
    askForBatchOffer(count, weakCall(weakSheet(sheet), &Sheet::closeCompletion));
}

} // namespace purchaselook
