#include "app/AppUpdate.h"

#include "app/AUEncodeDecodeUtil.h"
#include "app/AppSettings.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#ifndef READER_RESOURCES_DIR
#define READER_RESOURCES_DIR "resources"
#endif

namespace {

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.push_back({});
    return parts;
}

long long partValue(const std::string& part)
{
    // The integer at the start of the part, as a lenient integer reading does.
    long long value = 0;
    for (char c : part) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000'000LL);
    }
    return value;
}

bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string textOf(const foundation::Value& reply, const char* key)
{
    auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

AppUpdateError unknownError() { return { AppUpdateHandler::kErrorDomain, 4, "an unknown error" }; }

// The first controller that is neither a navigation stack nor a tab bar.
std::shared_ptr<ui::ViewController> presenterFrom(std::shared_ptr<ui::ViewController> controller)
{
    while (controller) {
        if (auto presented = controller->presentedViewController()) {
            controller = presented;
            continue;
        }
        if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
            controller = nav->visibleViewController();
            continue;
        }
        if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller)) {
            controller = tabs->selectedViewController();
            continue;
        }
        break;
    }
    return controller;
}

} // namespace

AppUpdateHandler& AppUpdateHandler::instance()
{
    static AppUpdateHandler handler;
    return handler;
}

AppUpdateHandler::AppUpdateHandler() { reset(); }

void AppUpdateHandler::reset()
{
    appKey.clear();
    channelId.clear();
    applicationVersion = appsettings::shortVersion();
    if (applicationVersion.empty())
        applicationVersion = appsettings::buildVersion();
    verboseLogging = false;
    downloadUrl.clear();
    remoteVersion.clear();
    updatePriority = 2;
    checkAtLaunch = false;
    m_checking = false;
    m_visibleAlert = nullptr;
    ++m_generation;
}

std::string AppUpdateHandler::localized(const std::string& key)
{
    static const foundation::Value table = [] {
        std::ifstream in(std::string(READER_RESOURCES_DIR) + "/AppUpdateLocalizable.json");
        std::stringstream text;
        text << in.rdbuf();
        auto value = foundation::Value::parse(text.str(), nullptr, false);
        return value.is_object() ? value : foundation::Value::object();
    }();
    auto it = table.find(key);
    return it != table.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string AppUpdateHandler::requestParams() const
{
    std::string authkey = appsettings::value(appsettings::kUpdateAuthKey);
    std::string version = appsettings::shortVersion();
    std::string sign = AUEncodeDecodeUtil::encodeDataWithSrc(
        authkey + appKey + channelId + version + "update", appsettings::value(appsettings::kUpdateSignKey));
    return AUEncodeDecodeUtil::httpBody({ { "authkey", authkey }, { "appkey", appKey },
        { "channel", channelId }, { "version", version }, { "type", "update" }, { "sign", sign } });
}

std::optional<foundation::Value> AppUpdateHandler::parseData(const std::string& data, AppUpdateError* error)
{
    if (data.empty()) {
        *error = { kErrorDomain, 1, "response data is nil" };
        return std::nullopt;
    }
    auto value = foundation::Value::parse(data, nullptr, false);
    if (value.is_discarded()) {
        *error = { "json", 3840, "json parse failed" };
        return std::nullopt;
    }
    if (!value.is_object()) {
        *error = { kErrorDomain, 2, "response data is not a dictionary" };
        return std::nullopt;
    }
    return value;
}

void AppUpdateHandler::checkForNewVersion(SucceedBlock success, FailedBlock failure)
{
    if (m_checking)
        return;
    m_checking = true;
    net::HttpRequest request;
    request.method = "POST";
    std::string base = appsettings::updateBaseURL();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    request.url = base + kPath;
    request.body = requestParams();
    request.idleTimeoutSeconds = kTimeoutSeconds;
    request.setHeader("Cache-Control", "no-cache");
    auto client = std::make_shared<net::HttpClient>();
    auto generation = m_generation;
    client->start(request, [this, client, generation, success, failure](net::HttpResponse response) {
        if (generation != m_generation)
            return;
        m_checking = false;
        std::optional<AppUpdateError> error;
        std::optional<foundation::Value> reply;
        if (response.error)
            error = AppUpdateError { response.error->domain, response.error->code,
                response.error->description };
        else if (response.statusCode == 200) {
            AppUpdateError parseError;
            reply = parseData(response.body, &parseError);
            if (!reply)
                error = parseError;
        }
        if (!reply) {
            if (failure)
                failure(error);
            return;
        }
        if (textOf(*reply, "updatetype") != "update") {
            std::string message = textOf(*reply, "message");
            if (failure)
                failure(AppUpdateError { kErrorDomain, 3, message.empty() ? "an unknown error" : message });
            return;
        }
        remoteVersion = textOf(*reply, "version");
        downloadUrl = textOf(*reply, "downurl");
        if (success)
            success(*reply);
    });
}

void AppUpdateHandler::handleFailure(const std::optional<AppUpdateError>& error, const FailedBlock& failed)
{
    if (error)
        foundation::Log::info("appupdate check failed because: " + error->description);
    else
        foundation::Log::info("appupdate check failed because an unknown error occured");
    if (failed)
        failed(error ? error : std::optional<AppUpdateError>(unknownError()));
}

void AppUpdateHandler::checkUpdateWithFailedBlock(FailedBlock failed)
{
    checkForNewVersion(
        [this](const foundation::Value& reply) {
            if (remoteVersion.empty())
                return;
            if (shouldUpdate()) {
                if (shouldForceUpdate(textOf(reply, "need_update")))
                    updatePriority = 1;
                if (shouldShowAlert()) {
                    auto log = reply.find("updatelog");
                    showUpdateAlertViewWithLog(log != reply.end() && !log->is_null()
                            ? std::optional<std::string>(textOf(reply, "updatelog"))
                            : std::nullopt);
                }
            } else if (!checkAtLaunch && !m_visibleAlert) {
                showAlertViewWithTitle(localized("appUpdateNoUpdate"), "");
            }
        },
        [this, failed](const std::optional<AppUpdateError>& error) { handleFailure(error, failed); });
}

void AppUpdateHandler::checkUpdateWithDelegate(
    std::function<void(const foundation::Value&)> receiver, FailedBlock failed)
{
    checkForNewVersion(
        [this, receiver](const foundation::Value& reply) {
            if (textOf(reply, "version").empty() || !receiver)
                return;
            foundation::Value copy = reply;
            copy["update"] = shouldUpdate();
            receiver(copy);
        },
        [this, failed](const std::optional<AppUpdateError>& error) { handleFailure(error, failed); });
}

bool AppUpdateHandler::isVersionNewer(const std::string& local, const std::string& remote)
{
    auto a = split(local, '.'), b = split(remote, '.');
    std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        long long l = i < a.size() ? partValue(a[i]) : 0;
        long long r = i < b.size() ? partValue(b[i]) : 0;
        if (l != r)
            return l < r;
    }
    return false; // equal versions, however many parts they are written with
}

bool AppUpdateHandler::shouldUpdate() const { return isVersionNewer(applicationVersion, remoteVersion); }

bool AppUpdateHandler::shouldForceUpdate(const std::string& needUpdate) const
{
    if (needUpdate.empty())
        return false;
    auto list = split(needUpdate, ',');
    return std::find(list.begin(), list.end(), applicationVersion) != list.end();
}

bool AppUpdateHandler::shouldShowAlert() const
{
    if (m_visibleAlert)
        return false;
    if (!checkAtLaunch || updatePriority == 1 || lastRemindDate())
        return true;
    auto ignored = ignoredVersion();
    return !(ignored && *ignored == remoteVersion);
}

void AppUpdateHandler::present(const std::shared_ptr<ui::AlertController>& alert)
{
    auto window = ui::Application::shared().keyWindow();
    if (!window || !window->rootViewController())
        return;
    if (auto presenter = presenterFrom(window->rootViewController()))
        presenter->presentViewController(alert, true);
}

void AppUpdateHandler::showUpdateAlertViewWithLog(const std::optional<std::string>& log)
{
    if (!log)
        return;
    auto alert = ui::AlertController::make(localized("appUpdateTitle"), *log);
    auto choose = [](int index) {
        return [index] { AppUpdateHandler::instance().didDismissAlertWithButtonAtIndex(index); };
    };
    alert->addAction({ localized("appUpdateUpdate"), ui::AlertActionStyle::Default, choose(0) });
    int next = 1;
    if (showIgnoreButton())
        alert->addAction({ localized("appUpdateIgnore"), ui::AlertActionStyle::Default, choose(next++) });
    if (showRemindButton())
        alert->addAction({ localized("appUpdateRemind"), ui::AlertActionStyle::Default, choose(next) });
    m_visibleAlert = alert;
    present(alert);
}

void AppUpdateHandler::showAlertViewWithTitle(const std::string& title, const std::string& message)
{
    auto alert = ui::AlertController::make(title, message);
    alert->addAction({ localized("appUpdateOK"), ui::AlertActionStyle::Default,
        [] { AppUpdateHandler::instance().m_visibleAlert = nullptr; } });
    m_visibleAlert = alert;
    present(alert);
}

void AppUpdateHandler::didDismissAlertWithButtonAtIndex(int index)
{
    int remindIndex = showIgnoreButton() ? 2 : 1;
    if (index == 0) {
        setLastRemindDate(std::nullopt);
        gotoUrl();
    } else if (showRemindButton() && index == remindIndex) {
        setLastRemindDate(foundation::Date::now().timeIntervalSince1970);
    } else if (showIgnoreButton() && index == 1) {
        setIgnoredVersion(remoteVersion);
        setLastRemindDate(std::nullopt);
    }
    m_visibleAlert = nullptr;
}

void AppUpdateHandler::gotoUrl()
{
    // Only a secure address is opened: the page it names is where the app comes from.
    std::string lower = downloadUrl;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (downloadUrl.empty() || lower.rfind("https://", 0) != 0) {
        if (!downloadUrl.empty())
            foundation::Log::warning("update: download address is not https; not opened");
        return;
    }
    ui::Application::shared().openURL(downloadUrl);
}

std::optional<std::string> AppUpdateHandler::ignoredVersion() const
{
    return defaults().stringForKey(kIgnoredVersionKey);
}

void AppUpdateHandler::setIgnoredVersion(const std::optional<std::string>& version)
{
    if (version)
        defaults().setString(kIgnoredVersionKey, *version);
    else
        defaults().removeObjectForKey(kIgnoredVersionKey);
}

std::optional<double> AppUpdateHandler::lastRemindDate() const
{
    if (!defaults().objectForKey(kLastRemindDateKey))
        return std::nullopt;
    return defaults().doubleForKey(kLastRemindDateKey);
}

void AppUpdateHandler::setLastRemindDate(const std::optional<double>& date)
{
    if (date)
        defaults().setDouble(kLastRemindDateKey, *date);
    else
        defaults().removeObjectForKey(kLastRemindDateKey);
}

void AppUpdate::startWithAppKey(const std::string& appKey, const std::string& channelId, int priority)
{
    if (appKey.empty() || isBlank(appKey)) {
        foundation::Log::info("请配置AppKey，在项目的后台可查看");
        return;
    }
    if (channelId.empty() || isBlank(channelId)) {
        foundation::Log::info("请配置ChannelId，即渠道编号");
        return;
    }
    auto& handler = AppUpdateHandler::instance();
    handler.appKey = appKey;
    handler.channelId = channelId;
    handler.updatePriority = priority;
}

void AppUpdate::checkUpdateAtLaunch(AppUpdateHandler::FailedBlock failed)
{
    AppUpdateHandler::instance().checkAtLaunch = true;
    AppUpdateHandler::instance().checkUpdateWithFailedBlock(std::move(failed));
}

void AppUpdate::checkUpdate(AppUpdateHandler::FailedBlock failed)
{
    AppUpdateHandler::instance().checkAtLaunch = false;
    AppUpdateHandler::instance().checkUpdateWithFailedBlock(std::move(failed));
}

void AppUpdate::checkUpdateWithDelegate(
    std::function<void(const foundation::Value&)> receiver, AppUpdateHandler::FailedBlock failed)
{
    AppUpdateHandler::instance().checkUpdateWithDelegate(std::move(receiver), std::move(failed));
}
