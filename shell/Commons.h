// Commons holds the device and network helpers every page and request uses:
// the advertising identifier, reachability with the standard no-network
// notice, and the digit test. It shows nothing itself: the notice is a
// callback the app installs at start, so the request layer never reaches the
// UI. Stateless apart from the identifier kept in the keychain.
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

    // What the user is told when there is no network: the app installs one
    // that hides every indicator and shows "无网络连接" for 1 second.
    using NoNetworkNotice = std::function<void()>;
    static void setNoNetworkNotice(NoNetworkNotice notice);

    // True when the internet is reachable; otherwise runs the no-network
    // notice and answers false. Main thread only.
    static bool isNetworkReachability();
    static bool isNetworkReachabilityShowNoMessage();

    // True when the text (trimmed of blanks first, if asked) is all decimal
    // digits; "" answers true.
    static bool isAllNumber(std::string_view text, bool ignoreWhiteSpace);

    // The platform's advertising identifier in its standard 36-character form;
    // replaceable so tests can change what the platform hands out.
    static void setAdvertisingIdentifierProvider(std::function<std::string()> provider);
};
