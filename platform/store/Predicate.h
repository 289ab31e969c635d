// Predicate is a filter written the way the managers write it, such as
// "bookID = %@ and vip = 1" or "bookName IN %@ and bookType = 2", with the
// %@ arguments given separately. Arguments never become SQL text: compiling
// checks every attribute against the entity and turns values into bound
// parameters.
#pragma once

#include "platform/store/Model.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace store {

class Predicate {
public:
    // Parses `format`; each %@ takes the next argument. A text that does not
    // parse gives a predicate whose error() is set and that compiles to nothing.
    static Predicate format(std::string_view format, std::vector<Value> arguments = {});

    bool isValid() const { return m_root != nullptr; }
    const std::string& error() const { return m_error; }

    struct Sql {
        std::string where; // with ? for every value
        std::vector<Value> bindings;
    };
    // The WHERE clause for `entity`; nullopt with `error` set when an attribute is
    // unknown or the predicate did not parse.
    std::optional<Sql> compile(const Entity& entity, std::string* error = nullptr) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
    std::string m_error;
};

} // namespace store
