/*
 * Tracks inserted, changed and deleted objects in three lists until save hands them to the
 * coordinator, clears the lists and posts the notification. Fetched objects pass through a
 * registry of weak pointers, so a row stays the same object for as long as somebody holds it.
 * Nothing here locks the lists or the registry, so work on them must stay on the context's queue.
 */
#include "platform/store/Context.h"

#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace store {

std::shared_ptr<Context> Context::make(ConcurrencyType type, std::shared_ptr<Coordinator> coordinator)
{
    return std::shared_ptr<Context>(new Context(type, std::move(coordinator), nullptr, nullptr));
}

std::shared_ptr<Context> Context::make(
    ConcurrencyType type, std::shared_ptr<Context> parent, std::shared_ptr<foundation::Queue> queue)
{
    // Read before `parent` is moved below, because the order in which the arguments of one call
    // are evaluated is not fixed.
    auto coordinator = parent ? parent->coordinator() : nullptr;
    return std::shared_ptr<Context>(
        new Context(type, std::move(coordinator), std::move(parent), std::move(queue)));
}

Context::Context(ConcurrencyType type, std::shared_ptr<Coordinator> coordinator,
    std::shared_ptr<Context> parent, std::shared_ptr<foundation::Queue> queue)
    : m_type(type)
    , m_coordinator(std::move(coordinator))
    , m_parent(std::move(parent))
{
    // A main-queue context leaves m_privateQueue empty, which queue() takes to mean the main
    // queue; a `queue` passed for it is ignored.
    if (type == ConcurrencyType::PrivateQueue)
        m_privateQueue = queue ? std::move(queue) : foundation::Queue::makeSerial("store.context");
}

Context::~Context() = default;

foundation::Queue& Context::queue() const
{
    return m_privateQueue ? *m_privateQueue : foundation::Queue::main();
}

void Context::performBlock(std::function<void()> block)
{
    // The block keeps its context alive, as a writer's temporary context is
    // otherwise held by nobody while its block waits.
    queue().async([self = shared_from_this(), block = std::move(block)] { block(); });
}

void Context::performBlockAndWait(const std::function<void()>& block) { queue().sync(block); }

ObjectPtr Context::insertObject(std::string_view entityName)
{
    if (!m_coordinator)
        return nullptr;
    const Entity* entity = m_coordinator->model().entity(entityName);
    if (!entity)
        return nullptr;
    auto object = entity->makeObject();
    object->ensureValues();
    object->m_inserted = true;
    // A weak link, so an object does not keep its context alive.
    object->m_context = weak_from_this();
    m_inserted.push_back(object);
    return object;
}

void Context::deleteObject(const ObjectPtr& object)
{
    if (!object || object->m_deleted)
        return;
    // Not written yet, so there is no row to delete: taking it out of m_inserted is enough, and
    // m_deleted makes save and validate pass over it should it also be in m_updated.
    if (object->m_inserted) {
        std::erase(m_inserted, object);
        object->m_inserted = false;
        object->m_deleted = true;
        return;
    }
    if (object->m_id == 0)
        return;
    object->m_deleted = true;
    // An object from elsewhere is adopted and registered here, so that later fetches in this
    // context find it marked as deleted and leave it out.
    if (object->m_context.lock().get() != this) {
        object->m_context = weak_from_this();
        m_registry[keyOf(*object)] = object;
    }
    m_deleted.push_back(object);
}

void Context::objectDidChange(const ObjectPtr& object) { m_updated.push_back(object); }

void Context::fulfillFault(Object& object)
{
    if (m_coordinator)
        m_coordinator->loadValues(object);
}

ObjectPtr Context::registered(const ObjectPtr& fetched)
{
    // Expired entries are swept when the map reaches its limit, and the limit then becomes twice
    // what survived, but at least 1024: 700 live entries give 1400, 300 give 1024. This spreads
    // the cost of a sweep over many insertions.
    if (m_registry.size() >= m_registryLimit) {
        std::erase_if(m_registry, [](const auto& entry) { return entry.second.expired(); });
        m_registryLimit = std::max<std::size_t>(1024, m_registry.size() * 2);
    }
    // One lookup: the entry is found or made in the same step.
    auto [it, made] = m_registry.try_emplace(keyOf(*fetched));
    if (!made) {
        if (auto existing = it->second.lock()) {
            // The row is still in the file until the delete is saved; nullptr tells fetch to drop
            // it.
            if (existing->m_deleted)
                return nullptr;
            // Unsaved edits win over the file, and a fetched fault has no values to refresh from.
            if (!existing->m_anyChanged && !fetched->m_fault) {
                existing->m_values = std::move(fetched->m_values);
                existing->m_fault = false;
            }
            return existing;
        }
    }
    // Reached for a new key and also for an old entry whose object has died, which is then
    // replaced.
    fetched->m_context = weak_from_this();
    it->second = fetched;
    return fetched;
}

std::optional<std::vector<ObjectPtr>> Context::fetch(const FetchRequest& request, Error* error)
{
    if (!m_coordinator) {
        if (error)
            *error = { Error::cocoaDomain, Error::invalidRequest, "context without a store", {}, {}, {} };
        return std::nullopt;
    }
    auto objects = m_coordinator->fetchObjects(request, error);
    if (!objects)
        return std::nullopt;
    std::vector<ObjectPtr> result;
    result.reserve(objects->size());
    for (auto& fetched : *objects) {
        if (auto object = registered(fetched))
            result.push_back(std::move(object));
    }
    return result;
}

std::optional<std::size_t> Context::count(const FetchRequest& request, Error* error)
{
    if (!m_coordinator) {
        if (error)
            *error = { Error::cocoaDomain, Error::invalidRequest, "context without a store", {}, {}, {} };
        return std::nullopt;
    }
    // Counts the rows of the file, so unsaved inserts and deletes of this context do not show in
    // the number.
    return m_coordinator->count(request, error);
}

std::optional<std::vector<Value>> Context::fetchDictionaries(const FetchRequest& request, Error* error)
{
    if (!m_coordinator) {
        if (error)
            *error = { Error::cocoaDomain, Error::invalidRequest, "context without a store", {}, {}, {} };
        return std::nullopt;
    }
    return m_coordinator->fetchDictionaries(request, error);
}

bool Context::fetchValues(
    const FetchRequest& request, const std::function<void(std::vector<Value>& row)>& row, Error* error)
{
    if (!m_coordinator) {
        if (error)
            *error = { Error::cocoaDomain, Error::invalidRequest, "context without a store", {}, {}, {} };
        return false;
    }
    return m_coordinator->fetchValues(request, row, error);
}

bool Context::hasChanges() const
{
    return !m_inserted.empty() || !m_updated.empty() || !m_deleted.empty() || m_childChanges.load();
}

bool Context::validate(Error* error) const
{
    // Failures are gathered instead of stopping at the first. A single one is returned as it is;
    // several are wrapped in one error that carries them.
    std::vector<Error> failures;
    auto check = [&](const ObjectPtr& object) {
        const auto& attributes = object->entity().attributes();
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (!attributes[i].optional && object->m_values[i].is_null()) {
                failures.push_back({ Error::cocoaDomain, Error::validationMissingMandatoryProperty,
                    attributes[i].name + " is a required value.", object->entity().name(), attributes[i].name,
                    {} });
            }
        }
    };
    for (const auto& object : m_inserted)
        check(object);
    for (const auto& object : m_updated) {
        if (!object->m_deleted)
            check(object);
    }
    if (failures.empty())
        return true;
    if (error) {
        if (failures.size() == 1) {
            *error = std::move(failures.front());
        } else {
            *error = { Error::cocoaDomain, Error::multipleValidationErrors,
                "Multiple validation errors occurred.", {}, {}, std::move(failures) };
        }
    }
    return false;
}

bool Context::save(Error* error)
{
    if (!m_coordinator) {
        if (error)
            *error
                = { Error::cocoaDomain, Error::persistentStoreSave, "context without a store", {}, {}, {} };
        return false;
    }
    if (!hasChanges())
        return true;
    if (!validate(error))
        return false;
    Coordinator::Changes changes;
    changes.inserted = m_inserted;
    for (const auto& object : m_updated) {
        if (!object->m_deleted && object->m_anyChanged)
            changes.updated.push_back(object);
    }
    changes.deleted = m_deleted;
    // When only a child's saved changes are pending there is nothing to write, and the save goes
    // straight on to the notification.
    bool ownChanges = !changes.inserted.empty() || !changes.updated.empty() || !changes.deleted.empty();
    // The main queue never waits for another connection's lock.
    if (ownChanges && !m_coordinator->write(changes, error, m_type != ConcurrencyType::MainQueue))
        return false;

    // Must follow the write, which assigns the row ids; a key made earlier would hold id 0.
    for (const auto& object : m_inserted) {
        object->m_inserted = false;
        std::fill(object->m_changed.begin(), object->m_changed.end(), false);
        object->m_anyChanged = false;
        m_registry[keyOf(*object)] = object;
    }
    for (const auto& object : changes.updated) {
        std::fill(object->m_changed.begin(), object->m_changed.end(), false);
        object->m_anyChanged = false;
    }
    for (const auto& object : m_deleted)
        m_registry.erase(keyOf(*object));
    // Taken before the lists are cleared. "updated" counts the objects passed to the write, which
    // can be fewer than m_updated holds.
    Value userInfo = { { "inserted", m_inserted.size() }, { "updated", changes.updated.size() },
        { "deleted", m_deleted.size() } };
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    m_childChanges.store(false);
    // The parent is flagged before the post, so an observer that saves it in response finds it has
    // changes to announce.
    if (m_parent)
        m_parent->m_childChanges.store(true);

    foundation::NotificationCenter::defaultCenter().post(didSaveNotification, this, userInfo);
    return true;
}

} // namespace store
