// RCCommon reads and writes the statistics client's record files in Documents.
// Each file holds one JSON value and is replaced whole on every write; a file
// that is missing or cannot be read counts as empty, so a damaged file costs
// its counts but never stops counting.
#pragma once

#include "platform/foundation/Value.h"

#include <filesystem>
#include <string>
#include <string_view>

class RCCommon {
public:
    // Counts of clicks not yet built into a report: event id -> decimal text.
    static constexpr const char* kActionNewFileName = "actionNew.archiver";

    // Adds one to the event's count in the new-count file; false when the file
    // could not be written.
    static bool writeActionToPlistForEventId(const std::string& eventId);

    static foundation::Value getDictionaryForFilename(std::string_view fileName);
    static bool saveDictionaryForFilename(std::string_view fileName, const foundation::Value& dictionary);
    static std::filesystem::path pathForFilename(std::string_view fileName);
};
