/*
 * Brings what depends on the current user into line with it: push tags, the reader-settings row,
 * the hooks' chores and the avatar link. Start-up runs the larger set through
 * initializationAppData, a login notification the shorter one in switchAccountSuccess. Both end by
 * asking for the avatar link, whose reply changes the shared user record and is stored through
 * persistentUser. The notifications are heard only after the first sharedManager() call, because
 * the constructor registers the observers.
 */
#include "account/session/AppUserDataManager.h"

#include "account/DUVOApplication.h"
#include "account/QENUserCenterNetwork.h"
#include "account/session/AccountSession.h"
#include "account/session/LoginModuleAction.h"
#include "bookdata/Model.h"
#include "bookdata/PersonalityWeightManager.h"
#include "bookdata/RecordAccess.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValueReading.h"
#include "stats/JPushSetTagsAndAlias.h"

using foundation::Value;
using foundation::ValueReading;

namespace {

void run(const std::function<void()>& hook)
{
    // Calling an empty std::function throws, so a hook the app left unfilled is skipped here.
    if (hook)
        hook();
}

} // namespace

AppUserDataManager& AppUserDataManager::sharedManager()
{
    static AppUserDataManager manager;
    return manager;
}

AppUserDataManager::AppUserDataManager()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_loginObservation = center.addObserver(LoginModuleAction::kLoginSuccessNotification,
        [this](const foundation::Notification&) { switchAccountSuccess(); });
    m_recentReadObservation = center.addObserver(kSyncRecentReadFlagDidChangeNotification,
        [this](const foundation::Notification&) { recentReadFlagDidChanged(); });
}

void AppUserDataManager::initializationAppData()
{
    setTagsAndAlias();
    initReadingSetting();
    run(AccountSession::hooks().refreshHotWordsEveryDay);
    auto& weights = PersonalityWeightManager::defaultManager();
    weights.refreshScore();
    weights.uploadLastDayTag();
    run(AccountSession::hooks().uploadFailedRechargeOrderEveryDay);
    saveNewAvatarURL();
}

void AppUserDataManager::switchAccountSuccess()
{
    setTagsAndAlias();
    run(AccountSession::hooks().refreshReadingTheme);
    run(AccountSession::hooks().uploadAutoRegisterAccountReadRecord);
    saveNewAvatarURL();
}

void AppUserDataManager::recentReadFlagDidChanged() { run(AccountSession::hooks().uploadLastReadRecord); }

void AppUserDataManager::setTagsAndAlias()
{
    auto user = DUVOApplication::sharedApplication().user();
    const User current = user ? *user : User();
    // Without a user the empty record gives the alias "0_0" and the tags NoRegister and NoPayment.
    // An auto-registered passid 42 that has paid gives "1_42" with Register and Payment.
    const std::string alias = std::to_string(current.is_auto_register) + "_" + std::to_string(current.passid);
    const std::set<std::string> tags { current.is_auto_register ? kRegisterTag : kNoRegisterTag,
        current.is_payment ? kPaymentTag : kNoPaymentTag };
    JPushSetTagsAndAlias::sharedJPushTagsAndAlias().setTags(tags, alias);
}

void AppUserDataManager::initReadingSetting(std::function<void(bool added)> done)
{
    auto user = DUVOApplication::sharedApplication().user();
    // Read before the write is handed over, so the row belongs to the user of this moment even if
    // a login follows.
    const std::int64_t passid = user ? user->passid : 0;
    auto added = std::make_shared<bool>(false);
    records::write(
        [passid, added](store::Context& context) {
            auto rows
                = context.count(records::request(Model::kReaderSetting, "passid = %@", { Value(passid) }));
            // An existing row is left as it is, so a later start does not put default settings
            // over the reader's own.
            if (rows && *rows > 0)
                return;
            if (auto row = context.insertObject(Model::kReaderSetting)) {
                row->setValue("passid", Value(passid));
                *added = true;
            }
        },
        [added, done = std::move(done)](bool saved) {
            // True needs both an inserted row and a successful save; a row that was already there
            // reports false.
            if (done)
                done(saved && *added);
        });
}

void AppUserDataManager::saveNewAvatarURL()
{
    // At start the restore may be renewing the cookie; the old one is refused.
    DUVOApplication::sharedApplication().withAccountCookie(
        [](const DUVOApplication::Text& cookie) { requestAvatarURL(cookie); });
}

void AppUserDataManager::requestAvatarURL(const std::optional<std::string>& cookie)
{
    QENUserCenterNetwork::getAvatarWithCookie(
        cookie,
        [](const Value& reply) {
            // The record is fetched when the reply arrives, so a reply that finds no user is
            // dropped.
            auto current = DUVOApplication::sharedApplication().user();
            if (!current)
                return;
            const bool ok = reply.is_object() && reply.contains("code") && reply["code"].is_number()
                && ValueReading::integerValue(reply["code"]) == QENUserCenterNetwork::kCodeSuccess;
            if (ok) {
                const auto url
                    = reply.contains("data") ? ValueReading::textForKey(reply["data"], "url") : std::nullopt;
                // A success without a usable link returns before persistentUser, leaving the
                // earlier link in place.
                if (!url || url->empty())
                    return;
                current->avatarURL = url;
            } else {
                // Any other code, or one that is not a number, replaces the link with an empty
                // text rather than nullopt, and that is stored too.
                current->avatarURL = std::string();
            }
            DUVOApplication::sharedApplication().persistentUser();
        },
        nullptr);
}
