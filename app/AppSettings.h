// The app's deployment values for the outside services it starts: each is a
// setting (Library/settings.json or READER_<KEY>) whose default is the value
// the app shipped with. None of them is ever logged.
#pragma once

#include <string>
#include <string_view>

namespace appsettings {

struct Setting {
    const char* key;
    const char* defaultValue;
};

// Analytics client and share client.
inline constexpr Setting kAnalyticsAppKey { "analytics_client_app_key", "a1c4e0b7d2f9638e5b0c7a4d" };
inline constexpr Setting kWechatAppId { "share_wechat_app_id", "wx9e0c3b6a2f7d4c85" };
inline constexpr Setting kWechatAppSecret { "share_wechat_app_secret", "e7b3d0a9c6f2e5b8d1a4c7f0b3e6d9a2" };
inline constexpr Setting kWeiboAppKey { "share_weibo_app_key", "5920841736" };
inline constexpr Setting kWeiboAppSecret { "share_weibo_app_secret", "f3a8c1e6b9d2f5a0c3e8b1d6a9f4c7e0" };
inline constexpr Setting kWeiboRedirectURL { "share_weibo_redirect_url",
    "https://share.invalid/weibo/callback" };
inline constexpr Setting kQQShareAppId { "share_qq_app_id", "3806157249" };
inline constexpr Setting kQQShareAppKey { "share_qq_app_key", "4KT7Wqp3xmHRdvN8" };
// "1": the QQ library reports a QQ client without single sign-on, so the login
// screens offer QQ through its web page; there is none by default.
inline constexpr Setting kQQClientInstalled { "qq_client_installed", "0" };
// The book service's mobile site, shared with each post.
inline constexpr Setting kMobileSiteURL { "mobile_site_url", "https://m.book.invalid/" };
// Crash reporter and push client.
inline constexpr Setting kCrashReporterAppId { "crash_reporter_app_id", "803614297" };
inline constexpr Setting kPushAppKey { "push_app_key", "e0d7a3c9f4b1e6d2a8c5f0b3" };
// Rating prompt.
inline constexpr Setting kBundleIdentifier { "rating_bundle_identifier", "com.kavo.folivo" };
inline constexpr Setting kAppStoreId { "app_store_id", "0" };
// Update service: its address, the app key, the authkey (10 characters) and
// the signing key (31 characters).
inline constexpr Setting kUpdateBaseURL { "update_service_base_url", "" };
inline constexpr Setting kUpdateAppKey { "update_app_key", "4b8e1f6a3c9d2e7f0a5b8c1d4e7f2a9b" };
inline constexpr Setting kUpdateAuthKey { "update_auth_key", "Rm7Kq2Vx9L" };
inline constexpr Setting kUpdateSignKey { "update_sign_key", "pD4sW8nB2xQ6vF0jH3tY7mK1cR5gZ9e" };
// Hosts whose pages get the app's bridge and the user's parameters, comma
// separated; empty means the book service's own host only.
inline constexpr Setting kTrustedWebHosts { "book_service_web_hosts", "" };

std::string value(const Setting& setting);

// The app's short version and build, as the bundle reports them.
std::string shortVersion();
std::string buildVersion();

// The update service's root: the setting, else the book service's address.
std::string updateBaseURL();
// True when the address is http(s) and its host is one of the book service's.
bool isBookServiceURL(std::string_view url);

} // namespace appsettings
