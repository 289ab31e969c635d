// QENTextInput holds the account module's small tests and edits of typed
// text: emptiness, spaces, the width of a text, and the patterns of phone
// numbers, e-mail addresses and the like. Every pattern test matches the
// whole text; a pattern that does not compile matches nothing. UTF-8 in,
// never a failure: malformed input is text that does not match.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class QENTextInput {
public:
    // Empty once spaces and tabs are trimmed from both ends (line breaks count as text).
    static bool isEmptyText(std::string_view text);
    // A plain space anywhere.
    static bool spaceCharacterExist(std::string_view text);
    // Spaces and tabs trimmed from both ends; inner spaces stay.
    static std::string deleteAllSpace(std::string_view text);
    // The width of the text's box in the system font of that size, unwrapped.
    static double widthOfStringByfont(const std::string& text, double fontSize);

    // Whether the whole text matches; false for no pattern.
    static bool isMatchesRegex(std::string_view text, const std::optional<std::string>& pattern);
    static bool isValidateEmail(std::string_view text);
    static bool isValidateMobile(std::string_view text);
    static bool isChineseWord(std::string_view text);
    static bool isHTMLLabel(std::string_view text);
    // The first link found in the text has a host of letters, digits, "-" and "."; false without one.
    static bool isURL(const std::optional<std::string>& text);
    static bool isBarCode(std::string_view text);
    static bool isStandardURL(std::string_view text);
    static bool isChinesePhoneNumber(std::string_view text);
    static bool isChinesePhoneNumber2(std::string_view text);
    static bool isTencentQQNumber(std::string_view text);
    static bool isChinesePostCode(std::string_view text);
    static bool isChinesePersonalID(std::string_view text);
    static bool isIPAddress(std::string_view text);

    // A score of the password's length, kinds of characters and repeats; 0 for none.
    static int passwordLevel(const std::optional<std::string>& text);
};
