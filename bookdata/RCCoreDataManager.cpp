#include "bookdata/RCCoreDataManager.h"

#include "bookdata/Model.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"

#include <cstdio>
#include <utility>

namespace {

constexpr const char* kAddStoreErrorFormat = "addPersistentStore Error : ";
constexpr const char* kCloseRequest = " , Please double-tap the home button and close this application by "
                                      "swiping the application screenshot upwards";
constexpr const char* kSaveErrorPrefix = "Core Data Save  Error : ";
constexpr long kMultipleValidationErrors = 1560;

std::string contextDescription(const store::Context* context)
{
    char text[64];
    std::snprintf(text, sizeof text, "<Context: %p>", static_cast<const void*>(context));
    return text;
}

// What went wrong with the attribute named in an error of each of these codes.
constexpr std::pair<long, const char*> kAttributeProblems[] = {
    { 1570, "property is missing" },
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

} // namespace

RCCoreDataManager::RCCoreDataManager() = default;

RCCoreDataManager& RCCoreDataManager::defaultManager()
{
    static RCCoreDataManager manager;
    manager.setupIfHomeChanged();
    return manager;
}

void RCCoreDataManager::setupIfHomeChanged()
{
    std::lock_guard lock(m_mutex);
    auto generation = foundation::AppHome::generation();
    if (generation == m_homeGeneration)
        return;
    m_homeGeneration = generation;
    setupManagedObjectContexts();
}

void RCCoreDataManager::setupManagedObjectContexts()
{
    m_model = Model::shared();
    m_storeURL = foundation::AppHome::documents() / kStoreFileName;
    store::Error error;
    m_coordinator = store::Coordinator::open(m_storeURL, m_model, &error);
    if (!m_coordinator)
        foundation::Log::crashReport(kAddStoreErrorFormat + error.description);
    m_privateObjectContext = store::Context::make(store::ConcurrencyType::PrivateQueue, m_coordinator);
    m_managedObjectContext = store::Context::make(store::ConcurrencyType::MainQueue, m_privateObjectContext);
    if (!m_didSaveObservation.isActive()) {
        m_didSaveObservation = foundation::NotificationCenter::defaultCenter().addObserver(
            store::Context::didSaveNotification,
            [this](const foundation::Notification& notification) { mocDidSaveNotification(notification); });
    }
}

store::ContextPtr RCCoreDataManager::temporaryChildContext()
{
    return store::Context::make(
        store::ConcurrencyType::PrivateQueue, defaultManager().managedObjectContext());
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
    main->performBlock([main] {
        if (main->hasChanges())
            main->save();
    });
}

void RCCoreDataManager::saveContextBackground()
{
    auto root = privateObjectContext();
    if (root && root->hasChanges())
        root->save();
}

void RCCoreDataManager::mocDidSaveNotification(const foundation::Notification& notification)
{
    // Only contexts post this notification, with themselves as sender.
    const auto* saved = static_cast<const store::Context*>(notification.sender);
    auto root = privateObjectContext();
    if (!saved || !root || !saved->parent() || !saved->coordinator()
        || saved->coordinator() != root->coordinator())
        return;
    auto parent = saved->parent();
    parent->performBlock([parent] {
        if (!parent->hasChanges())
            return;
        store::Error error;
        if (!parent->save(&error)) {
            foundation::Log::crashReport(
                "Error saving context " + contextDescription(parent.get()) + ": " + error.description);
            showValidationError(&error);
        }
    });
}

std::string RCCoreDataManager::validationErrorReport(const store::Error& error)
{
    std::vector<const store::Error*> errors;
    if (error.code == kMultipleValidationErrors) {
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
