#include "shell/StringCategories.h"

#include "platform/foundation/Regex.h"

bool StringCategories::isChineseWordExist(std::string_view text)
{
    return foundation::Regex::find(text, "[\\u4e00-\\u9fa5]", foundation::Regex::CaseInsensitive);
}
