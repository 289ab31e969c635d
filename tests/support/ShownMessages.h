// ShownMessages records, while it lives, the texts APNotificationCenter shows
// (toasts and loading labels), oldest first, for tests that check what the
// user was told.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "shellui/APNotificationCenter.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ShownMessages {
public:
    ShownMessages()
        : m_texts(std::make_shared<std::vector<std::string>>())
        , m_observation(foundation::NotificationCenter::defaultCenter().addObserver(
              APNotificationCenter::kDidShowNotification,
              [texts = m_texts](const foundation::Notification& notification) {
                  texts->push_back(notification.userInfo.value(APNotificationCenter::kTextKey, ""));
              }))
    {
    }

    const std::vector<std::string>& texts() const { return *m_texts; }

private:
    std::shared_ptr<std::vector<std::string>> m_texts;
    foundation::Observation m_observation;
};

} // namespace testsupport
