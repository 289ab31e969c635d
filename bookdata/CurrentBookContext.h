#pragma once

// CurrentBookContext lets the request builders read the book being read
// without depending on the reading engine: the engine's current-book model
// installs providers here, and the builders ask through them. With no provider
// installed the book type is 0 (online novel) and there is no book id.

#include <functional>
#include <optional>
#include <string>

class CurrentBookContext {
public:
    // A BookType value as a number, as the request builders take it.
    static long bookType();
    static std::optional<std::string> bookId();

    // nullptr removes a provider.
    static void setBookTypeProvider(std::function<long()> provider);
    static void setBookIdProvider(std::function<std::optional<std::string>()> provider);
};
