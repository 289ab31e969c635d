#include "platform/web/WebKitHome.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/web/WebKitAppPages.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <vector>
#include <webkit2/webkit2.h>

namespace web {

namespace {

    // The live views, oldest first. A new view is made related to the newest
    // one of its context, so all the views of a home run in one web process
    // instead of each starting its own; the relation only counts while the
    // view is made, so any live one will do. Never destroyed: views kept in
    // statics die after the statics of this file.
    std::vector<WebKitWebView*>& liveViews()
    {
        static auto* views = new std::vector<WebKitWebView*>;
        return *views;
    }

} // namespace

// The engine's context for the current home: its storage (Library/WebKit)
// and disk cache (Library/Caches/WebKit) live in the home, not in the
// user's data and cache folders. The engine's processes write with the
// umask they inherit, so the umask loses its group and other bits (the
// app's own files are 0600/0700 whatever the umask); the GL driver's
// shader cache of its web processes goes under the engine's cache too.
// A new home gets a new context; views keep the one they were made with.
WebKitWebContext* WebKitHome::context()
{
    static WebKitWebContext* context = nullptr;
    static unsigned long long contextHome = 0;
    const std::filesystem::path library = foundation::AppHome::library();
    const unsigned long long generation = foundation::AppHome::generation();
    if (context && contextHome == generation)
        return context;
    const mode_t mask = ::umask(0077);
    ::umask(mask | 0077);
    const std::filesystem::path data = library / "WebKit";
    const std::filesystem::path cache = library / "Caches" / "WebKit";
    if (!foundation::PrivateFiles::makeFolders(data) || !foundation::PrivateFiles::makeFolders(cache))
        foundation::Log::error("WebKitEngine: cannot make the engine's folders under " + library.string());
    static const bool userShaderCache = g_getenv("MESA_SHADER_CACHE_DIR") != nullptr;
    if (!userShaderCache)
        g_setenv("MESA_SHADER_CACHE_DIR", (cache / "GL").c_str(), TRUE);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    if (context)
        g_object_unref(context);
    context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    WebKitAppPages::registerScheme(context);
    contextHome = generation;
    return context;
}

WebKitWebView* WebKitHome::viewToShareWith(WebKitWebContext* context)
{
    const auto& views = liveViews();
    auto it = std::find_if(views.rbegin(), views.rend(),
        [&](WebKitWebView* view) { return webkit_web_view_get_context(view) == context; });
    return it == views.rend() ? nullptr : *it;
}

void WebKitHome::addSharedView(WebKitWebView* view) { liveViews().push_back(view); }
void WebKitHome::removeView(WebKitWebView* view) { std::erase(liveViews(), view); }

} // namespace web
