// ScrollIndicators are the two thin bars along a scroll view's right and
// bottom edges that show which part of the content is in view. They show
// while the content moves and fade out half a second after it stops; past an
// edge a bar shrinks instead of leaving its track. The scroll view owns them
// and keeps them above its content.
#pragma once

#include "platform/ui/Geometry.h"

#include <memory>

namespace ui {

class View;

class ScrollIndicators {
public:
    // What the bars are placed from: the scroll view's bounds (its origin is
    // the offset), content and insets, and which bars it shows.
    struct Layout {
        Rect bounds;
        Size contentSize;
        EdgeInsets contentInset;
        bool showsVertical = true;
        bool showsHorizontal = true;
    };

    ScrollIndicators();
    ~ScrollIndicators();
    ScrollIndicators(const ScrollIndicators&) = delete;
    ScrollIndicators& operator=(const ScrollIndicators&) = delete;

    // The bars are made once, with the scroll view's first layout.
    bool isInstalled() const { return m_vertical != nullptr; }
    void install(View& scrollView);
    // Whether `view` is one of the bars.
    bool contains(const View* view) const;
    void bringToFront(View& scrollView);

    void place(const Layout& layout);
    void show();
    // Fades the bars out after a delay, unless shown again meanwhile.
    void hideLater();

private:
    std::shared_ptr<View> m_vertical;
    std::shared_ptr<View> m_horizontal;
    // Counts every show and hide; a fade only runs if nothing came since.
    std::shared_ptr<int> m_generation;
};

} // namespace ui
