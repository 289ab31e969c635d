/*
 * Turns life-cycle notifications into reports, as a chain of callbacks: a session request, the
 * storing of its cookies, the post of the held records, and their removal once the reply reports
 * success. A confirmed main report then starts the points schedule, which goes through a session
 * request and a post of its own, either at once or when a timer fires. A failure at any step is
 * logged and ends the chain, leaving the removal undone. The callbacks run after the methods that
 * set them up have returned, so they reach the object through instance() and carry what else they
 * need by value.
 */
#include "stats/RCContainer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "stats/RCCommon.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCLog.h"
#include "stats/RCNetWork.h"
#include "stats/RCRequestModels.h"

using foundation::Value;

namespace {

bool pointsOn() { return foundation::UserDefaults::standard().boolForKey(RCDefaultsKeys::kIsIntegral); }

std::string replyText(const RCSuperResponseModel::ResponseObject& reply)
{
    if (const auto* text = std::get_if<std::string>(&reply))
        return *text;
    // Whatever is not text must be a Value, or std::get throws. The replace handler swaps invalid
    // UTF-8 for a substitute character where dump would otherwise throw; the success paths log the
    // reply before they remove records, so a throw here would skip the removal.
    return std::get<Value>(reply).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The session cookies are kept from every session reply, before it is judged.
void storeSessionCookies(const net::HttpResponse& response)
{
    auto cookies = RCNetWork::cookies(response);
    auto& defaults = foundation::UserDefaults::standard();
    for (const auto& [name, key] :
        { std::pair { "key", RCDefaultsKeys::kSessionKey }, std::pair { "sid", RCDefaultsKeys::kSessionSid },
            std::pair { "tid", RCDefaultsKeys::kSessionTid } }) {
        // A cookie missing from the reply is stored as empty, so values of two sessions are never
        // mixed: a reply with "sid" alone clears the stored "key" and "tid".
        auto found = cookies.find(name);
        defaults.setString(key, found == cookies.end() ? "" : found->second);
    }
}

// The records a report carried at `key` (under `group`), an empty array when
// there were none.
Value sentRecords(const Value& report, const char* group, const char* key = nullptr)
{
    // Without a key the group itself is the list: "action" reads report.action, while "body" with
    // "launch" reads report.body.launch. A missing member or one that is not an array gives the
    // empty array, so callers need no check of their own.
    const Value* found = foundation::ValueReading::member(report, group);
    if (found && key)
        found = foundation::ValueReading::member(*found, key);
    return found && found->is_array() ? *found : Value::array();
}

// The transport's reason, for diagnosis; it names no address or cookie.
void logTransportError(const net::HttpError& error)
{
    foundation::Log::debug(
        "Statistics: request failed (" + std::to_string(error.code) + "): " + error.description);
}

} // namespace

RCContainer& RCContainer::instance()
{
    static RCContainer container;
    return container;
}

RCContainer::RCContainer()
{
    // The callback is just stored here and runs when a timer fires. Calling instance() during
    // construction would re-enter the initialization of its static object, which is undefined.
    m_timers.onFire = [](bool isNew) { RCContainer::instance().integralNetWorkHandle(isNew); };
}

// The observations are held in m_observations until unregisterFromNotifications clears them. A
// second call without that adds three more, and each notification would then run its handler
// twice.
void RCContainer::registerForNotifications()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_observations.push_back(center.addObserver(ui::Application::kDidFinishLaunchingNotification,
        [](const foundation::Notification&) { RCContainer::instance().applicationDidFinishLaunching(); }));
    m_observations.push_back(center.addObserver(ui::Application::kWillEnterForegroundNotification,
        [](const foundation::Notification&) { RCContainer::instance().applicationWillEnterForeground(); }));
    m_observations.push_back(center.addObserver(ui::Application::kDidEnterBackgroundNotification,
        [](const foundation::Notification&) { RCContainer::instance().applicationDidEnterBackground(); }));
}

void RCContainer::unregisterFromNotifications() { m_observations.clear(); }

void RCContainer::enterLaunch()
{
    RCLog::gated("QuilloSDK_app开始启动");
    // The answer comes with a side effect: a new session's launch record is saved here, ahead of
    // the report that carries it. Ask once per foreground entry.
    if (RCCommon::isSendLaunchData()) {
        requestNetWork();
        return;
    }
    RCLog::gated("QuilloSDK_时间间隔小于60秒,不发送数据");
    // Timers are resumed on a short return alone. After a new session, startIntegral decides about
    // them once the main report is confirmed.
    if (pointsOn())
        RCCommon::integralResumeAfterShortBackground(m_timers);
}

void RCContainer::terminateActive()
{
    RCLog::gated("QuilloSDK_app后台运行");
    RCCommon::writeTerminateTimeToPlist();
    // Saving the remainder also stops the timer; enterLaunch can pick the wait up again from the
    // stored value.
    if (pointsOn())
        RCCommon::integralWriteRemainTime(m_timers);
}

// Nothing is sent from here. The count waits on disk for a later main report, and a failed save is
// logged without being passed to the caller.
void RCContainer::event(const std::string& eventId)
{
    const bool saved = RCCommon::writeActionToPlistForEventId(eventId);
    RCLog::gated("QuilloSDK_点击事件【" + eventId + "】保存" + (saved ? "成功" : "失败"));
}

void RCContainer::requestNetWork()
{
    RCNetWork::NetWorkWithGetRequestModel(
        RCRequestSessionModel(),
        [](const RCSuperResponseModel::ResponseObject& reply, const net::HttpResponse& response) {
            // The cookies are stored before sendDataRequest can start, so the post that follows
            // already finds this session's values in the defaults.
            storeSessionCookies(response);
            RCResponseSessionModel session;
            if (!session.initWithResponseObject(reply)) {
                RCLog::gated(std::string("QuilloSDK_解析session数据时发生了异常")
                    + RCSuperResponseModel::kNotADictionary);
                return;
            }
            if (session.isSuccess()) {
                RCContainer::instance().sendDataRequest();
                RCLog::gated("QuilloSDK_获取session成功");
            } else {
                RCLog::gated("QuilloSDK_获取session失败，服务器内部原因！");
            }
        },
        [](const net::HttpError& error) {
            // There is no retry here; the records stay stored for a later session's report.
            logTransportError(error);
            RCLog::gated("QuilloSDK_获取session失败，网络或服务器原因！");
        });
}

void RCContainer::sendDataRequest()
{
    RCSendDataRequestModel model;
    // The report is copied into the reply handler because the reply arrives after this method has
    // returned, and the removal must match what was sent. If it carried 3 clicks of an event and 2
    // more are counted meanwhile, 3 are taken off and 2 remain.
    const Value report = model.report();
    RCNetWork::NetWorkWithPostRequestModel(
        model,
        [report](const RCSuperResponseModel::ResponseObject& reply, const net::HttpResponse&) {
            RCSendDataResponseModel answer;
            if (!answer.initWithResponseObject(reply)) {
                RCLog::gated(std::string("QuilloSDK_解析基础数据时发生了异常")
                    + RCSuperResponseModel::kNotADictionary);
                return;
            }
            // A refused report returns before any removal, so its records can be sent again.
            if (!answer.isSuccess()) {
                RCLog::gated("QuilloSDK_服务器 response error!");
                return;
            }
            RCLog::gated("QuilloSDK_response success!" + replyText(reply));
            RCCommon::removeLaunchAndTerminateFiles(
                sentRecords(report, "body", "launch"), sentRecords(report, "body", "terminate"));
            RCCommon::removeActionOldFiles(sentRecords(report, "action"));
            RCContainer::instance().startIntegral();
        },
        [](const net::HttpError& error) {
            logTransportError(error);
            RCLog::gated("QuilloSDK_网络 response error!");
        });
}

void RCContainer::startIntegral()
{
    if (!pointsOn())
        return;
    // 1 and 2 mean a stored record is due now. 0 also covers the case where a timer has just been
    // started, so the message logged for it does not mean that nothing is pending.
    const int due = RCCommon::isSendIntegralData(m_timers);
    if (due == 1)
        integralRequestNetWork(true);
    else if (due == 2)
        integralRequestNetWork(false);
    else
        RCLog::gated("QuilloSDK_不满足积分数据发送条件,不发送数据");
}

void RCContainer::integralNetWorkHandle(bool isNew)
{
    // Offline, the fired timer leaves no record behind, so a later startIntegral finds no file and
    // begins a full wait again. Once the record is written, a failed send leaves the file, and the
    // schedule can send it without another wait.
    if (!net::Reachability::isReachable())
        return;
    if (RCCommon::writeIntegralToPlist(isNew))
        integralRequestNetWork(isNew);
}

// A points report asks for a session of its own, as a timer can fire long after the main report's
// session. isNew travels by value through both requests, so the kind chosen at the start decides
// which file is removed at the end.
void RCContainer::integralRequestNetWork(bool isNew)
{
    RCNetWork::NetWorkWithGetRequestModel(
        RCRequestSessionModel(),
        [isNew](const RCSuperResponseModel::ResponseObject& reply, const net::HttpResponse& response) {
            storeSessionCookies(response);
            RCResponseSessionModel session;
            if (!session.initWithResponseObject(reply)) {
                RCLog::gated(std::string("QuilloSDK_积分解析session数据时发生了异常")
                    + RCSuperResponseModel::kNotADictionary);
                return;
            }
            if (session.isSuccess()) {
                RCContainer::instance().integralSendDataRequest(isNew);
                RCLog::gated("QuilloSDK_积分获取session成功");
            } else {
                RCLog::gated("QuilloSDK_积分获取session失败，服务器内部原因！");
            }
        },
        [](const net::HttpError& error) {
            logTransportError(error);
            RCLog::gated("QuilloSDK_积分获取session失败，网络或服务器原因！");
        });
}

void RCContainer::integralSendDataRequest(bool isNew)
{
    auto handle = [isNew](const RCSuperResponseModel::ResponseObject& reply, const net::HttpResponse&) {
        // The two kinds have different answer types; the base pointer lets the checks below serve
        // both.
        std::unique_ptr<RCSuperResponseModel> answer;
        if (isNew)
            answer = std::make_unique<RCSendIntegralNewDataResponseModel>();
        else
            answer = std::make_unique<RCSendIntegralActivateDataResponseModel>();
        if (!answer->initWithResponseObject(reply)) {
            RCLog::gated(std::string("QuilloSDK_积分解析基础数据时发生了异常")
                + RCSuperResponseModel::kNotADictionary);
            return;
        }
        if (!answer->isSuccess()) {
            RCLog::gated("QuilloSDK_积分服务器 response error!");
            return;
        }
        RCLog::gated("QuilloSDK_积分response success!" + replyText(reply));
        // The whole file goes, with no comparison against what was sent, unlike the main report's
        // records. It must therefore be the file of the kind that was posted.
        if (isNew)
            RCCommon::removeIntegralNewFiles();
        else
            RCCommon::removeIntegralActivateFiles();
    };
    auto fail = [](const net::HttpError& error) {
        logTransportError(error);
        RCLog::gated("QuilloSDK_积分网络 response error!");
    };
    // The branches differ in the request model alone; both use the same reply and failure
    // handlers.
    if (isNew)
        RCNetWork::NetWorkWithPostRequestModel(RCSendIntegralNewDataRequestModel(), handle, fail);
    else
        RCNetWork::NetWorkWithPostRequestModel(RCSendIntegralActivateDataRequestModel(), handle, fail);
}
