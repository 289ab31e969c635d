// DUVOPushManager turns a received push message into a question ("去看看")
// and, if the user agrees, into a page: an activity or detail web page, the
// store tab, the recharge page or the novice-award page. Nothing interrupts
// reading or a presented page. Main thread only.
#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

enum class ApplicationState { Active, Inactive, Background };

class DUVOPushManager {
public:
    static constexpr const char* kOpenTitle = "去看看";
    static constexpr const char* kCancelTitle = "取消";

    static DUVOPushManager& sharedManager();

    bool isReading() const { return m_isReading; }
    void setIsReading(bool reading) { m_isReading = reading; }

    // The decision: raises the alert unless the message must be dropped.
    void recievedApplication(ApplicationState state, const foundation::Value& payload);
    // The routing once the user chose "去看看".
    void loadWebViewWithInfo(const foundation::Value& payload, ApplicationState state);

    // What the routing reaches: the window's root controller and the tabs.
    std::function<std::shared_ptr<ui::ViewController>()> rootViewController;
    std::function<void(int index)> selectTab;

private:
    DUVOPushManager() = default;
    bool m_isReading = false;
};
