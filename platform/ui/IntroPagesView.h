// IntroPagesView shows a few full-screen intro pages side by side, paged by
// swiping, with a page control near the bottom. A page is a picture or a
// view of its own. It is shown in a view and hides by fading out.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <vector>

namespace ui {

struct IntroPage {
    std::shared_ptr<Image> background; // fills the page
    std::shared_ptr<View> customView; // placed over the page at its own frame
};

class IntroPagesView : public View {
public:
    static std::shared_ptr<IntroPagesView> make(const Rect& frame, std::vector<IntroPage> pages);
    IntroPagesView(const Rect& frame, std::vector<IntroPage> pages);

    // Distance of the page control's centre from the bottom edge, in points.
    void setPageControlY(double y);
    std::shared_ptr<PageControl> pageControl() const { return m_pageControl; }
    std::shared_ptr<ScrollView> scrollView() const { return m_scroll; }
    int currentPage() const { return m_pageControl->currentPage(); }
    void scrollToPage(int page, bool animated);

    // Adds itself to `view`, fading in over `duration` seconds (0: at once).
    void showInView(View& view, double duration);
    // Fades out over `duration` seconds, then leaves its superview.
    void hideWithFadeOutDuration(double duration);

    void layoutSubviews() override;

private:
    void build();
    std::vector<IntroPage> m_pages;
    std::shared_ptr<ScrollView> m_scroll;
    std::shared_ptr<PageControl> m_pageControl;
    double m_pageControlY = 40;
};

} // namespace ui
