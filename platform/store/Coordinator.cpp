/*
 * Runs the SQLite file beneath the contexts: open checks, configures and migrates it, the fetches
 * turn a request into SQL and rows into objects or values, and write puts a set of changes into
 * one transaction. The connection is shared between threads, so m_mutex guards its use; the mutex
 * is recursive, because exec locks again inside a transaction. Prepared statements are cached by
 * their SQL text and belong to the coordinator: their users reset them but must not finalize them.
 * Errors are read from the connection before another call can replace them.
 */
#include "platform/store/Coordinator.h"

#include "platform/foundation/Log.h"
#include "platform/store/QuotedIdentifier.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <system_error>
#include <thread>

namespace store {

namespace {

    // Declared as INTEGER PRIMARY KEY, which makes it SQLite's rowid; that is why
    // sqlite3_last_insert_rowid gives the id of an inserted object.
    constexpr const char* primaryKey = "Z_PK";
    // How long a read waits for a lock: in WAL mode only a checkpoint or a
    // recovery by another connection makes it wait at all.
    constexpr int kReadBusyMilliseconds = 5000;
    // Between two tries for another connection's write lock.
    constexpr auto kWriteLockRetry = std::chrono::milliseconds(10);
    constexpr const char* metadataTable = "Z_METADATA";

    // These exact words are compared with the declared types of an existing file in migrate, so
    // changing one makes files written with the old word fail to open.
    const char* columnType(AttributeType type)
    {
        switch (type) {
        case AttributeType::String:
            return "TEXT";
        case AttributeType::Integer:
        case AttributeType::Boolean:
            return "INTEGER";
        case AttributeType::Double:
        case AttributeType::Date:
            return "REAL";
        }
        return "TEXT";
    }

    // Defaults come from the model in code, never from outside input.
    std::string literal(const Value& value)
    {
        if (value.is_null())
            return "NULL";
        if (value.is_string()) {
            // A quote inside the text is doubled, as SQL requires: it's becomes 'it''s'.
            std::string out = "'";
            for (char c : value.get<std::string>()) {
                out += c;
                if (c == '\'')
                    out += '\'';
            }
            return out + "'";
        }
        return value.dump();
    }

    // Strings are bound without a copy, so `value` must stay alive and unchanged until the
    // statement has been stepped and its bindings are cleared or replaced.
    int bindValue(sqlite3_stmt* statement, int index, const Value& value)
    {
        switch (value.type()) {
        case Value::value_t::null:
            return sqlite3_bind_null(statement, index);
        case Value::value_t::boolean:
            return sqlite3_bind_int(statement, index, value.get<bool>() ? 1 : 0);
        case Value::value_t::number_integer:
            return sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
        case Value::value_t::number_unsigned:
            return sqlite3_bind_int64(
                statement, index, static_cast<sqlite3_int64>(value.get<std::uint64_t>()));
        case Value::value_t::number_float:
            return sqlite3_bind_double(statement, index, value.get<double>());
        case Value::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            return sqlite3_bind_text(
                statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        default: {
            // Lists and dictionaries are not attribute values; store their text.
            std::string text = value.dump();
            // SQLite copies this one, because `text` ends with this block, before the statement is
            // stepped.
            return sqlite3_bind_text(
                statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        }
    }

    // Converts by the attribute's type and not by how the value was stored, so an integer found in
    // a Double column comes out as a double. NULL is sorted out first, since the numeric getters
    // would turn it into 0.
    Value column(sqlite3_stmt* statement, int index, AttributeType type)
    {
        int stored = sqlite3_column_type(statement, index);
        if (stored == SQLITE_NULL)
            return nullptr;
        switch (type) {
        case AttributeType::String: {
            // The length is asked for after the text, because fetching the text may convert the
            // value. Using SQLite's length also keeps text that contains a zero byte whole.
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
        }
        case AttributeType::Integer:
            return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
        // Comes back as the number 1 or 0, not as a JSON boolean; a stored number other than 0
        // gives 1.
        case AttributeType::Boolean:
            return sqlite3_column_int64(statement, index) != 0 ? 1 : 0;
        case AttributeType::Double:
        case AttributeType::Date:
            return sqlite3_column_double(statement, index);
        }
        return nullptr;
    }

    // For aggregates, which have no attribute type to go by, the type of the value itself decides:
    // COUNT gives an integer, TOTAL a double, MIN over a text column a string.
    Value anyColumn(sqlite3_stmt* statement, int index)
    {
        switch (sqlite3_column_type(statement, index)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, index);
        case SQLITE_NULL:
            return nullptr;
        default: {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
        }
        }
    }

    // Resets the statement when the scope ends, so no read stays open.
    struct StatementScope {
        sqlite3_stmt* statement;
        ~StatementScope()
        {
            // A read left open would hold on to its view of the WAL and keep emptyWal from
            // truncating it. Clearing drops the pointers to strings that bindValue bound without a
            // copy.
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    };

} // namespace

Coordinator::Coordinator(std::filesystem::path path, std::shared_ptr<const Model> model)
    : m_path(std::move(path))
    , m_model(std::move(model))
{
}

// Statements go before the connection they belong to. m_insertStatements holds some of the same
// pointers and must not be finalized as well.
Coordinator::~Coordinator()
{
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    if (m_db)
        sqlite3_close_v2(m_db);
}

namespace {

    // Opens `file` without following a link and narrows it to the owner; false
    // when it cannot be opened (a missing file is created only when `create`).
    bool ownerOnly(const std::filesystem::path& file, bool create)
    {
        int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
        int fd = ::open(file.c_str(), flags, 0600);
        if (fd < 0)
            return false;
        // A file already 0600 is left alone, its times too.
        struct stat status { };
        // The mask 07777 includes the set-id and sticky bits, so 04600 is narrowed too. Both calls
        // work on the open descriptor, so the file that was checked is the one that is changed.
        bool narrowed
            = ::fstat(fd, &status) == 0 && ((status.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
        ::close(fd);
        return narrowed;
    }

} // namespace

std::shared_ptr<Coordinator> Coordinator::open(
    const std::filesystem::path& file, std::shared_ptr<const Model> model, Error* error)
{
    // Used for the failures below: stores the error if the caller wants one and returns the null
    // pointer that signals failure.
    auto fail = [&](Error failure) -> std::shared_ptr<Coordinator> {
        if (error)
            *error = std::move(failure);
        return nullptr;
    };
    if (!model)
        return fail({ Error::cocoaDomain, Error::persistentStoreOpen, "no model", {}, {}, {} });
    // Create the file ourselves so that it never exists with wider
    // permissions, and narrow a file (and the WAL files SQLite derives from it)
    // left wider by an earlier run.
    if (!ownerOnly(file, true))
        return fail(
            { Error::cocoaDomain, Error::persistentStoreOpen, "cannot create " + file.string(), {}, {}, {} });
    // The result is not looked at, since these files are often absent; SQLite later creates them
    // with the permissions of the main file.
    for (const char* suffix : { "-wal", "-shm" })
        ownerOnly(file.string() + suffix, false);

    std::shared_ptr<Coordinator> coordinator(new Coordinator(file, std::move(model)));
    // Every use of the connection and its statements holds m_mutex, so
    // SQLite's own mutex, taken again on every column read of every row (a
    // sixth of a fetch's instructions), is left out.
    int rc = sqlite3_open_v2(file.c_str(), &coordinator->m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    // SQLite usually hands out a handle even when opening fails. The coordinator already owns it,
    // so the message can be read from it here and the destructor closes it.
    if (rc != SQLITE_OK)
        return fail(coordinator->sqliteError(Error::persistentStoreOpen, "open"));
    // Set before the checks, because they are the first reads and may already meet another
    // connection's lock.
    sqlite3_busy_timeout(coordinator->m_db, kReadBusyMilliseconds);
    Error failure;
    // Nothing is written before the file is known to be whole and not newer
    // than the model.
    if (!coordinator->checkIntegrity(&failure) || !coordinator->checkVersion(&failure))
        return fail(failure);
    // secure_delete: a deleted row (a revoked cookie) is overwritten with
    // zeros, not left readable in the file's free space.
    if (!coordinator->exec("PRAGMA journal_mode=WAL", &failure)
        || !coordinator->exec("PRAGMA synchronous=NORMAL", &failure)
        || !coordinator->exec("PRAGMA secure_delete=ON", &failure) || !coordinator->migrate(&failure))
        return fail(failure);
    return coordinator;
}

// Returns the first column of the first row. An empty string means no row or NULL, while nullopt
// means the query failed. The statement is kept out of the cache because the checks that use it
// run once, during open.
std::optional<std::string> Coordinator::singleText(const std::string& sql, Error* error)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* select = nullptr;
    std::optional<std::string> text;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &select, nullptr) == SQLITE_OK) {
        int rc = sqlite3_step(select);
        if (rc == SQLITE_ROW) {
            auto* value = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            text = value ? value : "";
        } else if (rc == SQLITE_DONE) {
            text = "";
        }
    }
    if (!text && error) {
        // Damage gets its own code, so the caller can tell a broken file from one that merely
        // could not be read.
        int code = sqlite3_errcode(m_db);
        bool damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        *error = sqliteError(damaged ? Error::persistentStoreCorrupt : Error::persistentStoreOpen, sql);
    }
    sqlite3_finalize(select);
    return text;
}

bool Coordinator::checkIntegrity(Error* error)
{
    // The quick check reads every page and checks the b-trees, without the
    // cost of matching every index to its table.
    auto verdict = singleText("PRAGMA quick_check(1)", error);
    if (!verdict)
        return false;
    // A whole file is answered with the single row "ok"; other text describes a problem, at most
    // one because of the argument 1.
    if (*verdict == "ok")
        return true;
    if (error)
        *error = { Error::cocoaDomain, Error::persistentStoreCorrupt, "integrity check: " + *verdict, {}, {},
            {} };
    return false;
}

bool Coordinator::checkVersion(Error* error)
{
    auto stamp = singleText("PRAGMA user_version", error);
    if (!stamp)
        return false;
    // A file that was never stamped reads as 0. With a model at version 3, a file at 2 passes and
    // is raised by migrate, while a file at 4 is refused. The number is kept because migrate
    // compares it again.
    m_fileVersion = std::atoi(stamp->c_str());
    if (m_fileVersion <= m_model->version())
        return true;
    if (error)
        *error = { Error::cocoaDomain, Error::persistentStoreIncompatibleVersion,
            "the file was written by model version " + std::to_string(m_fileVersion) + ", newer than "
                + std::to_string(m_model->version()),
            {}, {}, {} };
    return false;
}

// Describes the connection's latest error, so it must run before another call on the connection, a
// ROLLBACK included, replaces that error. The outer error carries the caller's code, and SQLite's
// extended code goes into the nested cause.
Error Coordinator::sqliteError(long cocoaCode, const std::string& what) const
{
    Error error;
    error.domain = Error::cocoaDomain;
    error.code = cocoaCode;
    error.description = what + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
    // The system's own words where a file failed (a full disk, a read-only one).
    if (const int primary = m_db ? sqlite3_errcode(m_db) : SQLITE_NOMEM;
        primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) {
        // Reached only with a connection, since a missing one counts as SQLITE_NOMEM above and
        // does not enter this branch.
        if (const int system = sqlite3_system_errno(m_db))
            error.description += " (" + std::generic_category().message(system) + ")";
    }
    Error cause;
    cause.domain = Error::sqliteDomain;
    cause.code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
    cause.description = error.description;
    error.details.push_back(std::move(cause));
    return error;
}

// For SQL without parameters whose rows, if there are any, are not needed. It takes m_mutex
// itself, which also works inside migrate and writeChanges, where the thread already holds it.
bool Coordinator::exec(const std::string& sql, Error* error)
{
    std::lock_guard lock(m_mutex);
    char* message = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    // The message is released unread, because sqliteError takes the text from the connection.
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        if (error)
            *error = sqliteError(Error::persistentStoreOpen, sql);
        return false;
    }
    return true;
}

// The caller must hold m_mutex, and keep it while using the result, since the same text gives
// everybody the same statement. An entry stays until the destructor runs, so values belong in
// parameters and not in the text, where each new value would add an entry.
sqlite3_stmt* Coordinator::statement(const std::string& sql, Error* error)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(
            m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK) {
        if (error)
            *error = sqliteError(Error::invalidRequest, "prepare");
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_statements.emplace(sql, statement);
    return statement;
}

// Parameters count from 1, so bindings[0] goes to the first "?". The strings in `bindings` are not
// copied and must outlive the use of the statement.
sqlite3_stmt* Coordinator::boundStatement(
    const std::string& sql, const std::vector<Value>& bindings, Error* error)
{
    sqlite3_stmt* bound = statement(sql, error);
    if (!bound)
        return nullptr;
    for (std::size_t i = 0; i < bindings.size(); ++i)
        bindValue(bound, static_cast<int>(i + 1), bindings[i]);
    return bound;
}

// The shared path of the fetches that read many rows: it builds the SQL, steps through the result
// and calls `row` for each row with m_mutex held. `row` must not start the same query again,
// because the cache would hand it the very statement being stepped here.
bool Coordinator::selectEach(const FetchRequest& request, const Entity& entity, const std::string& columns,
    Error* error, const std::function<void(sqlite3_stmt*)>& row)
{
    std::vector<Value> bindings;
    auto sql = selectSql(request, entity, columns, bindings, error);
    if (!sql)
        return false;

    std::lock_guard lock(m_mutex);
    sqlite3_stmt* select = boundStatement(*sql, bindings, error);
    if (!select)
        return false;
    // Declared after `bindings` and so destroyed before them: the statement lets go of their
    // strings while these still exist.
    StatementScope scope { select };
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW)
        row(select);
    // A step can fail after some rows were already handed over, so what `row` collected is
    // complete only when this returns true.
    if (rc != SQLITE_DONE) {
        if (error)
            *error = sqliteError(Error::invalidRequest, "fetch");
        return false;
    }
    return true;
}

const Entity* Coordinator::fetchedEntity(const FetchRequest& request, Error* error) const
{
    const Entity* entity = m_model->entity(request.entityName);
    if (!entity && error)
        *error = { Error::cocoaDomain, Error::invalidRequest, "no entity '" + request.entityName + "'", {},
            {}, {} };
    return entity;
}

// Brings the tables up to the model in one transaction. It runs at each open, whatever the version
// stamp says, and changes only what is absent. Columns that the model no longer names stay in the
// file untouched.
bool Coordinator::migrate(Error* error)
{
    std::lock_guard lock(m_mutex);
    // Takes the write lock before the tables are examined, so another connection cannot change
    // them between the look and the ALTER.
    if (!exec("BEGIN IMMEDIATE", error))
        return false;
    auto rollback = [&] {
        // No error is passed on, so the cause stored by the failed step is kept for the caller.
        exec("ROLLBACK", nullptr);
        return false;
    };
    if (!exec(std::string("CREATE TABLE IF NOT EXISTS ") + metadataTable
                + " (key TEXT PRIMARY KEY, value TEXT)",
            error))
        return rollback();
    for (const auto& entity : m_model->entities()) {
        const std::string table = quotedIdentifier(entity->name());
        // Existing columns and their declared types.
        std::unordered_map<std::string, std::string> existing;
        {
            sqlite3_stmt* info = nullptr;
            std::string sql = "PRAGMA table_info(" + table + ")";
            if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &info, nullptr) != SQLITE_OK) {
                if (error)
                    *error = sqliteError(Error::persistentStoreOpen, "table_info");
                sqlite3_finalize(info);
                return rollback();
            }
            while (sqlite3_step(info) == SQLITE_ROW) {
                // In a table_info row, field 1 is the column's name and field 2 its declared type.
                existing.emplace(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)),
                    reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
            }
            sqlite3_finalize(info);
        }
        // table_info gives no rows for a table that does not exist, and a table made here has at
        // least the primary key, so empty means absent.
        if (existing.empty()) {
            std::string sql = "CREATE TABLE " + table + " (" + primaryKey + " INTEGER PRIMARY KEY";
            // No defaults are needed in a new table, since the INSERT in writeChanges names every
            // attribute. The ALTER below needs them, to give the rows already stored a value for
            // the added column.
            for (const auto& attribute : entity->attributes())
                sql += ", " + quotedIdentifier(attribute.name) + " " + columnType(attribute.type);
            sql += ")";
            if (!exec(sql, error))
                return rollback();
        } else {
            for (const auto& attribute : entity->attributes()) {
                auto found = existing.find(attribute.name);
                if (found == existing.end()) {
                    std::string sql = "ALTER TABLE " + table + " ADD COLUMN "
                        + quotedIdentifier(attribute.name) + " " + columnType(attribute.type) + " DEFAULT "
                        + literal(attribute.defaultValue);
                    if (!exec(sql, error))
                        return rollback();
                } else if (found->second != columnType(attribute.type)) {
                    // Stored values are not converted to another type. The opening fails instead,
                    // and the rollback leaves the tables as they were.
                    if (error) {
                        *error = { Error::cocoaDomain, Error::migrationMissingMapping,
                            "attribute " + entity->name() + "." + attribute.name + " changed its type from "
                                + found->second + " to " + columnType(attribute.type),
                            entity->name(), attribute.name, {} };
                    }
                    return rollback();
                }
            }
        }
        // Done for old tables as well as new ones, so an attribute that is marked as indexed later
        // gets its index in an existing file too.
        for (const auto& attribute : entity->attributes()) {
            if (!attribute.indexed)
                continue;
            std::string sql = "CREATE INDEX IF NOT EXISTS "
                + quotedIdentifier(entity->name() + "_" + attribute.name) + " ON " + table + " ("
                + quotedIdentifier(attribute.name) + ")";
            if (!exec(sql, error))
                return rollback();
        }
    }
    // The stamp is raised in the same transaction as the tables, so a file cannot carry the new
    // version with the old layout.
    if (m_fileVersion < m_model->version()
        && !exec("PRAGMA user_version = " + std::to_string(m_model->version()), error))
        return rollback();
    // A failed COMMIT can leave the transaction open, so it is rolled back as well; rollback
    // returns false, which becomes the result.
    return exec("COMMIT", error) || rollback();
}

// Appends the clauses in the order SQL demands and fills `bindings` in the order of the "?" marks,
// the predicate's values first and the limit last. With two predicate values and a limit of 20,
// the 20 is parameter 3. Grouping and sorting keys must be attributes of the entity before they go
// into the text.
std::optional<std::string> Coordinator::selectSql(const FetchRequest& request, const Entity& entity,
    const std::string& columns, std::vector<Value>& bindings, Error* error) const
{
    auto invalid = [&](const std::string& message) -> std::optional<std::string> {
        if (error)
            *error = { Error::cocoaDomain, Error::invalidRequest, message, entity.name(), {}, {} };
        return std::nullopt;
    };
    std::string sql = "SELECT " + columns + " FROM " + quotedIdentifier(entity.name());
    if (request.predicate) {
        std::string message;
        auto where = request.predicate->compile(entity, &message);
        if (!where)
            return invalid(message);
        sql += " WHERE " + where->where;
        // This replaces the vector's contents, so it has to happen before the limit is pushed onto
        // it.
        bindings = std::move(where->bindings);
    }
    if (!request.propertiesToGroupBy.empty()) {
        sql += " GROUP BY ";
        for (std::size_t i = 0; i < request.propertiesToGroupBy.size(); ++i) {
            if (!entity.attribute(request.propertiesToGroupBy[i]))
                return invalid("no attribute '" + request.propertiesToGroupBy[i] + "' to group by");
            sql += (i ? ", " : "") + quotedIdentifier(request.propertiesToGroupBy[i]);
        }
    }
    if (request.sortDescriptor) {
        if (!entity.attribute(request.sortDescriptor->key))
            return invalid("no attribute '" + request.sortDescriptor->key + "' to sort by");
        sql += " ORDER BY " + quotedIdentifier(request.sortDescriptor->key)
            + (request.sortDescriptor->ascending ? " ASC" : " DESC");
    }
    if (request.fetchLimit > 0) {
        // The limit is a parameter, so requests that differ only in their limit share one cached
        // statement.
        sql += " LIMIT ?";
        bindings.push_back(static_cast<std::int64_t>(request.fetchLimit));
    }
    return sql;
}

std::optional<std::vector<ObjectPtr>> Coordinator::fetchObjects(const FetchRequest& request, Error* error)
{
    const Entity* entity = fetchedEntity(request, error);
    if (!entity)
        return std::nullopt;
    // The id is column 0, which is why attribute i is read from column i + 1 below. The objects
    // leave here without a context; Context::registered gives them one or folds them into the
    // object it already knows.
    std::string columns = primaryKey;
    if (request.includesPropertyValues) {
        for (const auto& attribute : entity->attributes())
            columns += ", " + quotedIdentifier(attribute.name);
    }
    std::vector<ObjectPtr> objects;
    const auto& attributes = entity->attributes();
    bool selected = selectEach(request, *entity, columns, error, [&](sqlite3_stmt* select) {
        auto object = entity->makeObject();
        object->m_id = sqlite3_column_int64(select, 0);
        if (request.includesPropertyValues) {
            object->m_values.resize(attributes.size());
            for (std::size_t i = 0; i < attributes.size(); ++i)
                object->m_values[i] = column(select, static_cast<int>(i + 1), attributes[i].type);
        } else {
            // Only the id was read, so the object is marked as a fault, whose values loadValues
            // can read later.
            object->m_fault = true;
        }
        objects.push_back(std::move(object));
    });
    if (!selected)
        return std::nullopt;
    return objects;
}

std::optional<std::size_t> Coordinator::count(const FetchRequest& request, Error* error)
{
    const Entity* entity = fetchedEntity(request, error);
    if (!entity)
        return std::nullopt;
    FetchRequest counting = request;
    // COUNT(*) answers with a single row, so a limit in the SQL would apply to that row and not to
    // the rows counted. The limit is applied to the total instead: 25 matches with a limit of 10
    // give 10. The order makes no difference to a count.
    counting.sortDescriptor.reset();
    counting.fetchLimit = 0;
    std::vector<Value> bindings;
    auto sql = selectSql(counting, *entity, "COUNT(*)", bindings, error);
    if (!sql)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* select = boundStatement(*sql, bindings, error);
    if (!select)
        return std::nullopt;
    StatementScope scope { select };
    if (sqlite3_step(select) != SQLITE_ROW) {
        if (error)
            *error = sqliteError(Error::invalidRequest, "count");
        return std::nullopt;
    }
    auto total = static_cast<std::size_t>(sqlite3_column_int64(select, 0));
    if (request.fetchLimit > 0 && total > request.fetchLimit)
        total = request.fetchLimit;
    return total;
}

// Builds one select list, plain properties first and aggregates after them, and turns each row
// into a dictionary. `names` and `types` run parallel to the columns; a null type marks an
// aggregate, which anyColumn reads. If two columns share a name, the later one's value remains.
std::optional<std::vector<Value>> Coordinator::fetchDictionaries(const FetchRequest& request, Error* error)
{
    const Entity* entity = m_model->entity(request.entityName);
    auto invalid = [&](const std::string& message) -> std::optional<std::vector<Value>> {
        if (error)
            *error = { Error::cocoaDomain, Error::invalidRequest, message, request.entityName, {}, {} };
        return std::nullopt;
    };
    if (!entity)
        return invalid("no entity '" + request.entityName + "'");
    std::vector<std::string> names;
    std::vector<const Attribute*> types;
    std::string columns;
    for (const auto& property : request.propertiesToFetch) {
        const Attribute* attribute = entity->attribute(property);
        if (!attribute)
            return invalid("no attribute '" + property + "' to fetch");
        columns += (columns.empty() ? "" : ", ") + quotedIdentifier(property);
        names.push_back(property);
        types.push_back(attribute);
    }
    // The request's function names are looked up here and do not enter the SQL themselves. TOTAL
    // is used for sums because over no rows it gives 0.0, where SUM gives NULL.
    static const std::unordered_map<std::string, std::string> functions = { { "sum:", "TOTAL" },
        { "count:", "COUNT" }, { "min:", "MIN" }, { "max:", "MAX" }, { "average:", "AVG" } };
    for (const auto& expression : request.expressions) {
        auto function = functions.find(expression.function);
        if (function == functions.end())
            return invalid("unknown function '" + expression.function + "'");
        const Attribute* attribute = entity->attribute(expression.keyPath);
        if (!attribute)
            return invalid("no attribute '" + expression.keyPath + "' for " + expression.function);
        std::string call = function->second + "(" + quotedIdentifier(expression.keyPath) + ")";
        // Sums of integer attributes stay integers.
        if (function->first == "sum:"
            && (attribute->type == AttributeType::Integer || attribute->type == AttributeType::Boolean))
            call = "CAST(TOTAL(" + quotedIdentifier(expression.keyPath) + ") AS INTEGER)";
        columns += (columns.empty() ? "" : ", ") + call;
        names.push_back(expression.name);
        types.push_back(nullptr);
    }
    if (columns.empty())
        return invalid("nothing to fetch");
    if (request.returnsDistinctResults)
        columns = "DISTINCT " + columns;
    std::vector<Value> rows;
    bool selected = selectEach(request, *entity, columns, error, [&](sqlite3_stmt* select) {
        Value row = Value::object();
        for (std::size_t i = 0; i < names.size(); ++i) {
            int index = static_cast<int>(i);
            row[names[i]] = types[i] ? column(select, index, types[i]->type) : anyColumn(select, index);
        }
        rows.push_back(std::move(row));
    });
    if (!selected)
        return std::nullopt;
    return rows;
}

// Hands over rows without building objects or dictionaries: slot i of a row belongs to
// propertiesToFetch[i]. `row` runs with m_mutex held, under the rule given at selectEach.
bool Coordinator::fetchValues(
    const FetchRequest& request, const std::function<void(std::vector<Value>& row)>& row, Error* error)
{
    const Entity* entity = fetchedEntity(request, error);
    if (!entity)
        return false;
    std::vector<AttributeType> types;
    std::string columns;
    for (const auto& property : request.propertiesToFetch) {
        const Attribute* attribute = entity->attribute(property);
        if (!attribute) {
            if (error)
                *error = { Error::cocoaDomain, Error::invalidRequest,
                    "no attribute '" + property + "' to fetch", entity->name(), {}, {} };
            return false;
        }
        columns += (columns.empty() ? "" : ", ") + quotedIdentifier(property);
        types.push_back(attribute->type);
    }
    if (columns.empty()) {
        if (error)
            *error
                = { Error::cocoaDomain, Error::invalidRequest, "nothing to fetch", entity->name(), {}, {} };
        return false;
    }
    // One vector serves the whole fetch. `row` may move values out of the slots, since each slot
    // is assigned again for the next row, but it must leave the vector's size alone and keep no
    // reference to it.
    std::vector<Value> values(types.size());
    return selectEach(request, *entity, columns, error, [&](sqlite3_stmt* select) {
        for (std::size_t i = 0; i < types.size(); ++i)
            values[i] = column(select, static_cast<int>(i), types[i]);
        row(values);
    });
}

// Reads an object's values from its row. False means that it has no id yet, that its row is gone
// or that the query failed, with no error to tell these apart. m_values must already have a slot
// for each attribute.
bool Coordinator::loadValues(Object& object)
{
    if (object.m_id == 0)
        return false;
    const Entity& entity = object.entity();
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < entity.attributes().size(); ++i)
        sql += (i ? ", " : "") + quotedIdentifier(entity.attributes()[i].name);
    sql += " FROM " + quotedIdentifier(entity.name()) + " WHERE " + primaryKey + " = ?";
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* select = statement(sql, nullptr);
    if (!select)
        return false;
    StatementScope scope { select };
    sqlite3_bind_int64(select, 1, object.m_id);
    if (sqlite3_step(select) != SQLITE_ROW)
        return false;
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
        // A value changed and not yet saved is kept. An empty m_changed means that no attribute
        // has been changed.
        if (object.m_changed.empty() || !object.m_changed[i])
            object.m_values[i] = column(select, static_cast<int>(i), entity.attributes()[i].type);
    }
    return true;
}

// Starts the write transaction and returns still holding m_mutex, so that no other thread's read
// or write slips into it; the caller holds the lock until the commit or rollback. An empty lock
// means failure. With waitSeconds at 0 there is still one attempt.
std::unique_lock<std::recursive_mutex> Coordinator::beginWrite(double waitSeconds, Error* error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    for (;;) {
        std::unique_lock lock(m_mutex);
        // SQLite's own busy wait would hold the connection (and every reader
        // behind it) for the whole wait, so the waiting happens here.
        sqlite3_busy_timeout(m_db, 0);
        int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Put back before m_mutex is released, so that reads keep their usual patience with locks.
        sqlite3_busy_timeout(m_db, kReadBusyMilliseconds);
        if (rc == SQLITE_OK)
            return lock;
        // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, which is
        // SQLITE_BUSY. Other errors would not pass with time, so they end the loop at once.
        if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
            if (error)
                *error = sqliteError(Error::persistentStoreSave, "BEGIN IMMEDIATE");
            return {};
        }
        // Released during the pause, so that other threads can use the connection between two
        // tries.
        lock.unlock();
        std::this_thread::sleep_for(kWriteLockRetry);
    }
}

bool Coordinator::write(const Changes& changes, Error* error, bool mayWait)
{
    // Collected here and not in `error`, because the handler needs it even when the caller passed
    // no place for one.
    Error failure;
    if (writeChanges(changes, &failure, mayWait))
        return true;
    // A locked file is waited for again by the caller that may; anything
    // else is a save lost, which whoever installed the handler tells.
    if (!failure.isStoreLocked()) {
        std::function<void(const Error&)> handler;
        {
            std::lock_guard lock(m_failureHandlerMutex);
            // Copied under the lock and called after it is released, so the handler may itself
            // install another handler.
            handler = m_writeFailureHandler;
        }
        if (handler)
            handler(failure);
    }
    if (error)
        *error = std::move(failure);
    return false;
}

void Coordinator::setWriteFailureHandler(std::function<void(const Error&)> handler)
{
    std::lock_guard lock(m_failureHandlerMutex);
    m_writeFailureHandler = std::move(handler);
}

// Runs the inserts, then the updates, then the deletes in one transaction, so that either the
// whole set is stored or none of it. Objects get their ids only after the commit, and their change
// flags are left for Context::save to clear.
bool Coordinator::writeChanges(const Changes& changes, Error* error, bool mayWait)
{
    auto lock = beginWrite(mayWait ? writeLockTimeout() : 0, error);
    if (!lock)
        return false;
    std::vector<std::pair<Object*, std::int64_t>> newIds;
    // Every step binds all parameters again, so bindings are cleared only once,
    // at the end, for the statements used.
    std::vector<sqlite3_stmt*> used;
    auto step = [&](sqlite3_stmt* statement) {
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        // A run of rows through one statement adds it once. A statement that returns after another
        // is listed again, which only clears it twice.
        if (used.empty() || used.back() != statement)
            used.push_back(statement);
        return rc == SQLITE_DONE;
    };
    // Destroyed before `lock`, since it is declared later, so the bindings are cleared while the
    // connection is still held. This covers the failure returns too.
    struct ClearBindings {
        std::vector<sqlite3_stmt*>& statements;
        ~ClearBindings()
        {
            for (auto* statement : statements)
                sqlite3_clear_bindings(statement);
        }
    } clearBindings { used };
    // The error is read before ROLLBACK, which would replace it on the connection.
    auto failed = [&](const char* what) {
        if (error)
            *error = sqliteError(Error::persistentStoreSave, what);
        exec("ROLLBACK", nullptr);
        return false;
    };

    for (const auto& object : changes.inserted) {
        const Entity& entity = object->entity();
        // A second cache, by entity, saves building the INSERT text for each object; the statement
        // itself belongs to m_statements. A failed prepare leaves null here, so a later write
        // tries again.
        sqlite3_stmt*& insert = m_insertStatements[&entity];
        if (!insert) {
            std::string sql = "INSERT INTO " + quotedIdentifier(entity.name()) + " (";
            std::string marks;
            for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
                sql += (i ? ", " : "") + quotedIdentifier(entity.attributes()[i].name);
                marks += i ? ", ?" : "?";
            }
            sql += ") VALUES (" + marks + ")";
            insert = statement(sql, error);
            if (!insert)
                return failed("insert");
        }
        for (std::size_t i = 0; i < object->m_values.size(); ++i)
            bindValue(insert, static_cast<int>(i + 1), object->m_values[i]);
        if (!step(insert))
            return failed("insert");
        // The id is only noted for now. After a rollback the object still has its old id of 0, and
        // the same insert can be tried again.
        newIds.emplace_back(object.get(), sqlite3_last_insert_rowid(m_db));
    }
    for (const auto& object : changes.updated) {
        const Entity& entity = object->entity();
        // Names only the changed columns, so the others keep what the file holds. The two loops
        // must visit the attributes in the same order: if the second and third of three attributes
        // changed, they are parameters 1 and 2 and the row id is parameter 3.
        std::string sql = "UPDATE " + quotedIdentifier(entity.name()) + " SET ";
        bool first = true;
        for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
            if (!object->m_changed[i])
                continue;
            sql += (first ? "" : ", ") + quotedIdentifier(entity.attributes()[i].name) + " = ?";
            first = false;
        }
        if (first)
            continue;
        sql += std::string(" WHERE ") + primaryKey + " = ?";
        sqlite3_stmt* update = statement(sql, error);
        if (!update)
            return failed("update");
        int index = 1;
        for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
            if (object->m_changed[i])
                bindValue(update, index++, object->m_values[i]);
        }
        sqlite3_bind_int64(update, index, object->m_id);
        if (!step(update))
            return failed("update");
    }
    // Deletes go by entity in chunks, one statement for many rows.
    constexpr std::size_t chunk = 200;
    // Ids are unique only within a table, hence the grouping by entity. For one entity, 450 ids
    // run as chunks of 200, 200 and 50, which needs two SQL texts and keeps each below SQLite's
    // limit on parameters.
    std::unordered_map<const Entity*, std::vector<std::int64_t>> doomed;
    for (const auto& object : changes.deleted)
        doomed[&object->entity()].push_back(object->m_id);
    for (const auto& [entity, ids] : doomed) {
        for (std::size_t begin = 0; begin < ids.size(); begin += chunk) {
            std::size_t count = std::min(chunk, ids.size() - begin);
            std::string sql
                = "DELETE FROM " + quotedIdentifier(entity->name()) + " WHERE " + primaryKey + " IN (?";
            for (std::size_t i = 1; i < count; ++i)
                sql += ",?";
            sql += ")";
            sqlite3_stmt* remove = statement(sql, error);
            if (!remove)
                return failed("delete");
            for (std::size_t i = 0; i < count; ++i)
                sqlite3_bind_int64(remove, static_cast<int>(i + 1), ids[begin + i]);
            if (!step(remove))
                return failed("delete");
        }
    }
    // No error is taken from exec, which would label it as an opening failure; `failed` gives it
    // the save code and ends the transaction.
    if (!exec("COMMIT", nullptr))
        return failed("commit");
    for (auto& [object, id] : newIds)
        object->m_id = id;
    // This has to wait for the COMMIT, because a checkpoint cannot run inside the write
    // transaction. It also relies on m_changed still being set, as Context::save clears those
    // flags only after the write has returned.
    if (removesSecret(changes) || m_checkpointOwed)
        emptyWal();
    return true;
}

// Tells whether the changes leave an old secret behind: a deleted row of an entity with a secret
// attribute, or a new value for a secret attribute. Inserts do not count, since they replace
// nothing.
bool Coordinator::removesSecret(const Changes& changes)
{
    auto hasSecret = [](const Entity& entity) {
        return std::any_of(entity.attributes().begin(), entity.attributes().end(),
            [](const Attribute& attribute) { return attribute.secret; });
    };
    for (const auto& object : changes.deleted) {
        if (hasSecret(object->entity()))
            return true;
    }
    for (const auto& object : changes.updated) {
        const auto& attributes = object->entity().attributes();
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (attributes[i].secret && object->m_changed[i])
                return true;
        }
    }
    return false;
}

void Coordinator::emptyWal()
{
    // secure_delete zeroes the old value in the main file only; the WAL keeps
    // whole pages, old ones included, until a checkpoint copies them over and
    // the truncation drops them.
    int logFrames = 0;
    int copiedFrames = 0;
    const int rc
        = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    // A truncating checkpoint that succeeded reports a log of zero frames; a reader still using
    // the WAL makes it fail instead.
    const bool emptied = rc == SQLITE_OK && logFrames == 0;
    if (!emptied && !m_checkpointOwed)
        foundation::Log::warning("store: the WAL still holds a removed secret (another reader); "
                                 "emptying it again after the next write");
    // The save is already committed and stands even if this fails. The flag makes the next
    // successful write try again, whatever it changes, and limits the warning to the first of
    // several failures in a row.
    m_checkpointOwed = !emptied;
}

// Returns the metadata table as one dictionary. The values are kept as JSON text, so numbers and
// lists come back with the type they had in setMetadata.
std::optional<Value> Coordinator::metadata(Error* error)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* select = statement(std::string("SELECT key, value FROM ") + metadataTable, error);
    if (!select)
        return std::nullopt;
    StatementScope scope { select };
    Value result = Value::object();
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::string key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        // Parsing runs with exceptions turned off: text that is not JSON gives a discarded value
        // instead of throwing, and a NULL column is read as JSON null.
        result[key] = Value::parse(text ? text : "null", nullptr, false);
    }
    return result;
}

// Reads the metadata over a read-only connection of its own, without the checks and the migration
// that open performs. The result is nullopt when the file cannot be opened or the query cannot be
// prepared, for instance without a metadata table, and an empty dictionary when the table has no
// rows.
std::optional<Value> Coordinator::metadataOfFile(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can leave a handle behind even after a failed open, and it has to be closed too.
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_stmt* select = nullptr;
    std::optional<Value> result;
    if (sqlite3_prepare_v2(
            db, (std::string("SELECT key, value FROM ") + metadataTable).c_str(), -1, &select, nullptr)
        == SQLITE_OK) {
        result = Value::object();
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::string key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            (*result)[key] = Value::parse(text ? text : "null", nullptr, false);
        }
    }
    // The order matters: sqlite3_close refuses to close a connection that still has an unfinalized
    // statement. Finalizing null, after a failed prepare, does nothing.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return result;
}

// Stores the value as JSON text and replaces the row if the key exists. It commits by itself when
// no transaction is open and does not go through write, so the failure handler is not called; the
// caller learns of a failure from the result.
bool Coordinator::setMetadata(const std::string& key, const Value& value, Error* error)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* upsert = statement(
        std::string("INSERT OR REPLACE INTO ") + metadataTable + " (key, value) VALUES (?, ?)", error);
    if (!upsert)
        return false;
    StatementScope scope { upsert };
    std::string text = value.dump();
    // SQLite is told to copy both texts, because `text` is destroyed before `scope` resets the
    // statement and clears its bindings.
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(upsert) != SQLITE_DONE) {
        if (error)
            *error = sqliteError(Error::persistentStoreSave, "metadata");
        return false;
    }
    return true;
}

} // namespace store
