// QENScrollHider hides a form's keyboard whenever its scroll view scrolls;
// the screen keeps it, the scroll view holds it weakly as its delegate.
#pragma once

#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>

class QENScrollHider : public ui::ScrollViewDelegate {
public:
    static std::shared_ptr<QENScrollHider> attach(ui::ScrollView& scroll, std::function<void()> hide)
    {
        auto hider = std::make_shared<QENScrollHider>();
        hider->m_hide = std::move(hide);
        scroll.setDelegate(hider);
        return hider;
    }
    void scrollViewDidScroll(ui::ScrollView&) override
    {
        if (m_hide)
            m_hide();
    }

private:
    std::function<void()> m_hide;
};
