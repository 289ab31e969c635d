#include "stats/RCContainer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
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
        auto found = cookies.find(name);
        defaults.setString(key, found == cookies.end() ? "" : found->second);
        defaults.synchronize();
    }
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
    m_timers.onFire = [](bool isNew) { RCContainer::instance().integralNetWorkHandle(isNew); };
}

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
    try {
        RCLog::gated("QuilloSDK_app开始启动");
        if (RCCommon::isSendLaunchData()) {
            requestNetWork();
            return;
        }
        RCLog::gated("QuilloSDK_时间间隔小于60秒,不发送数据");
        if (pointsOn())
            RCCommon::integralResumeAfterShortBackground(m_timers);
    } catch (const std::exception& error) {
        RCLog::gated(std::string("QuilloSDK_保存启动数据时发生了异常") + error.what());
    }
}

void RCContainer::terminateActive()
{
    try {
        RCLog::gated("QuilloSDK_app后台运行");
        RCCommon::writeTerminateTimeToPlist();
        if (pointsOn())
            RCCommon::integralWriteRemainTime(m_timers);
    } catch (const std::exception& error) {
        RCLog::gated(std::string("QuilloSDK_保存后台运行数据时发生了异常") + error.what());
    }
}

void RCContainer::event(const std::string& eventId)
{
    bool saved = false;
    try {
        saved = RCCommon::writeActionToPlistForEventId(eventId);
    } catch (const std::exception& error) {
        RCLog::gated("QuilloSDK_保存点击事件【" + eventId + "】时发生了异常" + error.what());
        return;
    }
    RCLog::gated("QuilloSDK_点击事件【" + eventId + "】保存" + (saved ? "成功" : "失败"));
}

void RCContainer::requestNetWork()
{
    RCNetWork::NetWorkWithGetRequestModel(
        RCRequestSessionModel(),
        [](const RCSuperResponseModel::ResponseObject& reply, const net::HttpResponse& response) {
            try {
                storeSessionCookies(response);
                RCResponseSessionModel session;
                session.initWithResponseObject(reply);
                if (session.isSuccess()) {
                    RCContainer::instance().sendDataRequest();
                    RCLog::gated("QuilloSDK_获取session成功");
                } else {
                    RCLog::gated("QuilloSDK_获取session失败，服务器内部原因！");
                }
            } catch (const std::exception& error) {
                RCLog::gated(std::string("QuilloSDK_解析session数据时发生了异常") + error.what());
            }
        },
        [](const net::HttpError& error) {
            logTransportError(error);
            RCLog::gated("QuilloSDK_获取session失败，网络或服务器原因！");
        });
}

void RCContainer::sendDataRequest()
{
    RCSendDataRequestModel model;
    const Value report = model.report();
    RCNetWork::NetWorkWithPostRequestModel(
        model,
        [report](const RCSuperResponseModel::ResponseObject& reply, const net::HttpResponse&) {
            try {
                RCSendDataResponseModel answer;
                answer.initWithResponseObject(reply);
                if (!answer.isSuccess()) {
                    RCLog::gated("QuilloSDK_服务器 response error!");
                    return;
                }
                RCLog::gated("QuilloSDK_response success!" + replyText(reply));
                const Value body = report.value("body", Value::object());
                RCCommon::removeLaunchAndTerminateFiles(
                    body.value("launch", Value::array()), body.value("terminate", Value::array()));
                RCCommon::removeActionOldFiles(report.value("action", Value::array()));
                RCContainer::instance().startIntegral();
            } catch (const std::exception& error) {
                RCLog::gated(std::string("QuilloSDK_解析基础数据时发生了异常") + error.what());
            }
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
    if (!net::Reachability::isReachable())
        return;
    if (RCCommon::writeIntegralToPlist(isNew))
        integralRequestNetWork(isNew);
}

void RCContainer::integralRequestNetWork(bool isNew)
{
    RCNetWork::NetWorkWithGetRequestModel(
        RCRequestSessionModel(),
        [isNew](const RCSuperResponseModel::ResponseObject& reply, const net::HttpResponse& response) {
            try {
                storeSessionCookies(response);
                RCResponseSessionModel session;
                session.initWithResponseObject(reply);
                if (session.isSuccess()) {
                    RCContainer::instance().integralSendDataRequest(isNew);
                    RCLog::gated("QuilloSDK_积分获取session成功");
                } else {
                    RCLog::gated("QuilloSDK_积分获取session失败，服务器内部原因！");
                }
            } catch (const std::exception& error) {
                RCLog::gated(std::string("QuilloSDK_积分解析session数据时发生了异常") + error.what());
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
        try {
            std::unique_ptr<RCSuperResponseModel> answer;
            if (isNew)
                answer = std::make_unique<RCSendIntegralNewDataResponseModel>();
            else
                answer = std::make_unique<RCSendIntegralActivateDataResponseModel>();
            answer->initWithResponseObject(reply);
            if (!answer->isSuccess()) {
                RCLog::gated("QuilloSDK_积分服务器 response error!");
                return;
            }
            RCLog::gated("QuilloSDK_积分response success!" + replyText(reply));
            if (isNew)
                RCCommon::removeIntegralNewFiles();
            else
                RCCommon::removeIntegralActivateFiles();
        } catch (const std::exception& error) {
            RCLog::gated(std::string("QuilloSDK_积分解析基础数据时发生了异常") + error.what());
        }
    };
    auto fail = [](const net::HttpError& error) {
        logTransportError(error);
        RCLog::gated("QuilloSDK_积分网络 response error!");
    };
    if (isNew)
        RCNetWork::NetWorkWithPostRequestModel(RCSendIntegralNewDataRequestModel(), handle, fail);
    else
        RCNetWork::NetWorkWithPostRequestModel(RCSendIntegralActivateDataRequestModel(), handle, fail);
}
