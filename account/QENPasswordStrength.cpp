// The password-strength score: the number of guesses an attacker would need,
// on the usual 0..4 scale (under 10^3, 10^6, 10^8, 10^10 guesses, or more).
#include "account/QENUserCenterNetwork.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

namespace {

// Passwords people pick first; any of them is found at once.
constexpr std::array<std::string_view, 16> kCommonPasswords { "password", "123456", "12345678", "123456789",
    "1234567890", "qwerty", "111111", "abc123", "iloveyou", "123123", "000000", "654321", "woaini", "admin",
    "letmein", "qwertyuiop" };

// log10 of the guesses for a text that is one repeated character or one run
// ("aaaa", "1234", "fedc"): a handful per character.
std::optional<double> patternGuesses(std::string_view text)
{
    if (text.size() < 2)
        return std::nullopt;
    const int step = static_cast<unsigned char>(text[1]) - static_cast<unsigned char>(text[0]);
    if (step < -1 || step > 1)
        return std::nullopt;
    for (std::size_t i = 2; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) - static_cast<unsigned char>(text[i - 1]) != step)
            return std::nullopt;
    }
    return std::log10(20.0 * static_cast<double>(text.size()));
}

} // namespace

int QENUserCenterNetwork::checkPasswordStrangth(const Text& password)
{
    if (!password || password->empty())
        return 0;
    std::string lower(*password);
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(kCommonPasswords.begin(), kCommonPasswords.end(), lower) != kCommonPasswords.end())
        return 0;
    double log10Guesses = 0;
    if (auto pattern = patternGuesses(*password)) {
        log10Guesses = *pattern;
    } else {
        bool lowerCase = false, upperCase = false, digit = false, other = false;
        for (unsigned char c : *password) {
            lowerCase |= std::islower(c) != 0;
            upperCase |= std::isupper(c) != 0;
            digit |= std::isdigit(c) != 0;
            other |= !std::isalnum(c);
        }
        const int pool = (lowerCase ? 26 : 0) + (upperCase ? 26 : 0) + (digit ? 10 : 0) + (other ? 33 : 0);
        // Half the space on average; a single class is searched first, so it counts less.
        const int classes = lowerCase + upperCase + digit + other;
        log10Guesses = static_cast<double>(password->size()) * std::log10(pool) - std::log10(2.0)
            - (classes == 1 ? 2 : 0);
    }
    if (log10Guesses < 3)
        return 0;
    if (log10Guesses < 6)
        return 1;
    if (log10Guesses < 8)
        return 2;
    if (log10Guesses < 10)
        return 3;
    return 4;
}
