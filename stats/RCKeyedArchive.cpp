/*
 * Wraps one string in a keyed-archiver property list and gets it out again. The file functions
 * only add reading and atomic writing around encode and decode. Encoding places the string at a
 * fixed index, while decoding follows the "root" reference and checks the type of each node on the
 * way, so a file of another shape yields nothing.
 */
#include "stats/RCKeyedArchive.h"

#include "platform/foundation/AtomicFile.h"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace {

// Frees a whole property list tree. plist_t is a plain void pointer, hence the unique_ptr over
// void below.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

constexpr const char* kArchiverName = "NSKeyedArchiver";
constexpr uint64_t kArchiveVersion = 100000;

} // namespace

std::string RCKeyedArchive::encode(std::string_view root)
{
    Plist archive(plist_new_dict());
    plist_t objects = plist_new_array();
    // Slot 0 holds the "$null" marker, so the string lands in slot 1, which is the index the
    // "root" reference names. Changing the order of these two appends would break the reference.
    plist_array_append_item(objects, plist_new_string("$null"));
    // libplist needs a terminated string, so the view is copied first; the stored text ends at the
    // first zero byte.
    plist_array_append_item(objects, plist_new_string(std::string(root).c_str()));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(archive.get(), "$archiver", plist_new_string(kArchiverName));
    // Setting an item hands its node to the dictionary. From here on archive owns objects and top,
    // and they must not be freed separately.
    plist_dict_set_item(archive.get(), "$objects", objects);
    plist_dict_set_item(archive.get(), "$top", top);
    plist_dict_set_item(archive.get(), "$version", plist_new_uint(kArchiveVersion));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(archive.get(), &bytes, &length);
    // When serializing fails, bytes stays null and the empty result signals the failure.
    std::string out = bytes ? std::string(bytes, length) : std::string();
    plist_to_bin_free(bytes);
    return out;
}

std::optional<std::string> RCKeyedArchive::decode(std::string_view bytes)
{
    // libplist takes a 32-bit length, so a larger input is refused before the cast could cut it
    // short.
    if (bytes.empty() || bytes.size() > UINT32_MAX)
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    Plist archive(parsed);
    if (!archive || plist_get_node_type(archive.get()) != PLIST_DICT)
        return std::nullopt;
    // These nodes are borrowed from archive and live only as long as it does.
    plist_t archiver = plist_dict_get_item(archive.get(), "$archiver");
    plist_t top = plist_dict_get_item(archive.get(), "$top");
    plist_t objects = plist_dict_get_item(archive.get(), "$objects");
    // "$archiver" has to be a string, but its text is not compared; "$version" is not looked at.
    if (!archiver || plist_get_node_type(archiver) != PLIST_STRING || !top
        || plist_get_node_type(top) != PLIST_DICT || !objects || plist_get_node_type(objects) != PLIST_ARRAY)
        return std::nullopt;
    plist_t root = plist_dict_get_item(top, "root");
    if (!root || plist_get_node_type(root) != PLIST_UID)
        return std::nullopt;
    uint64_t index = 0;
    plist_get_uid_val(root, &index);
    // This check also keeps the cast below lossless, because the array size is itself 32-bit. With
    // two objects, the indexes 0 and 1 pass.
    if (index >= plist_array_get_size(objects))
        return std::nullopt;
    plist_t object = plist_array_get_item(objects, static_cast<uint32_t>(index));
    if (!object || plist_get_node_type(object) != PLIST_STRING)
        return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(object, &text);
    if (!text)
        return std::nullopt;
    // plist_get_string_val allocates a copy that the caller must free, so the text is taken over
    // before the release.
    std::string out(text);
    std::free(text);
    return out;
}

bool RCKeyedArchive::archiveRootString(const std::filesystem::path& path, std::string_view root)
{
    const std::string bytes = encode(root);
    // An empty encoding is never written, so a failure leaves the existing file in place.
    return !bytes.empty() && foundation::AtomicFile::write(path, bytes);
}

std::optional<std::string> RCKeyedArchive::unarchiveRootString(const std::filesystem::path& path)
{
    auto bytes = foundation::AtomicFile::read(path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}
