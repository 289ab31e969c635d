// The keychain's file after damage or a hand edit, in a home of its own:
// every text item in it reads back as written and nothing else reads, a file
// that is no JSON object is reported, and a change written afterwards keeps
// every item that was read (0600, read the same by a new keychain).
#include "fuzz/FuzzFiles.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileKeychain.h"
#include "platform/foundation/Value.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace {

using Items = std::map<std::pair<std::string, std::string>, std::string>;

// The text items of a file, as its JSON says.
Items itemsOf(const foundation::Value& file)
{
    Items items;
    if (!file.is_object())
        return items;
    for (const auto& [service, accounts] : file.items()) {
        if (!accounts.is_object())
            continue;
        for (const auto& [account, value] : accounts.items()) {
            if (value.is_string())
                items[{ service, account }] = value.get<std::string>();
        }
    }
    return items;
}

void expectItems(foundation::FileKeychain& keychain, const Items& items)
{
    for (const auto& [key, value] : items) {
        if (keychain.get(key.first, key.second) != value)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path root = fuzzfiles::processFolder("keychain");
    foundation::AppHome::setRoot(root);
    const auto path = foundation::FileKeychain::path();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzfiles::writeFile(path, text);
    const foundation::Value parsed = foundation::Value::parse(text, nullptr, false);
    Items items = itemsOf(parsed);

    const std::size_t errorsBefore = fuzzfiles::loggedErrors();
    foundation::FileKeychain keychain;
    expectItems(keychain, items);
    const std::pair<std::string, std::string> absent { "fuzz", "absent" };
    if (keychain.get(absent.first, absent.second)
        != (items.count(absent) ? std::optional(items[absent]) : std::nullopt))
        std::abort();
    if ((fuzzfiles::loggedErrors() != errorsBefore) != !parsed.is_object())
        std::abort();

    // A change keeps what was read; a damaged file, reported above, gives way to it.
    if (!keychain.set("fuzz", "added", "value"))
        std::abort();
    items[{ "fuzz", "added" }] = "value";
    if (itemsOf(foundation::Value::parse(fuzzfiles::fileText(path), nullptr, false)) != items)
        std::abort();
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & 0777) != 0600)
        std::abort();
    foundation::FileKeychain again;
    expectItems(again, items);
    return 0;
}
