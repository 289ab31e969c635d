// Commons holds the device and network helpers every page and request uses:
// the advertising identifier, reachability with the standard no-network toast,
// and the digit test. Stateless apart from the identifier kept in the keychain.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class Commons {
public:
    static constexpr const char* kIdfaItem = "folivo_idfaString";
    static constexpr const char* kNoNetworkMessage = "无网络连接";
    static constexpr int kNoNetworkMessageSeconds = 1;

    // The advertising identifier as 32 lower-case hex digits, made on the first
    // call and kept in the keychain; later calls answer the kept value.
    static std::string idfaString();

    // True when the internet is reachable; otherwise hides every indicator,
    // shows "无网络连接" for 1 second and answers false. Main thread only.
    static bool isNetworkReachability();
    static bool isNetworkReachabilityShowNoMessage();
    // Replaces the reachability test (nullptr restores the network layer's).
    static void setReachabilityProvider(std::function<bool()> provider);

    // True when the text (trimmed of blanks first, if asked) is all decimal
    // digits; "" answers true.
    static bool isAllNumber(std::string_view text, bool ignoreWhiteSpace);

    // The platform's advertising identifier in its standard 36-character form;
    // replaceable so tests can change what the platform hands out.
    static void setAdvertisingIdentifierProvider(std::function<std::string()> provider);
};
