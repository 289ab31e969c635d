// The Wi-Fi transfer's settings (Library/settings.json or READER_<KEY>): where
// the server listens, how large an upload may be and how long an idle client
// may hold a connection.
#pragma once

#include <cstdint>
#include <string>

struct WifiTransferSettings {
    // A numeric address to listen on instead of the local network's (tests use loopback).
    static constexpr const char* kAddressKey = "wifi_transfer_address";
    static constexpr const char* kPortKey = "wifi_transfer_port";
    static constexpr const char* kMaxFileBytesKey = "wifi_transfer_max_file_bytes";
    static constexpr const char* kMaxRequestBytesKey = "wifi_transfer_max_request_bytes";
    static constexpr const char* kIdleTimeoutKey = "wifi_transfer_idle_timeout_seconds";

    static constexpr std::uint16_t kDefaultPort = 8090;
    static constexpr std::uint64_t kDefaultMaxBytes = 200ull * 1024 * 1024;
    static constexpr unsigned kDefaultIdleTimeoutSeconds = 60;

    std::string address; // empty: the local network's address
    std::uint16_t port = kDefaultPort;
    std::uint64_t maxFileBytes = kDefaultMaxBytes;
    std::uint64_t maxRequestBytes = kDefaultMaxBytes;
    unsigned idleTimeoutSeconds = kDefaultIdleTimeoutSeconds;

    // The current values; a value that is not a number keeps its default.
    static WifiTransferSettings current();
};
