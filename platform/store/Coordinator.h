// Coordinator owns the one SQLite file of the object store: it creates the
// schema from the model, migrates it in place when entities or attributes were
// added, and runs every read and every save on its single connection. A save
// is one transaction: it is in the file completely or not at all. The file
// carries the version of the model that last wrote it (SQLite's user_version);
// a damaged file or one of a newer model is refused before anything is written.
// A save waits for another connection's write lock only as long as it is
// allowed to (writeLockTimeout, or not at all), and never holds the connection
// while it waits, so reads from other threads go on meanwhile.
#pragma once

#include "platform/store/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Object.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Coordinator {
public:
    // Opens (creating it 0600 when missing, narrowing it and its WAL files to
    // 0600 when present) the file in WAL mode and brings its schema up to
    // `model`. Nullptr with `error` set when that fails, the file then left as
    // it was: persistentStoreCorrupt when it fails its integrity check,
    // persistentStoreIncompatibleVersion when a newer model wrote it.
    static std::shared_ptr<Coordinator> open(
        const std::filesystem::path& file, std::shared_ptr<const Model> model, Error* error = nullptr);
    ~Coordinator();
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    const Model& model() const { return *m_model; }
    const std::filesystem::path& path() const { return m_path; }

    // Objects of the entity's record class, not registered with any context.
    std::optional<std::vector<ObjectPtr>> fetchObjects(const FetchRequest& request, Error* error = nullptr);
    std::optional<std::size_t> count(const FetchRequest& request, Error* error = nullptr);
    std::optional<std::vector<Value>> fetchDictionaries(const FetchRequest& request, Error* error = nullptr);
    // Hands `row` the request's propertiesToFetch of each matching row, in
    // that order, coerced as objects' values are: plain values, no
    // dictionaries. The vector is reused for the next row (move out what is
    // kept); it is called with the coordinator's lock held, so it must not
    // use the store. False with `error` set when the request fails.
    bool fetchValues(const FetchRequest& request, const std::function<void(std::vector<Value>& row)>& row,
        Error* error = nullptr);
    // Reads the values of a saved object; false when its row is gone.
    bool loadValues(Object& object);

    struct Changes {
        std::vector<ObjectPtr> inserted;
        std::vector<ObjectPtr> updated;
        std::vector<ObjectPtr> deleted;
    };
    // Writes all changes in one transaction; inserted objects get their ids.
    // With `mayWait` false (a save on the main thread) a file locked by
    // another connection fails the write at once; else it waits up to
    // writeLockTimeout(). Either failure is a value: Error::isStoreLocked().
    [[nodiscard]] bool write(const Changes& changes, Error* error = nullptr, bool mayWait = true);
    // Called with the error of every write that failed for another reason
    // than a lock (the file cannot be written, the disk is full), on the
    // writing thread; the owner of the store decides who is told.
    void setWriteFailureHandler(std::function<void(const Error&)> handler);

    static constexpr double kDefaultWriteLockTimeout = 5;
    double writeLockTimeout() const { return m_writeLockTimeout.load(); }
    void setWriteLockTimeout(double seconds) { m_writeLockTimeout.store(seconds); }

    // Key-value facts about the store file itself (a JSON object).
    std::optional<Value> metadata(Error* error = nullptr);
    // The metadata of a store file without opening it for writing; nullopt when
    // the file is missing or is not a store.
    static std::optional<Value> metadataOfFile(const std::filesystem::path& file);
    [[nodiscard]] bool setMetadata(const std::string& key, const Value& value, Error* error = nullptr);

private:
    Coordinator(std::filesystem::path path, std::shared_ptr<const Model> model);
    bool checkIntegrity(Error* error);
    bool checkVersion(Error* error);
    // The first column of the first row of `sql`, "" when there is none.
    std::optional<std::string> singleText(const std::string& sql, Error* error);
    bool migrate(Error* error);
    bool writeChanges(const Changes& changes, Error* error, bool mayWait);
    bool exec(const std::string& sql, Error* error);
    // Opens a write transaction, waiting for another connection's lock up to
    // `waitSeconds` with the connection let go between tries; on success the
    // returned lock holds the connection until the transaction ends.
    std::unique_lock<std::recursive_mutex> beginWrite(double waitSeconds, Error* error);
    sqlite3_stmt* statement(const std::string& sql, Error* error);
    // The cached statement with the values bound in order; the caller holds the
    // lock and resets the statement when done. Texts are bound without a copy,
    // so `bindings` must live until then.
    sqlite3_stmt* boundStatement(const std::string& sql, const std::vector<Value>& bindings, Error* error);
    // Runs the request's select of `columns` and hands each result row to `row`
    // while the statement is open; false when the select fails.
    bool selectEach(const FetchRequest& request, const Entity& entity, const std::string& columns,
        Error* error, const std::function<void(sqlite3_stmt*)>& row);
    // Whether the changes delete a row that has a secret attribute or replace
    // a secret value; emptyWal then checkpoints the WAL and truncates it (the
    // caller holds the lock), or owes that to the next write when a reader
    // keeps it from finishing.
    static bool removesSecret(const Changes& changes);
    void emptyWal();
    // The request's entity, or nullptr with an invalid-request error.
    const Entity* fetchedEntity(const FetchRequest& request, Error* error) const;
    Error sqliteError(long cocoaCode, const std::string& what) const;
    std::optional<std::string> selectSql(const FetchRequest& request, const Entity& entity,
        const std::string& columns, std::vector<Value>& bindings, Error* error) const;

    std::filesystem::path m_path;
    std::shared_ptr<const Model> m_model;
    sqlite3* m_db = nullptr;
    int m_fileVersion = 0; // the model version stamped in the file at open
    // Held by every use of m_db and its statements: the connection is opened
    // without SQLite's own mutex.
    std::recursive_mutex m_mutex;
    std::atomic<double> m_writeLockTimeout { kDefaultWriteLockTimeout };
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    // The statements a save runs for every row, by entity.
    std::unordered_map<const Entity*, sqlite3_stmt*> m_insertStatements;
    bool m_checkpointOwed = false;
    std::mutex m_failureHandlerMutex;
    std::function<void(const Error&)> m_writeFailureHandler;
};

} // namespace store
