// The long-lived Pango contexts of the app, one per typeface, all with the
// same font options (hint metrics off, no hinting) so that text measured
// anywhere is drawn with identical lines. Pango is not thread-safe: hold
// lock() around every use of a context or of a layout made from one.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <mutex>
#include <string>
#include <vector>

namespace text {

class TypefaceContexts {
public:
    static TypefaceContexts& shared();

    std::recursive_mutex& lock() { return m_lock; }
    // Made on first use and kept for the process; the first layout in a new
    // context is slow, later ones are not. Call with lock() held.
    PangoContext* contextFor(const std::string& family);
    const cairo_font_options_t* fontOptions() const { return m_fontOptions; }

private:
    TypefaceContexts();
    std::recursive_mutex m_lock;
    PangoFontMap* m_fontMap = nullptr;
    cairo_font_options_t* m_fontOptions = nullptr;
    struct Entry {
        std::string family;
        PangoContext* context;
    };
    std::vector<Entry> m_contexts;
};

} // namespace text
