#include "stats/RCContainer.h"

#include "stats/RCCommon.h"
#include "stats/VOZivEruva.h"

RCContainer& RCContainer::instance()
{
    static RCContainer container;
    return container;
}

void RCContainer::event(const std::string& eventId)
{
    bool saved = false;
    try {
        saved = RCCommon::writeActionToPlistForEventId(eventId);
    } catch (const std::exception& error) {
        VOZivEruva::gatedLog("QuilloSDK_保存点击事件【" + eventId + "】时发生了异常" + error.what());
        return;
    }
    VOZivEruva::gatedLog("QuilloSDK_点击事件【" + eventId + "】保存" + (saved ? "成功" : "失败"));
}
