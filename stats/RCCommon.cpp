#include "stats/RCCommon.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ValueReading.h"

using foundation::Value;

std::filesystem::path RCCommon::pathForFilename(std::string_view fileName)
{
    return foundation::AppHome::documents() / fileName;
}

Value RCCommon::getDictionaryForFilename(std::string_view fileName)
{
    auto text = foundation::AtomicFile::read(pathForFilename(fileName));
    if (!text)
        return Value::object();
    Value parsed = Value::parse(*text, nullptr, false);
    return parsed.is_object() ? parsed : Value::object();
}

bool RCCommon::saveDictionaryForFilename(std::string_view fileName, const Value& dictionary)
{
    std::string text;
    try {
        text = dictionary.dump(2);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return foundation::AtomicFile::write(pathForFilename(fileName), text);
}

bool RCCommon::writeActionToPlistForEventId(const std::string& eventId)
{
    Value counts = getDictionaryForFilename(kActionNewFileName);
    std::int64_t count = foundation::ValueReading::integerForKey(counts, eventId);
    counts[eventId] = std::to_string(count + 1);
    return saveDictionaryForFilename(kActionNewFileName, counts);
}
