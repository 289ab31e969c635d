// PaymentIndicator is the loading indicator of one payment, over the key
// window from the product lookup until the payment ends. It takes every
// touch, so whoever holds the payment ends it: the page during the lookup,
// then the payment observer, which outlives pages. Each payment has its own:
// ending one leaves any other on show. Main thread.
#pragma once

#include <memory>

namespace ui {
class ProgressHUD;
}

class PaymentIndicator {
public:
    // Shown now; nothing is shown without a key window.
    static std::shared_ptr<PaymentIndicator> show();

    // Hides it after that many seconds of the run loop's clock; again is harmless.
    void end(double afterSeconds = 0);
    bool isShowing() const;

private:
    std::shared_ptr<ui::ProgressHUD> m_hud;
};
