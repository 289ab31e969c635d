// WifiBookShelf is how the upload connections reach the shelf from their own
// threads: the lookup by name runs on a writer context of the object store and
// the creation goes through the book-info manager; both are waited for, so a
// connection never touches the main context and a reported book is stored.
#pragma once

#include <chrono>
#include <string>

namespace WifiBookShelf {

// True when the shelf holds a local text book of that name.
bool hasBook(const std::string& name);

// Adds the local text book (when none of that name exists) and waits until it
// is on the shelf; false when it did not arrive within `timeout`.
bool addBook(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace WifiBookShelf
