// RCCoreDataManager owns the app's object store: the model, the one SQLite file
// Documents/Model.sqlite, the private root context and the main-queue context
// above it. Writers save short-lived children of the main context, all on one
// serial writer queue, so writes run one at a time in the order they were
// asked for; the manager carries every save on up the chain (main, then root)
// and writes failed saves to the crash reporter's log; the first save of a
// store that could not be written is handed to the notice the app installs.
// A damaged store file is moved aside and a fresh one started; a file that
// cannot be opened (one of a newer model) is left alone, the stack has no
// store and says why (the app program then does not run on that home). The
// stack follows the app's home: it is built on first use and built again
// only when the home folder changes (tests).
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/store/Context.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class RCCoreDataManager {
public:
    static constexpr const char* kStoreFileName = "Model.sqlite";
    static constexpr const char* kDefaultDataImportedKey = "DefaultDataImported";
    static constexpr const char* kStoreType = "SQLite";

    static RCCoreDataManager& defaultManager();
    // A new private-queue context whose parent is the main context; its blocks
    // run on the writer queue.
    static store::ContextPtr temporaryChildContext();
    // The one serial queue of every temporary context, for the life of the process.
    foundation::Queue& writerQueue() { return *m_writerQueue; }

    store::ContextPtr managedObjectContext();
    store::ContextPtr privateObjectContext();
    std::shared_ptr<const store::Model> managedObjectModel();
    // Nullptr when the file could not be opened; storeOpenError() says why.
    std::shared_ptr<store::Coordinator> persistentStoreCoordinator();
    std::optional<store::Error> storeOpenError();

    // A save whose changes could not be written to the store's file.
    struct SaveFailure {
        std::filesystem::path file;
        std::string reason; // the store's words, with the system's error where there is one
    };
    // What tells the user, installed by the app: called on the main queue
    // for the first save of a home's store that could not be written, once
    // (a save that found the file locked by another connection is tried
    // again and is none). Nothing tells anyone when none is installed.
    static void setSaveFailureNotice(std::function<void(const SaveFailure&)> notice);
    std::filesystem::path storeURL();

    // Seconds between tries of a main-context save that found the store
    // locked by another connection (the run loop's clock).
    static constexpr double kLockedSaveRetrySeconds = 1;

    // Saves the main context on the main queue when it has changes.
    void saveContextOnMainThread();
    // Saves the main context now (main thread). The main thread never waits
    // for another connection's write lock: a save that finds the store locked
    // keeps its changes, is logged once and is tried again on the clock until
    // it succeeds. False when the changes are not in the file yet.
    bool saveMainContext();
    // Saves the root context at once on the calling thread when it has changes.
    void saveContextBackground();
    // One step of the save cascade: a saved child makes its parent save.
    void mocDidSaveNotification(const foundation::Notification& notification);
    // Writes the details of a failed save to the crash reporter's log.
    static void showValidationError(const store::Error* error);
    // Logs a failed save of `context`: the error line, then the validation details.
    static void reportFailedSave(const store::Context& context, const store::Error& error);
    // The text showValidationError writes, without the log.
    static std::string validationErrorReport(const store::Error& error);

    // A fetch on the main context; an entity name that is not a text gives an
    // empty array, a failed fetch nothing. `sort` is {"key": attribute, "sort":
    // "desc" or anything else for ascending}; a limit of 0 means none.
    std::optional<std::vector<store::ObjectPtr>> getDataWithEntityName(const foundation::Value& entityName,
        const std::optional<store::Predicate>& condition, const foundation::Value& sort, unsigned limit);
    // A new object in the main context, not saved; nullptr when the name is not a text.
    store::ObjectPtr newObjectByEntityName(const foundation::Value& entityName);
    void deleteObject(const store::ObjectPtr& object);
    bool isDefaultDataAlreadyImportedForStoreWithURL(
        const std::filesystem::path& storeURL, const std::string& type);

private:
    RCCoreDataManager();
    void setupIfHomeChanged();
    void setupManagedObjectContexts();
    // Opens the store file, moving a damaged one aside first; nullptr when
    // the file cannot be used.
    std::shared_ptr<store::Coordinator> openStore();

    const std::shared_ptr<foundation::Queue> m_writerQueue;
    std::mutex m_mutex;
    unsigned long long m_homeGeneration = ~0ull;
    std::shared_ptr<const store::Model> m_model;
    std::shared_ptr<store::Coordinator> m_coordinator;
    std::optional<store::Error> m_openError;
    std::filesystem::path m_storeURL;
    store::ContextPtr m_privateObjectContext;
    store::ContextPtr m_managedObjectContext;
    foundation::Observation m_didSaveObservation;
    // Main thread: the next try of a main-context save that found the store locked.
    std::shared_ptr<foundation::Timer> m_lockedSaveRetry;
    bool m_savesLocked = false;
};
