// WebKitHome holds what the engines of the app's home share: the engine's
// context of the home (its storage and disk cache under the home's Library,
// its files private, the app pages' scheme), and the views a new view can
// join in one web process. A new home gets a new context; views keep theirs.
#pragma once

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace web {

class WebKitHome {
public:
    // The context of the current home; made before anything of an engine
    // starts, so all of it sees the home's folders.
    static WebKitWebContext* context();
    // The view a new view of `context` is made related to, so they share a
    // web process; none when no view of it lives.
    static WebKitWebView* viewToShareWith(WebKitWebContext* context);
    // A view that shares its process, from its making until it goes.
    static void addSharedView(WebKitWebView* view);
    static void removeView(WebKitWebView* view);
};

} // namespace web
