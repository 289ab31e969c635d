// RCSettings names the statistics client's deployment values: the service
// addresses, the keys and the bundle facts the reports carry. Each is a
// setting (Library/settings.json or READER_<KEY>) whose default is the value
// the client ships with, so the record files and the wire stay as they are
// unless a deployment says otherwise.
#pragma once

#include <string>

class RCSettings {
public:
    // Root of the statistics service, "http://host[:port]"; the base paths follow it.
    static constexpr const char* kServiceBaseURL = "stats_service_base_url";
    static constexpr const char* kServiceBaseURLDefault = "http://127.0.0.1:8370";
    // The record files' triple-DES key (first 24 bytes used) and vector (first 8).
    static constexpr const char* kDESKey = "stats_des_key";
    static constexpr const char* kDESKeyDefault = "ftvecpkft9d9bhhc70lekglb7dnm";
    static constexpr const char* kDESVector = "stats_des_iv";
    static constexpr const char* kDESVectorDefault = "hu2nlsdtynv";
    // The application key the app starts the client with.
    static constexpr const char* kAppKey = "stats_app_key";
    static constexpr const char* kAppKeyDefault = "556c384bb16a5b250ab88c7972b888cd";
    // The key the reports are encoded with while no application key is stored.
    static constexpr const char* kDefaultKey = "stats_default_key";
    static constexpr const char* kDefaultKeyDefault = "5f3ed7199c558ece898bcd3ab8d55760";
    // The analytics service's activation tracking: its root and the app's key there.
    static constexpr const char* kPingBaseURL = "analytics_ping_base_url";
    static constexpr const char* kPingBaseURLDefault = "http://127.0.0.1:8370";
    static constexpr const char* kAnalyticsAppKey = "analytics_app_key";
    static constexpr const char* kAnalyticsAppKeyDefault = "5776f7665dfa886e1f0d330f";
    // Bundle facts: the short version and the bundle identifier (the build
    // number is the platform's "build_number").
    static constexpr const char* kAppVersion = "app_version";
    static constexpr const char* kAppVersionDefault = "1.3.1";
    static constexpr const char* kBundleIdentifier = "bundle_identifier";
    static constexpr const char* kBundleIdentifierDefault = "reader.app";

    static std::string serviceBaseURL();
    static std::string pingBaseURL();
    static std::string desKey();
    static std::string desVector();
    static std::string appKey();
    static std::string defaultKey();
    static std::string analyticsAppKey();
    static std::string appVersion();
    static std::string buildVersion();
    static std::string bundleIdentifier();
};
