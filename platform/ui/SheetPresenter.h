// SheetPresenter shows a controller as a sheet over the lower part of the
// screen: its view keeps the height it was given, slides up from the bottom
// edge over a dimmed screen, and slides back down when dismissed. A touch on
// the dimmed part dismisses the sheet unless the options say otherwise.
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace ui {

struct SheetOptions {
    double duration = 0.3;
    double dimAlpha = 0.4;
    bool dismissOnTapOutside = true;
    // Called after a touch outside has dismissed the sheet.
    std::function<void()> onDismissedByTap;
};

class SheetPresenter {
public:
    static void present(ViewController& presenting, const std::shared_ptr<ViewController>& sheet,
        bool animated, std::function<void()> completion = nullptr, SheetOptions options = {});
    // Dismisses the sheet that `sheet` is shown in; false when it is not shown as one.
    static bool dismiss(ViewController& sheet, bool animated, std::function<void()> completion = nullptr);
    static bool isPresentedAsSheet(const ViewController& controller);
};

} // namespace ui
