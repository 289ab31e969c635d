/*
 * Drives a switch, a segmented control and a page control through a headless host and checks which
 * changes they report. The value-changed actions of all three write into one list, so a single
 * comparison covers both the events and their order. The length of that list then shows that
 * setting values from code reports nothing.
 */
#include "platform/host/Driving.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

using namespace ui;

class ControlsTest : public testsupport::UiTest {
protected:
    host::HeadlessHost host;
};

TEST_F(ControlsTest, switchSegmentsAndPageDotsChangeOnTapsAndSayTheyChanged)
{
    auto window = host.keyWindow();
    auto toggle = Switch::make({ 20, 40 });
    auto segments = SegmentedControl::make({ "仿真", "滑动", "无" }, { 20, 100, 300, 29 });
    auto pages = std::make_shared<PageControl>(Rect { 20, 160, 300, 37 });
    pages->setNumberOfPages(3);
    std::vector<std::string> changes;
    toggle->addAction(
        [&](Control&) { changes.push_back(toggle->isOn() ? "on" : "off"); }, ControlEventValueChanged);
    segments->addAction(
        [&](Control&) { changes.push_back("segment " + std::to_string(segments->selectedSegmentIndex())); },
        ControlEventValueChanged);
    pages->addAction([&](Control&) { changes.push_back("page " + std::to_string(pages->currentPage())); },
        ControlEventValueChanged);
    for (auto v : std::initializer_list<std::shared_ptr<View>> { toggle, segments, pages })
        window->addSubview(v);

    host.tap(*toggle);
    host.advance(0.1);
    // presentationFrame gives the knob's place at this moment of the animation.
    double knob = toggle->subviews().front()->presentationFrame().x();
    EXPECT_GT(knob, 2); // the knob is on its way across
    EXPECT_LT(knob, 22);
    host::settle(host);
    host.tap(*toggle);
    ASSERT_TRUE(host.tapText("滑动"));
    ASSERT_TRUE(host.tapText("滑动")); // the selected one again: no change
    // The page control spans x 20 to 320, so its middle is 170: x 300 steps forward and x 40 steps
    // back.
    host.tap({ 300, 178 }); // right half
    host.tap({ 300, 178 });
    host.tap({ 300, 178 }); // already the last page
    host.tap({ 40, 178 });
    EXPECT_EQ(changes, (std::vector<std::string> { "on", "off", "segment 1", "page 1", "page 2", "page 1" }));

    // Set by code: no event.
    toggle->setOn(true);
    // With three segments, index 7 clears the selection and is not clamped to the last one.
    segments->setSelectedSegmentIndex(7);
    EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    EXPECT_EQ(changes.size(), 6u);
}
