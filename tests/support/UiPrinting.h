// How a failed check prints the view layer's values where GoogleTest would
// dump their bytes: a text range as its location and length, a frame as its
// origin and size, a page by its class, its title when it has one and its
// address (two pages of one class told apart). Found by argument-dependent
// lookup; every test file includes it first (tests/CMakeLists.txt).
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <ostream>
#include <typeinfo>

namespace ui {

inline void PrintTo(const TextRange& range, std::ostream* out)
{
    *out << "{ location " << range.location << ", length " << range.length << " }";
}

inline void PrintTo(const Rect& frame, std::ostream* out)
{
    *out << "{ " << frame.x() << ", " << frame.y() << ", " << frame.width() << " x " << frame.height()
         << " }";
}

inline void PrintTo(const std::shared_ptr<ViewController>& page, std::ostream* out)
{
    if (!page) {
        *out << "no page";
        return;
    }
    const ViewController& shown = *page;
    const char* mangled = typeid(shown).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    *out << (status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    if (!page->title().empty())
        *out << " \"" << page->title() << "\"";
    *out << " at " << static_cast<const void*>(page.get());
}

} // namespace ui
