// Which web process a page runs in, on the real engine (under Xvfb).
#include "platform/foundation/RunLoop.h"
#include "platform/web/WebView.h"
#include "tests/support/TestHome.h"
#include "tests/support/WebProcesses.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace {

using web::WebView;

class WebProcessTest : public testsupport::TestHome { };

// A view asked to run apart starts a process of its own, and views made
// after it still join the home's shared one: once its process is killed,
// its page's script ends with an error while the shared views answer.
TEST_F(WebProcessTest, aViewOfItsOwnSharesItsProcessWithNoOtherView)
{
    const testsupport::StartedWebProcesses started;
    auto loads = [&](const std::shared_ptr<WebView>& view, const std::string& title) {
        view->loadHTMLString(
            "<html><head><title>" + title + "</title></head></html>", "http://127.0.0.1:18999/");
        return waitFor([&] { return view->title() == title && !view->isLoading(); });
    };

    auto store = WebView::make({ 0, 0, 320, 480 });
    ASSERT_TRUE(loads(store, "store"));
    const std::set<pid_t> shared = started();
    ASSERT_EQ(shared.size(), 1u);
    auto apart = WebView::make({ 0, 0, 320, 480 }, web::WebProcess::Own);
    ASSERT_TRUE(loads(apart, "login"));
    std::set<pid_t> own = started();
    for (pid_t process : shared)
        own.erase(process);
    ASSERT_EQ(own.size(), 1u);
    auto laterStore = WebView::make({ 0, 0, 320, 480 });
    ASSERT_TRUE(loads(laterStore, "later store"));
    EXPECT_EQ(started().size(), 2u);

    std::optional<std::string> apartError;
    apart->evaluateJavaScript("for (;;) {}", [&](auto, std::string error) { apartError = error; });
    const testsupport::ProcessExits killed({ *own.begin() });
    ::kill(*own.begin(), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return apartError.has_value(); }));
    EXPECT_FALSE(apartError->empty());
    std::map<std::string, std::string> answers;
    for (const auto& [name, view] : { std::pair { "store", store }, std::pair { "later store", laterStore } })
        view->evaluateJavaScript(
            "document.title", [&answers, key = std::string(name)](auto json, std::string error) {
                answers[key] = json ? *json : "error: " + error;
            });
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers,
        (std::map<std::string, std::string> {
            { "store", "\"store\"" }, { "later store", "\"later store\"" } }));
    // Its page hears of the end as the process closes its files, a moment
    // before the process has finished exiting.
    ASSERT_TRUE(waitFor([&] { return killed.allExited(); }, "the killed process's exit"));
    EXPECT_EQ(started(), shared);
}

} // namespace
