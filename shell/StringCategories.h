// StringCategories are the app's small tests on text. They take UTF-8 and
// never fail: malformed input is simply text that does not match.
#pragma once

#include <string_view>

class StringCategories {
public:
    // At least one ideograph between U+4E00 and U+9FA5 anywhere in the text.
    static bool isChineseWordExist(std::string_view text);
};
