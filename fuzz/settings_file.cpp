// The settings file after damage or a hand edit, in a home of its own: each
// key reads as its text, a value that is no text as its JSON, null and a
// missing key as the default; a file that is no JSON object is reported and
// every key then reads as its default. Reading never changes the file.
#include "fuzz/FuzzFiles.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefault = "shipped";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path root = fuzzfiles::processFolder("settings");
    // A new root each time makes Settings read the file again.
    foundation::AppHome::setRoot(root);
    const auto path = foundation::AppHome::library() / foundation::Settings::kFileName;
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzfiles::writeFile(path, text);
    const foundation::Value parsed = foundation::Value::parse(text, nullptr, false);
    std::vector<std::string> keys { "fuzz_absent", "" };
    if (parsed.is_object()) {
        for (const auto& [key, value] : parsed.items())
            keys.push_back(key);
    }

    const std::size_t errorsBefore = fuzzfiles::loggedErrors();
    auto& settings = foundation::Settings::shared();
    for (const auto& key : keys) {
        // The environment comes first; the file is what is fuzzed here.
        if (std::getenv(foundation::Settings::environmentName(key).c_str()))
            continue;
        std::string expected = kDefault;
        if (parsed.is_object()) {
            auto found = parsed.find(key);
            if (found != parsed.end() && found->is_string())
                expected = found->get<std::string>();
            else if (found != parsed.end() && !found->is_null())
                expected = found->dump();
        }
        if (settings.string(key, kDefault) != expected)
            std::abort();
    }
    if ((fuzzfiles::loggedErrors() != errorsBefore) != !parsed.is_object())
        std::abort();
    if (fuzzfiles::fileText(path) != text)
        std::abort();
    return 0;
}
