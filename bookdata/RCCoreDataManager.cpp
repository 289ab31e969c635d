/*
 * Builds a chain of contexts over one store file and carries saves along it, from a writer's child
 * into the main context, then into the root, then to the file. Each step is triggered by the
 * did-save notification of the step before, so a writer saves only its own child. The stack's
 * pointers are guarded by m_mutex, and defaultManager() is what builds the stack or rebuilds it
 * for a new home. The fields for retrying a locked save are used without that mutex, which is why
 * saveMainContext() has to stay on the main thread.
 */
#include "bookdata/RCCoreDataManager.h"

#include "bookdata/Model.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

namespace {

constexpr const char* kAddStoreErrorFormat = "addPersistentStore Error : ";
constexpr const char* kCloseRequest = " , Please double-tap the home button and close this application by "
                                      "swiping the application screenshot upwards";
constexpr const char* kSaveErrorPrefix = "Core Data Save  Error : ";

std::string contextDescription(const store::Context* context)
{
    char text[64];
    std::snprintf(text, sizeof text, "<Context: %p>", static_cast<const void*>(context));
    return text;
}

// What went wrong with the attribute named in an error of each of these codes.
constexpr std::pair<long, const char*> kAttributeProblems[] = {
    { store::Error::validationMissingMandatoryProperty, "property is missing" },
    { 1580, "relationship count is too small" },
    { 1590, "relationship count is too large" },
    { 1610, "number is too large" },
    { 1620, "number is too small" },
    { 1630, "date is too late" },
    { 1640, "date is too soon" },
    { 1650, "date is invalid" },
    { 1660, "text is too long" },
    { 1670, "text is too short" },
    { 1680, "text doesn't match the specified pattern" },
};

// The line for one validation error; `name` stands for a missing attribute as
// the platform prints a missing object.
std::string validationLine(const store::Error& error)
{
    const std::string code = std::to_string(error.code);
    const std::string key = error.key.empty() ? "(null)" : error.key;
    const std::string entity = error.entityName.empty() ? "(null)" : error.entityName;
    // The table covers the codes whose text names the attribute and then the problem: code 1670 on
    // the key title gives "the 'title' text is too short (Code 1670).". Codes that need other
    // wording go on to the switch.
    for (const auto& [problemCode, problem] : kAttributeProblems) {
        if (error.code == problemCode)
            return "the '" + key + "' " + problem + " (Code " + code + ").";
    }
    switch (error.code) {
    case 1550:
        return "generated validation error (Code " + code + ")";
    case 1600:
        return entity + " delete was denied because there are associated " + key + "\n(Error Code \u27A5"
            + code + ")\n\n";
    default:
        return "Unhandled error code " + code + " in showValidationError method";
    }
}

// Moves the file and its WAL files, under the same new name so that they
// still open together.
bool moveAside(const std::filesystem::path& file, const std::filesystem::path& aside)
{
    std::error_code failed;
    std::filesystem::rename(file, aside, failed);
    if (failed)
        return false;
    for (const char* suffix : { "-wal", "-shm" }) {
        // The suffix follows the whole file name, as SQLite names these files: Model.sqlite has
        // Model.sqlite-wal and Model.sqlite-shm beside it.
        std::filesystem::path companion = file.string() + suffix;
        std::error_code ignored;
        if (std::filesystem::exists(companion, ignored))
            std::filesystem::rename(companion, aside.string() + suffix, ignored);
    }
    return true;
}

struct SaveFailureNotice {
    std::mutex mutex;
    std::function<void(const RCCoreDataManager::SaveFailure&)> notice;
};

// Built on first use and kept apart from the manager, so a notice can be installed before any
// store is opened and stays installed when the stack is rebuilt.
SaveFailureNotice& saveFailureNotice()
{
    static SaveFailureNotice installed;
    return installed;
}

} // namespace

RCCoreDataManager::RCCoreDataManager()
    : m_writerQueue(foundation::Queue::makeSerial("store.writer"))
{
}

RCCoreDataManager& RCCoreDataManager::defaultManager()
{
    static RCCoreDataManager manager;
    manager.setupIfHomeChanged();
    return manager;
}

void RCCoreDataManager::setupIfHomeChanged()
{
    // The lock is held through the whole rebuild, and std::mutex is not recursive: nothing called
    // from here may use defaultManager() or the locking accessors, which is why the setup works on
    // the members directly.
    std::lock_guard lock(m_mutex);
    auto generation = foundation::AppHome::generation();
    if (generation == m_homeGeneration)
        return;
    // Recorded before the store is opened, so a failed open is not tried again on each call but
    // stands until the home changes.
    m_homeGeneration = generation;
    setupManagedObjectContexts();
}

void RCCoreDataManager::setupManagedObjectContexts()
{
    m_model = Model::shared();
    m_storeURL = foundation::AppHome::documents() / kStoreFileName;
    m_openError.reset();
    m_coordinator = openStore();
    // The flag sits behind a shared_ptr so that copies of the handler share it, and a new one is
    // made for each coordinator, so a rebuilt stack can give its own notice.
    if (m_coordinator) {
        // One notice a store: what the user does after it is not kept either,
        // and saying so again on every save would only bury the page.
        m_coordinator->setWriteFailureHandler([told = std::make_shared<std::atomic<bool>>(false),
                                                  file = m_storeURL](const store::Error& error) {
            if (told->exchange(true))
                return;
            foundation::Queue::main().async([failure = SaveFailure { file, error.description }] {
                std::function<void(const SaveFailure&)> notice;
                {
                    // The notice is copied out under the lock and called after it is released, so
                    // it may itself call setSaveFailureNotice() without a deadlock.
                    auto& installed = saveFailureNotice();
                    std::lock_guard lock(installed.mutex);
                    notice = installed.notice;
                }
                if (notice)
                    notice(failure);
            });
        });
    }
    // Both contexts are made even when the open failed and m_coordinator is null. The root comes
    // first because the main context takes it as parent.
    m_privateObjectContext = store::Context::make(store::ConcurrencyType::PrivateQueue, m_coordinator);
    m_managedObjectContext = store::Context::make(store::ConcurrencyType::MainQueue, m_privateObjectContext);
    // One observer serves every rebuilt stack, because the handler looks up the current contexts
    // when it runs; a second one would run each step of the cascade twice.
    if (!m_didSaveObservation.isActive()) {
        m_didSaveObservation = foundation::NotificationCenter::defaultCenter().addObserver(
            store::Context::didSaveNotification,
            [this](const foundation::Notification& notification) { mocDidSaveNotification(notification); });
    }
}

std::shared_ptr<store::Coordinator> RCCoreDataManager::openStore()
{
    store::Error error;
    auto coordinator = store::Coordinator::open(m_storeURL, m_model, &error);
    if (coordinator)
        return coordinator;
    foundation::Log::crashReport(kAddStoreErrorFormat + error.description);
    if (error.code != store::Error::persistentStoreCorrupt) {
        m_openError = error;
        return nullptr; // a newer model's file, or one we may not touch: left as it is
    }
    // Running on a damaged file would lose writes without a word; keep it for
    // inspection and start afresh.
    auto aside = foundation::DamagedFile::asidePath(m_storeURL);
    if (!moveAside(m_storeURL, aside)) {
        foundation::Log::crashReport("Damaged store could not be moved to " + aside.string());
        m_openError = error;
        return nullptr;
    }
    foundation::Log::crashReport("Damaged store moved to " + aside.string());
    // The path is now free, so this open starts a new file. When it succeeds m_openError stays
    // empty, and the damage shows only in the log.
    coordinator = store::Coordinator::open(m_storeURL, m_model, &error);
    if (!coordinator) {
        foundation::Log::crashReport(kAddStoreErrorFormat + error.description);
        m_openError = error;
    }
    return coordinator;
}

std::optional<store::Error> RCCoreDataManager::storeOpenError()
{
    std::lock_guard lock(m_mutex);
    return m_openError;
}

// Replaces the notice installed before; an empty function removes it. A failure already queued
// goes to whatever is installed when its block runs on the main queue.
void RCCoreDataManager::setSaveFailureNotice(std::function<void(const SaveFailure&)> notice)
{
    auto& installed = saveFailureNotice();
    std::lock_guard lock(installed.mutex);
    installed.notice = std::move(notice);
}

store::ContextPtr RCCoreDataManager::temporaryChildContext()
{
    auto& manager = defaultManager();
    return store::Context::make(
        store::ConcurrencyType::PrivateQueue, manager.managedObjectContext(), manager.m_writerQueue);
}

store::ContextPtr RCCoreDataManager::managedObjectContext()
{
    std::lock_guard lock(m_mutex);
    return m_managedObjectContext;
}

store::ContextPtr RCCoreDataManager::privateObjectContext()
{
    std::lock_guard lock(m_mutex);
    return m_privateObjectContext;
}

std::shared_ptr<const store::Model> RCCoreDataManager::managedObjectModel()
{
    std::lock_guard lock(m_mutex);
    return m_model;
}

std::shared_ptr<store::Coordinator> RCCoreDataManager::persistentStoreCoordinator()
{
    std::lock_guard lock(m_mutex);
    return m_coordinator;
}

std::filesystem::path RCCoreDataManager::storeURL()
{
    std::lock_guard lock(m_mutex);
    return m_storeURL;
}

void RCCoreDataManager::saveContextOnMainThread()
{
    auto main = managedObjectContext();
    if (!main)
        return;
    main->performBlock([] { (void)defaultManager().saveMainContext(); });
}

bool RCCoreDataManager::saveMainContext()
{
    auto main = managedObjectContext();
    if (!main)
        return true;
    store::Error error;
    if (!main->hasChanges() || main->save(&error)) {
        if (m_lockedSaveRetry)
            m_lockedSaveRetry->invalidate();
        if (std::exchange(m_savesLocked, false))
            foundation::Log::info("The main context's changes reached the store once it was unlocked");
        return true;
    }
    if (!error.isStoreLocked()) {
        reportFailedSave(*main, error);
        return false;
    }
    // One report for a run of locked tries, not one a second.
    if (!std::exchange(m_savesLocked, true))
        reportFailedSave(*main, error);
    // A timer still waiting is reused, so saves asked for in the meantime do not pile up more
    // tries. With three locked tries and then a free one, the log gets one failure report and one
    // line of success.
    if (!m_lockedSaveRetry || !m_lockedSaveRetry->isValid()) {
        m_lockedSaveRetry = foundation::Timer::scheduled(kLockedSaveRetrySeconds, false,
            [](foundation::Timer&) { (void)defaultManager().saveMainContext(); });
    }
    return false;
}

void RCCoreDataManager::saveContextBackground()
{
    auto root = privateObjectContext();
    store::Error error;
    if (root && root->hasChanges() && !root->save(&error))
        reportFailedSave(*root, error);
}

// For one write that succeeds throughout, this runs for the child, whose parent is the main
// context, then for the main context, whose parent is the root, and last for the root, which has
// no parent and ends the cascade.
void RCCoreDataManager::mocDidSaveNotification(const foundation::Notification& notification)
{
    // Only contexts post this notification, with themselves as sender.
    const auto* saved = static_cast<const store::Context*>(notification.sender);
    auto root = privateObjectContext();
    // Comparing coordinators leaves out contexts of another store, including the stack of an
    // earlier home whose save arrives after a rebuild.
    if (!saved || !root || !saved->parent() || !saved->coordinator()
        || saved->coordinator() != root->coordinator())
        return;
    auto parent = saved->parent();
    // The main context goes through saveMainContext() because a locked store needs the retry kept
    // there; a plain save would only report it.
    if (parent == managedObjectContext()) {
        parent->performBlock([] { (void)defaultManager().saveMainContext(); });
        return;
    }
    // The block owns the parent, so the context lives until it runs. An earlier block may have
    // saved these changes already, hence the check inside.
    parent->performBlock([parent] {
        if (!parent->hasChanges())
            return;
        store::Error error;
        if (!parent->save(&error))
            reportFailedSave(*parent, error);
    });
}

void RCCoreDataManager::reportFailedSave(const store::Context& context, const store::Error& error)
{
    foundation::Log::crashReport(
        "Error saving context " + contextDescription(&context) + ": " + error.description);
    showValidationError(&error);
}

std::string RCCoreDataManager::validationErrorReport(const store::Error& error)
{
    std::vector<const store::Error*> errors;
    if (error.code == store::Error::multipleValidationErrors) {
        for (const auto& detail : error.details)
            errors.push_back(&detail);
    } else {
        errors.push_back(&error);
    }
    std::string text;
    for (const auto* each : errors)
        text += validationLine(*each);
    return kSaveErrorPrefix + (text + kCloseRequest);
}

void RCCoreDataManager::showValidationError(const store::Error* error)
{
    if (!error || error->domain != store::Error::cocoaDomain)
        return;
    foundation::Log::crashReport(validationErrorReport(*error));
}

std::optional<std::vector<store::ObjectPtr>> RCCoreDataManager::getDataWithEntityName(
    const foundation::Value& entityName, const std::optional<store::Predicate>& condition,
    const foundation::Value& sort, unsigned limit)
{
    if (!entityName.is_string())
        return std::vector<store::ObjectPtr> {};
    store::FetchRequest request(entityName.get<std::string>());
    request.predicate = condition;
    // Without a text under "key" the fetch stays unsorted. {"key": "read_time", "sort": "desc"}
    // makes descending true and so passes false, for not ascending.
    if (sort.is_object() && sort.contains("key") && sort["key"].is_string()) {
        bool descending = sort.contains("sort") && sort["sort"] == "desc";
        request.sortDescriptor = store::SortDescriptor { sort["key"].get<std::string>(), !descending };
    }
    request.fetchLimit = limit;
    auto main = managedObjectContext();
    return main->fetch(request);
}

store::ObjectPtr RCCoreDataManager::newObjectByEntityName(const foundation::Value& entityName)
{
    if (!entityName.is_string())
        return nullptr;
    return managedObjectContext()->insertObject(entityName.get<std::string>());
}

void RCCoreDataManager::deleteObject(const store::ObjectPtr& object)
{
    if (object)
        managedObjectContext()->deleteObject(object);
}

bool RCCoreDataManager::isDefaultDataAlreadyImportedForStoreWithURL(
    const std::filesystem::path& storeURL, const std::string&)
{
    // A file without metadata counts as imported, while one whose metadata lacks the key does not.
    // The stored flag may be a boolean or a number, so true and 1 both give true; a value of
    // another type gives false.
    auto metadata = store::Coordinator::metadataOfFile(storeURL);
    if (!metadata)
        return true;
    auto found = metadata->find(kDefaultDataImportedKey);
    if (found == metadata->end())
        return false;
    if (found->is_boolean())
        return found->get<bool>();
    if (found->is_number())
        return found->get<double>() != 0;
    return false;
}
