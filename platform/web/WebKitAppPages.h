// WebKitAppPages keeps the app's own HTML pages of one engine's view and
// serves them from memory under the scheme `kAppPageScheme`, to that view
// alone. A page stays while the view's history can reach it (the one asked
// for last until the history holds it); the others go, so an address of a
// page let go no longer loads.
#pragma once

#include <map>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace web {

class WebKitAppPages {
public:
    // The scheme on a new engine context.
    static void registerScheme(WebKitWebContext* context);

    explicit WebKitAppPages(WebKitWebView* view);
    ~WebKitAppPages();
    WebKitAppPages(const WebKitAppPages&) = delete;
    WebKitAppPages& operator=(const WebKitAppPages&) = delete;

    // The page the view is about to load at `url`.
    void add(const std::string& url, const std::string& html);
    // Lets go of the pages the view's history no longer reaches.
    void keepReachable();

private:
    // Answers a request for one of the app's pages with its HTML.
    static void serve(WebKitURISchemeRequest* request, void* data);

    WebKitWebView* m_view;
    std::map<std::string, std::string> m_pages; // by address
    std::string m_last; // the page asked for last, which the history may not hold yet
};

} // namespace web
