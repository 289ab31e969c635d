// The values a web view hands its delegate: requests, navigations, errors.
// Error codes follow the phone platform's numbering, which the pages' rules
// are written against.
#pragma once

#include <map>
#include <string>

namespace web {

struct WebRequest {
    std::string url;
    std::map<std::string, std::string> headers;
};

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct NavigationAction {
    std::string url;
    // The address of the top-level document the navigation belongs to: the
    // url itself for a main-frame navigation, the page's address otherwise.
    std::string mainDocumentURL;
    bool mainFrame = true;
    NavigationType type = NavigationType::Other;
};

struct WebError {
    // Error codes of failed loads.
    static constexpr int kCannotShowURL = 101;
    static constexpr int kFrameLoadInterrupted = 102;
    static constexpr int kCancelled = -999;
    static constexpr int kUnknown = -1;
    static constexpr int kBadURL = -1000;
    static constexpr int kTimedOut = -1001;
    static constexpr int kUnsupportedURL = -1002;
    static constexpr int kCannotFindHost = -1003;
    static constexpr int kCannotConnectToHost = -1004;
    static constexpr int kNetworkConnectionLost = -1005;
    static constexpr int kServerCertificateUntrusted = -1202;

    int code = kUnknown;
    std::string message;
    std::string failingURL;
};

// The scheme of the pages the app shows from its own HTML as pages of the
// history (`WebView::loadAppPage`); nothing else may navigate to them.
inline constexpr const char* kAppPageScheme = "reader-app-page";

// Scheme, host and port of an address ("http://h:8/a" -> "http://h:8"), with
// the scheme and host lower-cased and a default port left out; empty when the
// address has no host.
std::string originOf(const std::string& url);
// The address without its query and fragment, for logs.
std::string withoutQuery(const std::string& url);

} // namespace web
