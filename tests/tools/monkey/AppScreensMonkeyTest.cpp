/*
 * Runs a short random session on each registered screen, as one parameterized test. The registry
 * supplies the names, and each test finds its screen again by name, opens it on a stage and lets
 * the monkey loose. The seed is fixed, so a failure can be repeated.
 */
#include "platform/host/Monkey.h"
#include "tests/platform/ui/UiTest.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> screenNames()
{
    std::vector<std::string> names;
    for (const auto& screen : monkey::screens())
        names.push_back(screen.name);
    return names;
}

class AppScreensMonkeyTest : public testsupport::UiTest,
                             public ::testing::WithParamInterface<std::string> { };

// Every screen the monkey knows opens the way its entry says, is shown once
// open, and takes a short run with what it keeps still holding. The long
// runs are the monkey program's (tools/monkey/README.md).
TEST_P(AppScreensMonkeyTest, screenOpensAndTakesAShortRun)
{
    const auto* screen = monkey::findScreen(GetParam());
    ASSERT_TRUE(screen);
    ui::Screen::main().setScale(1);
    host::HeadlessHost host;
    monkey::Stage stage(host);
    auto failure = screen->open(stage);
    ASSERT_FALSE(failure) << *failure;
    EXPECT_TRUE(screen->isShown(stage));
    host::MonkeyOptions options;
    options.seed = 5;
    options.events = 150;
    std::string reopening;
    options.aim = [&] { return stage.aim(); };
    // The monkey may leave the screen, so it is reopened before its own check runs. Only a failed
    // reopening counts against the run, and its reason is kept for the message. A screen without a
    // holds function passes.
    options.check = [&](int) {
        if (!screen->isShown(stage))
            if (auto failure = screen->open(stage)) {
                reopening = *failure;
                return false;
            }
        return !screen->holds || screen->holds(stage);
    };
    auto report = host::runMonkey(host, options);
    EXPECT_TRUE(report.ok) << report.failure << (reopening.empty() ? "" : " (reopening: " + reopening + ")");
    EXPECT_EQ(report.events, 150);
}

// GoogleTest allows only letters, digits and underscores in these names, so "book-shelf" would
// become "book_shelf".
INSTANTIATE_TEST_SUITE_P(EveryScreen, AppScreensMonkeyTest, ::testing::ValuesIn(screenNames()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name = info.param;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

} // namespace
