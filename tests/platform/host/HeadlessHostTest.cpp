#include "platform/host/HeadlessHost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Monkey.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

using namespace ui;

class HeadlessHostTest : public testsupport::UiTest {
protected:
    host::HeadlessHost host;
};

TEST_F(HeadlessHostTest, tapsViewsFoundByTextTagAndClass)
{
    auto window = host.keyWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame(), (Rect { 0, 0, 375, 667 }));
    std::vector<std::string> tapped;
    auto one = Button::make({ 20, 100, 120, 44 });
    one->setTitle("目录", ControlStateNormal);
    one->addAction([&](Control&) { tapped.push_back("目录"); }, ControlEventTouchUpInside);
    auto two = Button::make({ 200, 100, 120, 44 });
    two->setTag(7);
    two->addAction([&](Control&) { tapped.push_back("tag"); }, ControlEventTouchUpInside);
    window->addSubview(one);
    window->addSubview(two);

    EXPECT_TRUE(host.tapText("目录"));
    EXPECT_TRUE(host.tapTag(7));
    EXPECT_FALSE(host.tapText("不存在"));
    // Ordinal 1 picks the button that was added first, as the third entry in tapped shows.
    ASSERT_TRUE(host.findByClass("Button", 1));
    EXPECT_TRUE(host.tap(*host.findByClass("Button", 1)));
    EXPECT_EQ(tapped, (std::vector<std::string> { "目录", "tag", "目录" }));

    two->setHidden(true);
    EXPECT_FALSE(host.tapTag(7)); // hidden views are not found
}

TEST_F(HeadlessHostTest, dumpShowsClassFrameTextAndState)
{
    auto window = host.keyWindow();
    auto label = std::make_shared<Label>(Rect { 10, 20, 100, 30 });
    label->setText("开灯");
    label->setAlpha(0.5);
    window->addSubview(label);
    auto button = Button::make({ 0, 0, 10, 10 });
    button->setEnabled(false);
    button->setTag(3);
    window->addSubview(button);
    // Each level of the tree is indented by two spaces, and only state that differs from the plain
    // case is printed. The button's own image view and label are listed too, hidden while it has
    // neither image nor title.
    EXPECT_EQ(host.dumpTree(),
        "Window (0, 0, 375, 667)\n"
        "  Label (10, 20, 100, 30) text=\"开灯\" alpha=0.5\n"
        "  Button (0, 0, 10, 10) disabled tag=3\n"
        "    ImageView (0, 0, 0, 0) hidden\n"
        "    Label (0, 0, 0, 0) hidden\n");
}

TEST_F(HeadlessHostTest, screenshotIsThePhoneScreenInPixels)
{
    auto window = host.keyWindow();
    window->setBackgroundColor(Color::rgb(38, 38, 38));
    auto path = home() / "screen.png";
    ASSERT_TRUE(host.saveScreenshot(path));
    auto image = Image::fromFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 750);
    EXPECT_EQ(image->pixelHeight(), 1334);
    // Pixel (700, 1300) is point (350, 650), close to the bottom right corner, so the colour has
    // to reach the far end of the screen.
    EXPECT_EQ(testsupport::rgbOf(image->pixel(700, 1300)), std::make_tuple(38, 38, 38));
}

TEST_F(HeadlessHostTest, dragMovesTheClockBetweenMoves)
{
    struct Tracker : View {
        std::vector<double> times;
        void touchesMoved(const Touches& t) override { times.push_back(t.front()->timestamp); }
    };
    auto tracker = std::make_shared<Tracker>();
    tracker->setFrame({ 0, 0, 375, 667 });
    host.keyWindow()->addSubview(tracker);
    double start = foundation::RunLoop::now();
    // Four moves share 0.4 seconds, so the last one has to carry a timestamp 0.4 after the start.
    host.drag({ 10, 10 }, { 110, 10 }, 4, 0.4);
    ASSERT_EQ(tracker->times.size(), 4u);
    EXPECT_NEAR(tracker->times.back() - start, 0.4, 1e-9);
}

TEST_F(HeadlessHostTest, typedTextReachesTheFirstResponderWhileItIsInTheWindow)
{
    struct Field : View {
        std::string text;
        bool canBecomeFirstResponder() const override { return true; }
        void insertText(const std::string& t) override { text += t; }
        void deleteBackward() override
        {
            // Removes one byte, which is a whole character only for ASCII text such as the "abc"
            // typed below.
            if (!text.empty())
                text.pop_back();
        }
    };
    auto field = std::make_shared<Field>();
    EXPECT_FALSE(field->becomeFirstResponder()); // not in a window yet
    host.keyWindow()->addSubview(field);
    EXPECT_FALSE(std::make_shared<View>()->becomeFirstResponder());
    ASSERT_TRUE(field->becomeFirstResponder());
    host.typeText("abc");
    host.pressBackspace();
    EXPECT_EQ(field->text, "ab");
    // Leaving the window also ends first responder status, so the "z" typed next has no receiver
    // and the text stays "ab".
    field->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    host.typeText("z");
    EXPECT_EQ(field->text, "ab");
}

TEST_F(HeadlessHostTest, overlayWindowIsDrawnAboveAndTakesTouchesFirst)
{
    auto main = host.keyWindow();
    main->setBackgroundColor(Color::white(1));
    int under = 0, over = 0;
    auto below = Button::make({ 0, 0, 375, 667 });
    below->addAction([&](Control&) { ++under; }, ControlEventTouchUpInside);
    main->addSubview(below);

    auto overlay = std::make_shared<Window>(Rect { 0, 0, 375, 100 });
    overlay->setWindowLevel(1);
    overlay->setBackgroundColor(Color::rgb(0, 0, 255));
    auto button = Button::make({ 0, 0, 375, 100 });
    button->addAction([&](Control&) { ++over; }, ControlEventTouchUpInside);
    overlay->addSubview(button);
    // makeVisible shows the overlay without making it the key window, which the next check
    // confirms.
    overlay->makeVisible();
    EXPECT_EQ(ui::Application::shared().keyWindow(), main);

    // The overlay covers only y 0 to 100: the tap at 50 belongs to its button, and the one at 300
    // falls through to the main window.
    host.tap({ 100, 50 });
    host.tap({ 100, 300 });
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 1);
    auto shot = host.screenshot();
    // Two pixels to the point: (200, 100) is point (100, 50) on the overlay, and (200, 600) is
    // point (100, 300) below it.
    EXPECT_EQ(testsupport::rgbOf(shot->pixel(200, 100)), std::make_tuple(0, 0, 255));
    EXPECT_EQ(testsupport::rgbOf(shot->pixel(200, 600)), std::make_tuple(255, 255, 255));
}

// A sheet that any tap beside it closes got almost none of a run's taps.
TEST_F(HeadlessHostTest, monkeyAimedAtAViewLandsMostTapsOnIt)
{
    auto window = host.keyWindow();
    auto button = Button::make({ 100, 500, 80, 40 });
    int hits = 0;
    button->addAction([&](Control&) { ++hits; }, ControlEventTouchUpInside);
    window->addSubview(button);
    struct Case {
        bool aimed;
        int atLeast, atMost;
    };
    // The button covers 80 x 40 = 3200 of 250125 square points. Taps spread evenly would hit it
    // about 8 times in 600, well under 30. The aimed case has an upper bound as well, so some taps
    // must still land elsewhere.
    for (auto c : { Case { false, 0, 30 }, Case { true, 350, 550 } }) {
        SCOPED_TRACE(c.aimed);
        // Both cases count into the same variable through the button's action.
        hits = 0;
        host::MonkeyOptions options;
        options.events = 600;
        options.drags = options.swipes = 0;
        // The button sits directly in the window, so its frame is already in window coordinates.
        if (c.aimed)
            options.aim = [&]() -> std::optional<Rect> { return button->frame(); };
        auto report = host::runMonkey(host, options);
        ASSERT_TRUE(report.ok);
        EXPECT_GE(hits, c.atLeast);
        EXPECT_LE(hits, c.atMost);
    }
}
