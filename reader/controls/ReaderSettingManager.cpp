/*
 * Keeps one settings row in memory for the reader and ties it to the account's pass id. The first
 * read fetches the row by that id, or creates it, and later reads return the same object until it
 * is replaced. Saving goes through the main-queue context of RCCoreDataManager.
 */
#include "reader/controls/ReaderSettingManager.h"

#include "account/DUVOApplication.h"
#include "bookdata/RCCoreDataManager.h"

#include "platform/foundation/NotificationCenter.h"

namespace {

// Without a user the id is 0, so reading while signed out uses a row of its own.
std::int64_t currentPassId()
{
    auto user = DUVOApplication::sharedApplication().user();
    return user ? user->passid : 0;
}

} // namespace

ReaderSettingManager& ReaderSettingManager::shareUserDataManager()
{
    static ReaderSettingManager manager;
    return manager;
}

std::shared_ptr<ReaderSetting> ReaderSettingManager::readerSetting()
{
    if (!m_readerSetting)
        m_readerSetting = fetchCurrentUserSetting();
    return m_readerSetting;
}

// Passing null empties the cache, and the next readerSetting call fetches again.
void ReaderSettingManager::setReaderSetting(std::shared_ptr<ReaderSetting> setting)
{
    m_readerSetting = std::move(setting);
}

void ReaderSettingManager::persistentReaderSetting(std::shared_ptr<ReaderSetting> setting)
{
    m_readerSetting = std::move(setting);
    RCCoreDataManager::defaultManager().saveContextOnMainThread();
}

text::Font ReaderSettingManager::contentFont()
{
    return text::Font::systemFont(static_cast<double>(shareUserDataManager().readerSetting()->fontsize()));
}

std::shared_ptr<ReaderSetting> ReaderSettingManager::createDefaultReadSetting()
{
    auto context = RCCoreDataManager::defaultManager().managedObjectContext();
    auto row = context->insertObject(ReaderSetting::kEntityName);
    if (!row) {
        // Without a store the reader still runs on the model's defaults.
        const auto* entity
            = RCCoreDataManager::defaultManager().managedObjectModel()->entity(ReaderSetting::kEntityName);
        row = entity->makeObject();
    }
    auto setting = std::make_shared<ReaderSetting>(row);
    // Set before the save, since fetchCurrentUserSetting finds the row by this id.
    setting->setPassid(currentPassId());
    // Logged, and tried again while another connection holds the store.
    (void)RCCoreDataManager::defaultManager().saveMainContext();
    return setting;
}

void ReaderSettingManager::changeReadingTheme()
{
    auto setting = readerSetting();
    // Relies on Day being 0 and Night 1: 1 - 0 gives night, 1 - 1 gives day.
    setting->setTheme(1 - setting->theme());
    persistentReaderSetting(setting);
    foundation::NotificationCenter::defaultCenter().post(
        kReadingModeChangedNotification, nullptr, { { kTypeKey, kTypeReaderSettingManager } });
}

// Replaces the cached object; a caller still holding the former pointer keeps the former row.
void ReaderSettingManager::refreshReadingTheme() { m_readerSetting = fetchCurrentUserSetting(); }

std::shared_ptr<ReaderSetting> ReaderSettingManager::fetchCurrentUserSetting()
{
    store::FetchRequest request(ReaderSetting::kEntityName);
    request.predicate = store::Predicate::format("passid = %@", { currentPassId() });
    auto rows = RCCoreDataManager::defaultManager().managedObjectContext()->fetch(request);
    // If several rows match, the last one fetched is used. A failed fetch is treated like an empty
    // one and leads to a new row.
    if (rows && !rows->empty())
        return std::make_shared<ReaderSetting>(rows->back());
    return createDefaultReadSetting();
}
