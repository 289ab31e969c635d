// WifiBookName decides which uploaded file names may become a file in
// Documents/WiFiBook, and how a name is shown on the transfer page. A name is
// the last path component of what the browser sent; one that could reach
// outside the folder, hide itself or not fit the file system is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace WifiBookName {

// The last component of a path as a file name: trailing slashes are dropped,
// "/" stays "/", the empty text stays empty.
std::string lastPathComponent(std::string_view path);

// True for well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

// Not empty, ".", ".." or hidden; no "/", "\", NUL or control characters;
// valid UTF-8; at most `maxBytes` long.
bool isAcceptable(std::string_view name, std::size_t maxBytes);

// The longest name the folder's file system takes (NAME_MAX when unknown).
std::size_t maxNameBytes(const std::string& folder);

// The name without any ".txt", as the page shows it.
std::string displayName(std::string_view name);

// Length in UTF-16 units, as the page counts characters.
std::size_t utf16Length(std::string_view text);

} // namespace WifiBookName
