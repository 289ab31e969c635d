// Error is a failure of the object store as a value: a domain, a code, a
// description and the details of a validation failure. Several validation
// failures of one save come as one error of code multipleValidationErrors
// whose details list each failure.
#pragma once

#include <string>
#include <vector>

namespace store {

struct Error {
    std::string domain;
    long code = 0;
    std::string description;
    std::string entityName; // the record that failed validation, if any
    std::string key; // the attribute that failed validation, if any
    std::vector<Error> details;

    static constexpr const char* cocoaDomain = "NSCocoaErrorDomain";
    static constexpr const char* sqliteDomain = "NSSQLiteErrorDomain";

    // Codes of the cocoa domain used by the store.
    static constexpr long validationMissingMandatoryProperty = 1570;
    static constexpr long multipleValidationErrors = 1560;
    static constexpr long persistentStoreOpen = 256;
    // The file is damaged: it is not a store, or it fails its integrity check.
    static constexpr long persistentStoreCorrupt = 259;
    // The file was written by a newer model than the one opening it.
    static constexpr long persistentStoreIncompatibleVersion = 134100;
    static constexpr long migrationMissingMapping = 134140;
    static constexpr long persistentStoreSave = 134030;
    static constexpr long invalidRequest = 134060;
    // SQLite's code for a file another connection holds locked (SQLITE_BUSY).
    static constexpr long sqliteBusy = 5;

    // The store's file was locked by another connection for longer than the
    // save could wait: nothing was written, and the same save may be tried again.
    bool isStoreLocked() const
    {
        for (const auto& detail : details)
            if (detail.domain == sqliteDomain && (detail.code & 0xff) == sqliteBusy)
                return true;
        return false;
    }
};

} // namespace store
