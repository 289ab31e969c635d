/*
 * Holds one process-wide factory for the recovery's first screen, so that login code can push it
 * without knowing its class.
 */
#include "accountscreens/QENRecoverPasswordLink.h"

#include "accountscreens/QENBaseViewController.h"
#include "platform/ui/NavigationController.h"

namespace {

QENRecoverPasswordLink::Maker& maker()
{
    // Built on the first call, so a maker installed during another source file's static
    // initialisation already finds it constructed.
    static QENRecoverPasswordLink::Maker installed;
    return installed;
}

} // namespace

void QENRecoverPasswordLink::setMaker(Maker made) { maker() = std::move(made); }

void QENRecoverPasswordLink::open(QENBaseViewController& from, std::weak_ptr<QENUserCenterProtocol> delegate)
{
    auto screen = maker() ? maker()(std::move(delegate)) : nullptr;
    auto* navigation = from.navigationController();
    if (!screen || !navigation) {
        from.showHUDWithLabelText(kNotBuiltMessage);
        return;
    }
    navigation->pushViewController(screen, true);
}
