// What the real engine (under Xvfb) leaves behind of a web view once the view
// has gone. The store tabs make a fresh web view each time they are left, so
// anything a gone view leaves grows the app with every tab switch.
#include "platform/foundation/Queue.h"
#include "platform/web/WebView.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <set>
#include <webkit2/webkit2.h>

namespace {

using web::WebView;

// Counts the GtkTextViews made from now on, and those finalized, through
// their class (one for the process).
struct TextViewCount {
    static inline int made = 0;
    static inline int finalized = 0;
    static inline void (*constructed)(GObject*) = nullptr;

    static void count(GObject* object)
    {
        if (constructed)
            constructed(object);
        ++made;
        // Told as it is finalized (a weak reference is told at a dispose too).
        g_object_set_data_full(object, "test-finalized", &finalized, [](gpointer) { ++finalized; });
    }
    TextViewCount()
    {
        static const bool installed = [] {
            auto* textView = G_OBJECT_CLASS(g_type_class_ref(GTK_TYPE_TEXT_VIEW));
            constructed = textView->constructed;
            textView->constructed = count;
            return true;
        }();
        (void)installed;
        made = finalized = 0;
    }
};

class WebViewLeftoversTest : public testsupport::TestHome { };

// WebKitGTK makes a text view for each web view to read key bindings, a
// child of the view that the view never lets go (about 19 KB a view): every
// one made must be finalized once its view is gone.
TEST_F(WebViewLeftoversTest, textViewsOfGoneViewsLeftAlive)
{
    const TextViewCount textViews;
    constexpr int kViews = 6;
    std::set<GObject*> engineViews;
    int engineViewsGone = 0;
    for (int i = 0; i < kViews; ++i) {
        auto view = WebView::make({ 0, 0, 320, 480 });
        const std::string title = "page " + std::to_string(i);
        view->loadHTMLString(
            "<html><head><title>" + title + "</title></head></html>", "http://127.0.0.1:18999/");
        ASSERT_TRUE(waitFor([&] { return view->title() == title && !view->isLoading(); }, "the page loaded"));
        // The engine's own view, the child of its offscreen window.
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it; it = it->next) {
            GtkWidget* child
                = GTK_IS_OFFSCREEN_WINDOW(it->data) ? gtk_bin_get_child(GTK_BIN(it->data)) : nullptr;
            // Told as the view is finalized (a weak reference is told at its dispose).
            if (child && WEBKIT_IS_WEB_VIEW(child) && engineViews.insert(G_OBJECT(child)).second)
                g_object_set_data_full(G_OBJECT(child), "test-finalized", &engineViewsGone,
                    [](gpointer gone) { ++*static_cast<int*>(gone); });
        }
        g_list_free(windows);
    }
    ASSERT_EQ(engineViews.size(), std::size_t(kViews));
    ASSERT_TRUE(waitFor([&] { return engineViewsGone == kViews; }, "the engine's views finalized"));
    // What follows a view's end runs on the main queue's next turn.
    bool turned = false;
    foundation::Queue::main().async([&] { turned = true; });
    ASSERT_TRUE(waitFor([&] { return turned; }, "a turn of the main queue"));

    EXPECT_GE(textViews.made, kViews);
    EXPECT_EQ(textViews.finalized, textViews.made) << "text views left alive by gone web views";
}

} // namespace
