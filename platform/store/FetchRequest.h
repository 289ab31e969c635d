// FetchRequest says what a context should read: an entity, an optional
// predicate, one sort order, a limit, and either objects or dictionaries
// (attributes plus grouped sums). Names are checked against the model when the
// request runs; a request naming anything unknown fails instead of guessing.
#pragma once

#include "platform/store/Predicate.h"

#include <optional>
#include <string>
#include <vector>

namespace store {

struct SortDescriptor {
    std::string key;
    bool ascending = true;
};

// A computed column of a dictionary result, such as the sum of "weight".
struct Expression {
    std::string name; // key of the value in each dictionary
    std::string function; // "sum:", "count:", "min:", "max:" or "average:"
    std::string keyPath; // the attribute it runs over
};

struct FetchRequest {
    enum class ResultType { Objects, Dictionaries };

    explicit FetchRequest(std::string entity = {})
        : entityName(std::move(entity))
    {
    }

    std::string entityName;
    std::optional<Predicate> predicate;
    std::optional<SortDescriptor> sortDescriptor;
    std::size_t fetchLimit = 0; // 0: no limit
    bool includesPropertyValues = true; // false: objects load their values on first read
    std::size_t fetchBatchSize = 0; // a hint; results are read in full

    ResultType resultType = ResultType::Objects;
    std::vector<std::string> propertiesToFetch; // dictionary results only
    std::vector<Expression> expressions; // dictionary results only
    std::vector<std::string> propertiesToGroupBy; // dictionary results only
    bool returnsDistinctResults = false;
};

} // namespace store
