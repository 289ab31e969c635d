#include "platform/web/WebKitInput.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/web/WebKitEngine.h"

#include <algorithm>
#include <cmath>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace web {

namespace {

    // Event times in milliseconds of the run loop's clock, so double clicks
    // are told apart by the same clock as everything else.
    guint32 eventTime() { return static_cast<guint32>(std::llround(foundation::RunLoop::now() * 1000)); }

    GdkDevice* pointerDevice()
    {
        GdkDisplay* display = gdk_display_get_default();
        return display ? gdk_seat_get_pointer(gdk_display_get_default_seat(display)) : nullptr;
    }

    GdkDevice* keyboardDevice()
    {
        GdkDisplay* display = gdk_display_get_default();
        return display ? gdk_seat_get_keyboard(gdk_display_get_default_seat(display)) : nullptr;
    }

} // namespace

WebKitInput::WebKitInput(WebKitWebView* view, GtkWidget* offscreen, GCancellable* cancellable)
    : m_view(view)
    , m_widget(GTK_WIDGET(view))
    , m_offscreen(offscreen)
    , m_cancellable(cancellable)
{
}

// Page points to the widget's pixels: the page's zoom is the density it is drawn at.
double WebKitInput::density() const { return webkit_web_view_get_zoom_level(m_view); }

void WebKitInput::sendPointer(WebEngine::PointerAction action, double x, double y)
{
    GdkWindow* window = gtk_widget_get_window(m_widget);
    GdkDevice* device = pointerDevice();
    if (!window || !device)
        return;
    const double density = this->density();
    const double px = x * density, py = y * density;
    GdkEvent* event = nullptr;
    if (action == WebEngine::PointerAction::Move) {
        event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.window = GDK_WINDOW(g_object_ref(window));
        event->motion.time = eventTime();
        event->motion.x = event->motion.x_root = px;
        event->motion.y = event->motion.y_root = py;
        event->motion.state = m_buttonDown ? GDK_BUTTON1_MASK : 0;
    } else {
        bool press = action == WebEngine::PointerAction::Press;
        event = gdk_event_new(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.time = eventTime();
        event->button.x = event->button.x_root = px;
        event->button.y = event->button.y_root = py;
        event->button.button = 1;
        event->button.state = press ? 0 : GDK_BUTTON1_MASK;
        m_buttonDown = press;
    }
    gdk_event_set_device(event, device);
    gtk_widget_event(m_widget, event);
    gdk_event_free(event);
}

void WebKitInput::sendScroll(double x, double y, double dx, double dy)
{
    GdkWindow* window = gtk_widget_get_window(m_widget);
    GdkDevice* device = pointerDevice();
    if (!window || !device || (dx == 0 && dy == 0))
        return;
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(window));
    event->scroll.time = eventTime();
    const double density = this->density();
    int width = 0, height = 0;
    gtk_widget_get_size_request(m_widget, &width, &height);
    event->scroll.x = event->scroll.x_root = x * density;
    event->scroll.y = event->scroll.y_root = y * density;
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    // The engine scrolls a wheel step by its viewport's extent to the power
    // 2/3 (in pixels), as GTK's own scrolled windows do.
    event->scroll.delta_x = dx * density / std::pow(std::max(1, width), 2.0 / 3);
    event->scroll.delta_y = dy * density / std::pow(std::max(1, height), 2.0 / 3);
    gdk_event_set_device(event, device);
    gtk_widget_event(m_widget, event);
    gdk_event_free(event);
}

// A drag moves the content under the finger through the page itself, from
// the isolated world: the innermost element under the point that can still
// scroll that way, else the document. Wheel events are no way to do it: the
// engine's asynchronous scrolling hands back as unhandled (and drops) or
// holds wheel events that arrive before its scrolling state of the page is
// up, so under load a drag made as the page became usable scrolled nothing.
// Page points are the page's CSS pixels (the zoom is the density).
void WebKitInput::sendDrag(double x, double y, double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return;
    const std::string script = std::string(R"((function (x, y, dx, dy) {
  function room(e, d, start, extent, size) {
    return d > 0 ? e[start] + e[extent] < e[size] - 0.5 : d < 0 && e[start] > 0;
  }
  function canScroll(e) {
    var s = getComputedStyle(e);
    return (/auto|scroll/.test(s.overflowY) && room(e, dy, 'scrollTop', 'clientHeight', 'scrollHeight'))
      || (/auto|scroll/.test(s.overflowX) && room(e, dx, 'scrollLeft', 'clientWidth', 'scrollWidth'));
  }
  var root = document.scrollingElement || document.documentElement;
  for (var e = document.elementFromPoint(x, y); e && e !== root && e !== document.body; e = e.parentElement)
    if (canScroll(e)) { e.scrollBy({ left: dx, top: dy, behavior: 'instant' }); return; }
  window.scrollBy({ left: dx, top: dy, behavior: 'instant' });
}))") + "("
        + foundation::Value(x).dump() + "," + foundation::Value(y).dump() + "," + foundation::Value(dx).dump()
        + "," + foundation::Value(dy).dump() + ")";
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
        WebKitEngine::kIsolatedWorld, nullptr, m_cancellable, nullptr, nullptr);
}

void WebKitInput::sendKey(const ui::KeyEvent& key)
{
    GdkWindow* window = gtk_widget_get_window(m_offscreen);
    GdkDevice* device = keyboardDevice();
    if (!window || !device)
        return;
    GdkEvent* event = gdk_event_new(key.pressed ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = key.time ? key.time : eventTime();
    event->key.state = key.modifiers;
    event->key.keyval = key.keyval;
    event->key.hardware_keycode = static_cast<guint16>(key.keycode);
    event->key.group = static_cast<guint8>(key.group);
    event->key.is_modifier = key.isModifier;
    if (key.keycode == 0) {
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        if (gdk_keymap_get_entries_for_keyval(
                gdk_keymap_get_for_display(gdk_window_get_display(window)), key.keyval, &keys, &count)
            && count > 0) {
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            event->key.group = static_cast<guint8>(keys[0].group);
        }
        g_free(keys);
    }
    gdk_event_set_device(event, device);
    // The offscreen window hands the key to its focus widget, the page.
    gtk_widget_event(m_offscreen, event);
    gdk_event_free(event);
}

void WebKitInput::setFocused(bool focused)
{
    GdkWindow* window = gtk_widget_get_window(m_widget);
    if (!window)
        return;
    if (focused)
        gtk_widget_grab_focus(m_widget);
    // A focus change sent to the page itself: the offscreen window can never
    // become the active window, and the engine takes this as both.
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(window));
    event->focus_change.in = focused;
    gtk_widget_send_focus_change(m_widget, event);
    gdk_event_free(event);
}

void WebKitInput::scrollContentTo(double x, double y)
{
    const std::string script
        = "(function (x, y) { window.scrollTo({ left: x, top: y, behavior: 'instant' }); })("
        + foundation::Value(x).dump() + "," + foundation::Value(y).dump() + ")";
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
        WebKitEngine::kIsolatedWorld, nullptr, m_cancellable, nullptr, nullptr);
}

} // namespace web
