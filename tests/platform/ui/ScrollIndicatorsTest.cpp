// The scroll view's bars, as a finger moves its content on the headless host:
// shown while it drags, faded once their delay after it lets go has passed,
// shorter when the content is pulled past an edge, and never shown along an
// axis whose content fits.
#include "platform/host/HeadlessHost.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

namespace {

class ScrollIndicatorsTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ScrollView> makeScrollView(Size content)
    {
        auto scroll = std::make_shared<ScrollView>(Rect { 0, 0, 375, 400 });
        scroll->setContentSize(content);
        scroll->setAlwaysBounceVertical(true);
        host.keyWindow()->addSubview(scroll);
        Application::shared().layoutIfNeeded();
        // Content added after the bars: they stay above it.
        scroll->addSubview(std::make_shared<View>(Rect { 0, 0, content.width, content.height }));
        return scroll;
    }
    // The bars are the scroll view's two top subviews, the vertical one last.
    static View& verticalBar(const ScrollView& scroll) { return *scroll.subviews().back(); }
    static View& horizontalBar(const ScrollView& scroll) { return *scroll.subviews().end()[-2]; }
    // How much of a bar shows: 1 fully, 0 not at all.
    static double shown(const View& bar) { return bar.isHidden() ? 0 : bar.presentationAlpha(); }

    host::HeadlessHost host;
};

TEST_F(ScrollIndicatorsTest, shownWhileDraggingFadedAfterTheirDelayShorterPastAnEdgeHiddenWhenTheContentFits)
{
    enum class Length { Full, Shorter };
    struct Case {
        const char* name;
        Size content;
        double startY; // the offset before the finger comes
        double dragBy; // the finger's travel, down positive
        bool lift; // lets go at the drag's end
        double after; // seconds after the drag (or the lift)
        bool shown;
        Length length;
    };
    const Case cases[] = {
        { "held mid-drag", { 375, 2000 }, 0, -100, false, 2, true, Length::Full },
        { "just let go", { 375, 2000 }, 0, -100, true, 0.45, true, Length::Full },
        { "let go, delay and fade over", { 375, 2000 }, 0, -100, true, 0.8, false, Length::Full },
        { "pulled past the top", { 375, 2000 }, 0, 120, false, 0, true, Length::Shorter },
        { "pulled past the bottom", { 375, 2000 }, 1600, -120, false, 0, true, Length::Shorter },
        { "content fits", { 375, 300 }, 0, -100, false, 0, false, Length::Full },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroll = makeScrollView(c.content);
        scroll->setContentOffset({ 0, c.startY });
        const View& bar = verticalBar(*scroll);
        const double restingLength = bar.frame().height();
        EXPECT_EQ(shown(bar), 0) << "shown before anything moved";

        // Slowly (50 points a second): a lift-off then does not fling.
        host.dragWithoutLift({ 187, 200 }, { 187, 200 + c.dragBy }, 16, std::abs(c.dragBy) / 50);
        const Rect b = scroll->bounds();
        const Rect atDrag = bar.frame();
        if (c.lift) {
            host.touchUp({ 187, 200 + c.dragBy });
            ASSERT_FALSE(scroll->isScrollingByItself());
        }
        host.advance(c.after);

        EXPECT_EQ(shown(bar), c.shown ? 1 : 0);
        // The content only scrolls up and down: the sideways bar never shows.
        EXPECT_EQ(shown(horizontalBar(*scroll)), 0);
        if (c.shown) {
            // Along the right edge, within the visible part.
            EXPECT_EQ(atDrag.maxX(), b.maxX() - 3);
            EXPECT_GE(atDrag.minY(), b.minY() + 3);
            EXPECT_LE(atDrag.maxY(), b.maxY() - 3);
        }
        if (c.length == Length::Full) {
            EXPECT_NEAR(atDrag.height(), restingLength, 1e-9);
        } else {
            EXPECT_LT(atDrag.height(), restingLength - 20);
            EXPECT_GE(atDrag.height(), 8);
        }
        if (!c.lift)
            host.touchUp({ 187, 200 + c.dragBy });
        scroll->removeFromSuperview();
        host.advance(2);
    }
}

} // namespace
