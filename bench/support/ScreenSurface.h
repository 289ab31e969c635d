// A surface with the main screen's pixels, and the whole screen drawn into it
// as a frame: what the drawing benchmarks time. `composeFrame` is a host's
// frame instead: the kept screen brought up to date, drawing only what
// changed (its own surface, so baselines drawn here do not disturb it).
#pragma once

#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenCompositor.h"

#include <cairo.h>

namespace benchsupport {

class ScreenSurface {
public:
    ScreenSurface()
        : m_scale(ui::Screen::main().scale())
    {
        ui::Size pixels = ui::Screen::main().pixelSize();
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(pixels.width), int(pixels.height));
    }
    ~ScreenSurface() { cairo_surface_destroy(m_surface); }
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    cairo_surface_t* surface() const { return m_surface; }
    double scale() const { return m_scale; }
    // A context in points on the surface; the caller destroys it.
    cairo_t* context() const
    {
        cairo_t* cr = cairo_create(m_surface);
        cairo_scale(cr, m_scale, m_scale);
        return cr;
    }
    void drawScreen() const
    {
        cairo_t* cr = context();
        ui::Renderer::drawScreen(cr);
        cairo_destroy(cr);
    }
    void composeFrame() { m_compositor.update(); }
    // The kept screen painted here, as a window's paint does.
    void showFrame() const
    {
        cairo_t* cr = cairo_create(m_surface);
        m_compositor.paint(cr);
        cairo_destroy(cr);
    }
    const ui::ScreenCompositor& compositor() const { return m_compositor; }

private:
    double m_scale;
    cairo_surface_t* m_surface;
    ui::ScreenCompositor m_compositor;
};

} // namespace benchsupport
