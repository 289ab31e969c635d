#include "platform/host/GtkHost.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/URLOpener.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace host {

namespace {

    // Every callback GTK makes into the app stops what the app throws, as the
    // run loop's jobs do.
    template <auto callback> constexpr auto guarded = &foundation::GuardedCallback<callback>::call;

    void sendTouch(ui::TouchPhase phase, double x, double y)
    {
        ui::Point point { x, y };
        auto& app = ui::Application::shared();
        static std::shared_ptr<ui::Window> touched;
        if (phase == ui::TouchPhase::Began)
            touched = app.windowAt(point);
        if (!touched)
            return;
        touched->sendTouch(phase, touched->convertPointFrom(point, nullptr));
        if (phase == ui::TouchPhase::Ended || phase == ui::TouchPhase::Cancelled)
            touched.reset();
    }

    // The desktop's file chooser, for the photo library: images the view layer
    // decodes only. It answers once, when the user picks or closes it.
    struct ImageChooserRequest {
        std::function<void(ui::ImagePicker::Choice)> done;
    };
    void imageChooserResponse(GtkNativeDialog* dialog, gint response, gpointer data)
    {
        std::unique_ptr<ImageChooserRequest> request(static_cast<ImageChooserRequest*>(data));
        auto choice = ui::ImagePicker::Choice::cancelled();
        if (response == GTK_RESPONSE_ACCEPT) {
            if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                choice = ui::ImagePicker::Choice::chosen(name);
                g_free(name);
            }
        }
        g_object_unref(dialog);
        request->done(std::move(choice));
    }
    void showImageChooser(GtkWindow* parent, std::function<void(ui::ImagePicker::Choice)> done)
    {
        GtkFileChooserNative* chooser
            = gtk_file_chooser_native_new("选择照片", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "选择", "取消");
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, "图片 (PNG, JPEG)");
        for (const char* type : { "image/png", "image/jpeg" })
            gtk_file_filter_add_mime_type(filter, type);
        for (const char* pattern : { "*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG" })
            gtk_file_filter_add_pattern(filter, pattern);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        g_signal_connect(chooser, "response", G_CALLBACK(guarded<&imageChooserResponse>),
            new ImageChooserRequest { std::move(done) });
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }

    ui::KeyEvent keyEvent(const GdkEventKey* event)
    {
        ui::KeyEvent key;
        key.pressed = event->type == GDK_KEY_PRESS;
        key.keyval = event->keyval;
        key.keycode = event->hardware_keycode;
        key.modifiers = event->state;
        key.group = event->group;
        key.isModifier = event->is_modifier;
        key.time = event->time;
        return key;
    }

} // namespace

struct GtkHost::Callbacks {
    static gboolean draw(GtkWidget*, cairo_t* cr, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        // A context GTK handed over broken draws nothing; the next frame gets a new one.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            self->paintFailed(cairo_status(cr));
            return TRUE;
        }
        // The kept frame has one pixel per pixel of the window.
        double x = 1, y = 1;
        cairo_surface_get_device_scale(cairo_get_target(cr), &x, &y);
        double scale = x == y && x > 0 ? x : 1;
        if (!self->m_screen || self->m_screen->scale() != scale)
            self->m_screen = std::make_unique<ui::ScreenCompositor>(scale);
        self->m_paintedAt = foundation::RunLoop::now();
        self->m_screen->update();
        cairo_save(cr);
        cairo_scale(cr, 1 / scale, 1 / scale);
        self->m_screen->paint(cr);
        cairo_restore(cr);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            self->paintFailed(cairo_status(cr));
            return TRUE;
        }
        self->m_paintFailing = false;
        ++self->m_paints;
        self->firstFramePainted();
        return TRUE;
    }
    static gboolean press(GtkWidget*, GdkEventButton* event, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        if (event->button != 1 || event->type != GDK_BUTTON_PRESS)
            return FALSE;
        self->m_pressed = true;
        sendTouch(ui::TouchPhase::Began, event->x, event->y);
        return TRUE;
    }
    static gboolean motion(GtkWidget*, GdkEventMotion* event, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        if (self->m_pressed)
            sendTouch(ui::TouchPhase::Moved, event->x, event->y);
        return TRUE;
    }
    static gboolean release(GtkWidget*, GdkEventButton* event, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        if (event->button != 1 || !self->m_pressed)
            return FALSE;
        self->m_pressed = false;
        sendTouch(ui::TouchPhase::Ended, event->x, event->y);
        return TRUE;
    }
    static gboolean scroll(GtkWidget*, GdkEventScroll* event, gpointer)
    {
        double dx = 0, dy = 0;
        switch (event->direction) {
        case GDK_SCROLL_UP:
            dy = -1;
            break;
        case GDK_SCROLL_DOWN:
            dy = 1;
            break;
        case GDK_SCROLL_LEFT:
            dx = -1;
            break;
        case GDK_SCROLL_RIGHT:
            dx = 1;
            break;
        case GDK_SCROLL_SMOOTH:
            dx = event->delta_x;
            dy = event->delta_y;
            break;
        }
        ui::Point point { event->x, event->y };
        auto window = ui::Application::shared().windowAt(point);
        if (window)
            window->sendScrollWheel(
                window->convertPointFrom(point, nullptr), dx * kPointsPerWheelStep, dy * kPointsPerWheelStep);
        return TRUE;
    }
    static gboolean key(GtkWidget*, GdkEventKey* event, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        auto& app = ui::Application::shared();
        // A responder that takes keys whole (a web page) has its own input method.
        if (app.sendKey(keyEvent(event)))
            return TRUE;
        auto* input = dynamic_cast<ui::TextInput*>(app.firstResponder().get());
        // Every key reaches the input method before the app's shortcuts: its own
        // keys (Ctrl+Space switches it on most desktops) carry modifiers too.
        // A password's keys never reach it: its candidate window would show them.
        if (self->m_im && !(input && input->isSecureInput())) {
            placeCandidates(self);
            if (gtk_im_context_filter_keypress(self->m_im, event))
                return TRUE;
        }
        const auto shortcuts = GdkModifierType(GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
        if (event->state & shortcuts) {
            if (input && (event->state & shortcuts) == GDK_CONTROL_MASK
                && gdk_keyval_to_lower(event->keyval) == GDK_KEY_a) {
                input->selectAll();
                return TRUE;
            }
            return FALSE; // a shortcut types nothing
        }
        if (event->keyval == GDK_KEY_BackSpace) {
            app.deleteBackward();
            return TRUE;
        }
        if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
            app.insertText("\n");
            return TRUE;
        }
        gunichar c = gdk_keyval_to_unicode(event->keyval);
        if (c == 0 || g_unichar_iscntrl(c))
            return FALSE;
        char utf8[8] = {};
        g_unichar_to_utf8(c, utf8);
        app.insertText(utf8);
        return TRUE;
    }
    static gboolean keyRelease(GtkWidget*, GdkEventKey* event, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        auto& app = ui::Application::shared();
        if (app.sendKey(keyEvent(event)))
            return TRUE;
        auto* input = dynamic_cast<ui::TextInput*>(app.firstResponder().get());
        if (input && input->isSecureInput())
            return FALSE;
        return self->m_im && gtk_im_context_filter_keypress(self->m_im, event);
    }
    static void commit(GtkIMContext*, const gchar* text, gpointer)
    {
        auto& app = ui::Application::shared();
        if (auto* input = dynamic_cast<ui::TextInput*>(app.firstResponder().get()))
            input->setMarkedText({}); // the composition gives way to what it became
        app.insertText(text ? text : "");
    }
    static void preeditChanged(GtkIMContext* context, gpointer)
    {
        gchar* text = nullptr;
        gtk_im_context_get_preedit_string(context, &text, nullptr, nullptr);
        if (auto* input = dynamic_cast<ui::TextInput*>(ui::Application::shared().firstResponder().get()))
            input->setMarkedText(text ? text : "");
        g_free(text);
    }
    // Tells the input method where the caret is, for its candidate window.
    static void placeCandidates(GtkHost* self)
    {
        auto* input = dynamic_cast<ui::TextInput*>(ui::Application::shared().firstResponder().get());
        if (!input || !self->m_im)
            return;
        ui::Rect r = input->caretRectInWindow();
        GdkRectangle area { int(r.x()), int(r.y()), std::max(1, int(r.width())),
            std::max(1, int(r.height())) };
        gtk_im_context_set_cursor_location(self->m_im, &area);
    }
    static gboolean focusIn(GtkWidget*, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        if (self->m_im)
            gtk_im_context_focus_in(self->m_im);
        if (self->onFocusChange)
            self->onFocusChange(true);
        return FALSE;
    }
    static gboolean focusOut(GtkWidget*, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        if (self->m_im)
            gtk_im_context_focus_out(self->m_im);
        if (self->onFocusChange)
            self->onFocusChange(false);
        return FALSE;
    }
    static void destroyed(GtkWidget*, gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        if (self->onClose) // the window is gone whatever it does
            foundation::RunLoop::runGuarded(self->onClose, "window's close handler");
        if (self->m_im) {
            gtk_im_context_set_client_window(self->m_im, nullptr);
            g_object_unref(self->m_im);
            self->m_im = nullptr;
        }
        self->m_window = nullptr;
        self->m_area = nullptr;
        if (self->m_tick)
            g_source_remove(self->m_tick);
        self->m_tick = 0;
        if (self->m_afterFirstFrame)
            g_source_remove(self->m_afterFirstFrame);
        self->m_afterFirstFrame = 0;
        ui::Application::shared().setDisplayRequestHandler(nullptr);
        ui::URLOpener::setHandler(nullptr);
        ui::ImagePicker::setChooser(nullptr);
        foundation::RunLoop::quit();
    }
    // Animations and spinners have no change to report on every frame. They
    // move with the run loop's clock: on a clock that stood still since the
    // last paint (a manual one) the frame would be the same, and asking for it
    // again would keep the loop busy with paints for as long as it stands.
    // A paint that failed again asks for one more frame here, a tick later.
    static gboolean tick(gpointer data)
    {
        auto* self = static_cast<GtkHost*>(data);
        foundation::RunLoop::runGuarded(
            [&] {
                const bool moved = ui::Animator::shared().hasRunningAnimations()
                    && foundation::RunLoop::now() != self->m_paintedAt;
                if (self->m_area
                    && (moved || self->m_paintFailing || ui::Application::shared().needsDisplay()))
                    gtk_widget_queue_draw(self->m_area);
            },
            "frame tick");
        return G_SOURCE_CONTINUE;
    }
};

GtkHost::GtkHost() = default;

// The window's buffer is GTK's, made again for each frame: the next frame
// draws everything into a new one. Said once, and asked for at once only the
// first time, so a context that keeps failing neither floods the log nor
// spins: while it fails, the frame tick asks for a frame.
void GtkHost::paintFailed(int cairoStatus)
{
    if (m_screen)
        m_screen->invalidate();
    if (m_paintFailing)
        return;
    m_paintFailing = true;
    foundation::Log::warning(std::string("the window's paint failed: ")
        + cairo_status_to_string(static_cast<cairo_status_t>(cairoStatus)));
    if (m_area)
        gtk_widget_queue_draw(m_area);
}

// Idle time comes after input and frames, so the first look and the first
// taps go first.
void GtkHost::firstFramePainted()
{
    if (m_firstFramePainted)
        return;
    m_firstFramePainted = true;
    m_afterFirstFrame = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            auto* self = static_cast<GtkHost*>(data);
            self->m_afterFirstFrame = 0;
            if (self->afterFirstFrame)
                foundation::RunLoop::runGuarded(self->afterFirstFrame, "after the first frame");
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

GtkHost::~GtkHost() { close(); }

bool GtkHost::open(const std::string& title)
{
    if (m_window)
        return true;
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    ui::Rect screen = ui::Screen::main().bounds();
    m_firstFramePainted = false;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
    m_area = gtk_drawing_area_new();
    gtk_widget_set_size_request(m_area, static_cast<int>(screen.width()), static_cast<int>(screen.height()));
    gtk_widget_add_events(m_area,
        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK
            | GDK_SMOOTH_SCROLL_MASK);
    gtk_container_add(GTK_CONTAINER(m_window), m_area);
    g_signal_connect(m_area, "draw", G_CALLBACK(guarded<&Callbacks::draw>), this);
    g_signal_connect(m_area, "button-press-event", G_CALLBACK(guarded<&Callbacks::press>), this);
    g_signal_connect(m_area, "button-release-event", G_CALLBACK(guarded<&Callbacks::release>), this);
    g_signal_connect(m_area, "motion-notify-event", G_CALLBACK(guarded<&Callbacks::motion>), this);
    g_signal_connect(m_area, "scroll-event", G_CALLBACK(guarded<&Callbacks::scroll>), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(guarded<&Callbacks::destroyed>), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(guarded<&Callbacks::key>), this);
    g_signal_connect(m_window, "key-release-event", G_CALLBACK(guarded<&Callbacks::keyRelease>), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(guarded<&Callbacks::focusIn>), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(guarded<&Callbacks::focusOut>), this);
    m_im = gtk_im_multicontext_new();
    g_signal_connect(m_im, "commit", G_CALLBACK(guarded<&Callbacks::commit>), this);
    g_signal_connect(m_im, "preedit-changed", G_CALLBACK(guarded<&Callbacks::preeditChanged>), this);
    ui::Application::shared().setDisplayRequestHandler([this] {
        if (m_area)
            gtk_widget_queue_draw(m_area);
    });
    // Addresses the app opens ("tel:", "mailto:", web pages) go to the desktop's handler.
    ui::URLOpener::setHandler([](const std::string& url) {
        GError* error = nullptr;
        const bool opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
        if (error) {
            foundation::Log::warning(std::string("no application opens the address: ") + error->message);
            g_error_free(error);
        }
        return opened;
    });
    // Photos come from the desktop's files; this machine has no camera.
    ui::ImagePicker::setChooser(
        [this](ui::ImagePickerSource source, std::function<void(ui::ImagePicker::Choice)> done) {
            if (source == ui::ImagePickerSource::Camera || !m_window) {
                done(ui::ImagePicker::Choice::unavailable());
                return;
            }
            showImageChooser(GTK_WINDOW(m_window), std::move(done));
        });
    m_tick = g_timeout_add(16, Callbacks::tick, this);
    gtk_widget_show_all(m_window);
    gtk_im_context_set_client_window(m_im, gtk_widget_get_window(m_area));
    return true;
}

void GtkHost::close()
{
    if (m_window)
        gtk_widget_destroy(m_window); // "destroy" clears the rest
    pump();
}

void GtkHost::pump()
{
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
}

void GtkHost::run()
{
    if (m_window)
        foundation::RunLoop::run();
}

} // namespace host
