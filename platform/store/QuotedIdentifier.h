// quotedIdentifier writes a table or column name as an SQL identifier, so a
// name from the model can never end the quotes it stands in. Values never go
// this way: they are bound as parameters.
#pragma once

#include <string>

namespace store {

std::string quotedIdentifier(const std::string& identifier);

} // namespace store
