// RCKeyedArchive is the container of the record files: a binary property list
// in the keyed-archiver layout ("$archiver", "$version", "$top" with a "root"
// reference into "$objects") whose root object is one string. Files are
// replaced atomically, so a reader sees the old file or the new one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class RCKeyedArchive {
public:
    static bool archiveRootString(const std::filesystem::path& path, std::string_view root);
    // The root string; nothing when the file is missing or not such an archive.
    static std::optional<std::string> unarchiveRootString(const std::filesystem::path& path);

    static std::string encode(std::string_view root);
    static std::optional<std::string> decode(std::string_view bytes);
};
