// escapeHtml makes a text safe inside the stand-in services' HTML pages, in
// element text and in quoted attribute values alike.
#pragma once

#include <string>
#include <string_view>

namespace standin {

std::string escapeHtml(std::string_view text);

} // namespace standin
