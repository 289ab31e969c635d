#include "platform/web/WebKitAppPages.h"

#include "platform/web/WebTypes.h"

#include <map>
#include <set>
#include <webkit2/webkit2.h>

namespace web {

namespace {

    // The pages of every view, for the scheme to find a view's page. Never
    // destroyed: views kept in statics die after the statics of this file.
    std::map<WebKitWebView*, WebKitAppPages*>& pagesByView()
    {
        static auto* pages = new std::map<WebKitWebView*, WebKitAppPages*>;
        return *pages;
    }

} // namespace

void WebKitAppPages::registerScheme(WebKitWebContext* context)
{
    // Only the view that loads one shows it, and no page of another scheme
    // can frame or fetch them.
    webkit_web_context_register_uri_scheme(context, kAppPageScheme, serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_display_isolated(
        webkit_web_context_get_security_manager(context), kAppPageScheme);
}

WebKitAppPages::WebKitAppPages(WebKitWebView* view)
    : m_view(view)
{
    pagesByView()[m_view] = this;
}

WebKitAppPages::~WebKitAppPages() { pagesByView().erase(m_view); }

void WebKitAppPages::add(const std::string& url, const std::string& html)
{
    m_pages[url] = html;
    m_last = url;
}

// The app's pages that the history can no longer reach go. A page loaded in
// place of another replaces its entry without a change of the list, so this
// runs as loads commit and finish too.
void WebKitAppPages::keepReachable()
{
    if (m_pages.empty())
        return;
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(m_view);
    std::set<std::string> reachable;
    auto note = [&](WebKitBackForwardListItem* item) {
        if (const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr)
            reachable.insert(uri);
    };
    note(webkit_back_forward_list_get_current_item(list));
    for (GList* items :
        { webkit_back_forward_list_get_back_list(list), webkit_back_forward_list_get_forward_list(list) }) {
        for (GList* it = items; it; it = it->next)
            note(WEBKIT_BACK_FORWARD_LIST_ITEM(it->data));
        g_list_free(items);
    }
    // The page asked for last is kept until the history holds it.
    if (reachable.contains(m_last))
        m_last.clear();
    else
        reachable.insert(m_last);
    std::erase_if(m_pages, [&](const auto& page) { return !reachable.contains(page.first); });
}

void WebKitAppPages::serve(WebKitURISchemeRequest* request, void*)
{
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto pages = pagesByView().find(webkit_uri_scheme_request_get_web_view(request));
    const std::string* page = nullptr;
    if (pages != pagesByView().end() && uri) {
        auto found = pages->second->m_pages.find(uri);
        if (found != pages->second->m_pages.end())
            page = &found->second;
    }
    if (!page) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    gchar* copy = g_strndup(page->data(), page->size());
    GInputStream* stream
        = g_memory_input_stream_new_from_data(copy, static_cast<gssize>(page->size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page->size()), "text/html");
    g_object_unref(stream);
}

} // namespace web
