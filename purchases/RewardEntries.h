// RewardEntries: the pages of the reward and automatic-purchase area for
// other screens to push (the side menu, the mine page, the push routing).
#pragma once

#include "platform/ui/ViewController.h"

#include <memory>

struct RewardEntries {
    static std::shared_ptr<ui::ViewController> makeAutoBuyPage();
    static std::shared_ptr<ui::ViewController> makeSignInPage();
    static std::shared_ptr<ui::ViewController> makeNoviceAwardPage();
    static std::shared_ptr<ui::ViewController> makeBindingPhonePage();
};
