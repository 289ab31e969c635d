#include "platform/web/WebKitViewLeftovers.h"

#include "platform/foundation/Queue.h"

#include <gtk/gtk.h>
#include <vector>
#include <webkit2/webkit2.h>

namespace web {

namespace {

    constexpr const char* kCaught = "reader-view-text-views";

    // The text views made while a web view is being made, each with a reference of ours.
    std::vector<GObject*>* caught = nullptr;
    void (*textViewConstructed)(GObject*) = nullptr;

    void catchTextView(GObject* object)
    {
        if (textViewConstructed)
            textViewConstructed(object);
        if (caught)
            caught->push_back(G_OBJECT(g_object_ref(object)));
    }

    // Text views are caught through their class, as nothing else tells of
    // one being made; the class is kept for the life of the process.
    void watchTextViews()
    {
        static const bool watching = [] {
            auto* textView = G_OBJECT_CLASS(g_type_class_ref(GTK_TYPE_TEXT_VIEW));
            textViewConstructed = textView->constructed;
            textView->constructed = catchTextView;
            return true;
        }();
        (void)watching;
    }

    // Our references go once the view is finalized, and its parts that
    // might still point at a text view with it.
    void viewFinalized(gpointer data)
    {
        auto* textViews = static_cast<std::vector<GObject*>*>(data);
        foundation::Queue::main().async([textViews] {
            for (GObject* textView : *textViews)
                g_object_unref(textView);
            delete textViews;
        });
    }

} // namespace

WebKitWebView* WebKitViewLeftovers::make(const std::function<WebKitWebView*()>& make)
{
    watchTextViews();
    std::vector<GObject*> made;
    caught = &made;
    WebKitWebView* view = make();
    caught = nullptr;
    g_object_set_data_full(
        G_OBJECT(view), kCaught, new std::vector<GObject*>(std::move(made)), viewFinalized);
    return view;
}

void WebKitViewLeftovers::viewDestroyed(WebKitWebView* view)
{
    auto* textViews = static_cast<std::vector<GObject*>*>(g_object_get_data(G_OBJECT(view), kCaught));
    if (!textViews)
        return;
    for (GObject* textView : *textViews)
        if (gtk_widget_get_parent(GTK_WIDGET(textView)) == GTK_WIDGET(view))
            gtk_widget_unparent(GTK_WIDGET(textView));
}

} // namespace web
