// Context is a scratch pad of objects on top of the store: the private root,
// the main-queue context whose parent is the root, and short-lived private
// children of the main context. Objects of a context are used only on its
// queue (performBlock). Private contexts may share one serial queue, so that
// the writes made through them run one at a time, in the order asked. A save writes the context's changes to
// the file in one transaction at once, so they are visible to every fetch of every context; the parent is
// then left with "changes" that its own save only announces, so the chain of did-save notifications keeps its
// order: child, main, root.
#pragma once

#include "platform/store/Coordinator.h"

#include "platform/foundation/Queue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace store {

enum class ConcurrencyType { PrivateQueue, MainQueue };

class Context : public std::enable_shared_from_this<Context> {
public:
    // Posted after every save that had changes; the sender is the Context.
    static constexpr const char* didSaveNotification = "StoreContextDidSave";

    // A context attached to the coordinator (the root of a chain).
    static std::shared_ptr<Context> make(ConcurrencyType type, std::shared_ptr<Coordinator> coordinator);
    // A context whose parent is `parent`; it shares the parent's coordinator.
    // A private context runs its blocks on `queue` when one is given (shared
    // with other contexts), else on a serial queue of its own.
    static std::shared_ptr<Context> make(ConcurrencyType type, std::shared_ptr<Context> parent,
        std::shared_ptr<foundation::Queue> queue = nullptr);
    ~Context();

    ConcurrencyType concurrencyType() const { return m_type; }
    const std::shared_ptr<Context>& parent() const { return m_parent; }
    const std::shared_ptr<Coordinator>& coordinator() const { return m_coordinator; }
    foundation::Queue& queue() const;

    void performBlock(std::function<void()> block);
    // Runs the block on the context's queue and waits for it (inline when on it).
    void performBlockAndWait(const std::function<void()>& block);

    // A new object of `entityName` with the model's defaults, inserted here;
    // nullptr for an unknown entity.
    ObjectPtr insertObject(std::string_view entityName);
    template <class Record> std::shared_ptr<Record> insert(std::string_view entityName)
    {
        return std::dynamic_pointer_cast<Record>(insertObject(entityName));
    }
    void deleteObject(const ObjectPtr& object);

    // Reads the file, then lays this context's own changes over it: deleted
    // objects are left out and an object already registered here comes back as
    // the same object (refreshed unless it has unsaved changes). Objects
    // inserted here are found only once the context has saved them.
    std::optional<std::vector<ObjectPtr>> fetch(const FetchRequest& request, Error* error = nullptr);
    std::optional<std::size_t> count(const FetchRequest& request, Error* error = nullptr);
    std::optional<std::vector<Value>> fetchDictionaries(const FetchRequest& request, Error* error = nullptr);
    // The file's rows as plain values (Coordinator::fetchValues); like the
    // dictionaries, nothing of this context's unsaved changes is laid over them.
    bool fetchValues(const FetchRequest& request, const std::function<void(std::vector<Value>& row)>& row,
        Error* error = nullptr);

    bool hasChanges() const;
    // Objects of this context inserted, changed or deleted and not saved yet
    // (a child's saved changes are in the file already and do not count).
    bool hasUnsavedObjects() const { return !m_inserted.empty() || !m_updated.empty() || !m_deleted.empty(); }
    // Validates and writes the changes in one transaction. On failure the
    // changes stay in the context and `error` says why. A context without a
    // store fails even with no changes: nothing it was asked to do was kept.
    // A main-queue context does not wait while another connection holds the
    // file's write lock: its save fails at once (Error::isStoreLocked) and may
    // be tried again; private contexts wait up to the coordinator's limit.
    [[nodiscard]] bool save(Error* error = nullptr);

private:
    friend class Object;
    Context(ConcurrencyType type, std::shared_ptr<Coordinator> coordinator, std::shared_ptr<Context> parent,
        std::shared_ptr<foundation::Queue> queue);

    void objectDidChange(const ObjectPtr& object);
    void fulfillFault(Object& object);
    ObjectPtr registered(const ObjectPtr& fetched);
    bool validate(Error* error) const;

    ConcurrencyType m_type;
    std::shared_ptr<Coordinator> m_coordinator;
    std::shared_ptr<Context> m_parent;
    std::shared_ptr<foundation::Queue> m_privateQueue;

    std::vector<ObjectPtr> m_inserted;
    std::vector<ObjectPtr> m_updated;
    std::vector<ObjectPtr> m_deleted;
    // Row ids are per table, so an object is known by its entity and its id.
    struct RegistryKey {
        const Entity* entity;
        std::int64_t id;
        bool operator==(const RegistryKey&) const = default;
    };
    struct RegistryKeyHash {
        std::size_t operator()(const RegistryKey& key) const
        {
            return std::hash<const void*>()(key.entity) ^ (std::hash<std::int64_t>()(key.id) * 31);
        }
    };
    static RegistryKey keyOf(const Object& object) { return { &object.entity(), object.objectID() }; }
    std::unordered_map<RegistryKey, std::weak_ptr<Object>, RegistryKeyHash> m_registry;
    std::size_t m_registryLimit = 1024;
    // Set by a child's save (on the child's queue), cleared by this one's save.
    std::atomic<bool> m_childChanges { false };
};

using ContextPtr = std::shared_ptr<Context>;

} // namespace store
