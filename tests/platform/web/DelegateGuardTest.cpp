// A web view delegate that throws, on the fake engine and on the real one
// (under Xvfb): a navigation it cannot decide is refused, a load report it
// cannot take is logged and dropped, and the view goes on.
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/WebView.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

using web::WebView;

// Hears every step and throws from the steps it is told to.
struct ThrowingDelegate : web::WebViewDelegate {
    // Step names that should throw. Tests change the set between loads to let some steps through
    // again.
    std::set<std::string> throwsIn;
    std::vector<std::string> heard;
    // Records the name before throwing, so a step that threw still counts as heard and the
    // expected sequences list it.
    void step(const std::string& name)
    {
        heard.push_back(name);
        if (throwsIn.count(name))
            throw std::runtime_error("delegate failed in " + name);
    }
    bool webViewShouldStartLoad(WebView&, const web::NavigationAction&) override
    {
        // A throw here leaves without an answer, so the view has to settle the navigation itself.
        step("decide");
        return true;
    }
    void webViewDidStartLoad(WebView&) override { step("start"); }
    void webViewDidFinishLoad(WebView&) override { step("finish"); }
    void webViewDidFailLoad(WebView&, const web::WebError&) override { step("fail"); }
    void webViewTitleChanged(WebView&, const std::string&) override { step("title"); }
    void webViewProgressChanged(WebView&, double) override { step("progress"); }
};

// Collects the log lines of level Error, which is how the tests see that an exception was caught
// and reported.
class DelegateGuardTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        m_sink = foundation::Log::addSink([this](foundation::Log::Level level, const std::string& line) {
            if (level == foundation::Log::Level::Error)
                errors.push_back(line);
        });
    }
    // Members are destroyed in reverse order, so m_sink goes before the list its callback writes
    // to. Keep this one declared first.
    std::vector<std::string> errors;

private:
    foundation::Observation m_sink;
};

TEST_F(DelegateGuardTest, onTheFakeEngineAThrowingDecisionRefusesAndAThrowingReportIsLoggedAndDropped)
{
    const std::string page = "http://127.0.0.1:18999/page", broken = "http://127.0.0.1:18999/broken";
    // The steps of a page's link and then of the app's load of the same page.
    const std::vector<std::string> load { "start", "progress", "progress", "title", "finish" };
    // The second load of the same page brings no title step, as the title is the same as before.
    const std::vector<std::string> reload { "start", "progress", "progress", "finish" };
    auto steps = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<std::string> decide { "decide" };
    // Eleven steps: a decision and five reports for the link, then a decision and four reports for
    // the app's load. A report that throws must not shorten this sequence.
    const auto bothLoads = steps({ decide, load, decide, reload });
    struct Case {
        const char* throwsIn;
        const char* logged;
        // When the decision throws, the link's load never starts, so a second decision follows at
        // once. The app's load is then the first to show the page and includes the title step.
        std::vector<std::string> heard;
    } cases[] = {
        { "decide", "A web view's navigation decision threw", steps({ decide, decide, load }) },
        { "start", "A web view's load start threw", bothLoads },
        { "progress", "A web view's progress threw", bothLoads },
        { "title", "A web view's title change threw", bothLoads },
        { "finish", "A web view's load finish threw", bothLoads },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throwsIn);
        errors.clear();
        auto engine = std::make_unique<web::FakeWebEngine>();
        // Taken before the engine is moved into the view. The move passes on ownership but leaves
        // the object where it is, so the reference stays usable while the view lives.
        auto& fake = *engine;
        fake.setPageTitle(page, "页面");
        auto view = WebView::make({ 0, 0, 320, 480 }, std::move(engine));
        auto delegate = std::make_shared<ThrowingDelegate>();
        delegate->throwsIn = { c.throwsIn };
        view->setDelegate(delegate);
        // Starts as true so that a refusal has to come from the call itself.
        bool allowed = true;
        ASSERT_NO_THROW(allowed = fake.pageNavigates({ page, page, true, web::NavigationType::LinkClicked }));
        EXPECT_EQ(allowed, std::string(c.throwsIn) != "decide");
        // Lets the link's load run to its end before the app's load begins; otherwise the two
        // sequences could mix.
        ASSERT_NO_THROW(foundation::RunLoop::drain());
        // For the other cases this removes nothing, so their step throws again during the second
        // load.
        delegate->throwsIn.erase("decide"); // the app's own load goes ahead
        ASSERT_NO_THROW(view->loadURL(page));
        ASSERT_NO_THROW(foundation::RunLoop::drain());
        EXPECT_EQ(delegate->heard, c.heard);
        // The number of errors depends on the case: progress, for example, throws four times over
        // the two loads. So only the first line is compared.
        ASSERT_FALSE(errors.empty());
        EXPECT_TRUE(errors[0].starts_with(c.logged)) << errors[0];
        EXPECT_EQ(view->url(), page);
    }

    // A failure report that throws is dropped too; the next load is reported.
    errors.clear();
    auto engine = std::make_unique<web::FakeWebEngine>();
    auto& fake = *engine;
    // Makes loads of this one address fail, while the page's address still loads on the same
    // engine.
    fake.setFailure(broken, web::WebError::kCannotConnectToHost);
    auto view = WebView::make({ 0, 0, 320, 480 }, std::move(engine));
    auto delegate = std::make_shared<ThrowingDelegate>();
    delegate->throwsIn = { "fail" };
    view->setDelegate(delegate);
    ASSERT_NO_THROW(view->loadURL(broken));
    ASSERT_NO_THROW(foundation::RunLoop::drain());
    ASSERT_NO_THROW(view->loadURL(page));
    ASSERT_NO_THROW(foundation::RunLoop::drain());
    // The failed load ends with "fail" after a single progress step. The good one has no title
    // step because this engine was given no title for the page.
    EXPECT_EQ(delegate->heard,
        (std::vector<std::string> {
            "decide", "start", "progress", "fail", "decide", "start", "progress", "progress", "finish" }));
    // The delegate is still set to throw on "fail", but the second load does not fail, so one
    // error is all there is.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("A web view's load failure threw")) << errors[0];
}

// Inside the real engine's signals: the page's own navigation that the
// delegate throws on is refused (the page stays and runs on), and loads whose
// every report throws still load.
TEST_F(DelegateGuardTest, onTheRealEngineAThrowingDecisionRefusesAndThrowingReportsLeaveTheViewWorking)
{
    auto view = WebView::make({ 0, 0, 320, 480 });
    auto delegate = std::make_shared<ThrowingDelegate>();
    view->setDelegate(delegate);
    view->loadHTMLString(
        "<html><head><title>first</title></head><body>一</body></html>", "http://127.0.0.1:18999/first");
    // Waits for both conditions because the title can arrive while the page is still loading.
    ASSERT_TRUE(waitFor([&] { return view->title() == "first" && !view->isLoading(); }));

    // Set only once the first page is up, since that page's own load may need a decision too.
    delegate->throwsIn = { "decide" };
    // The timer changes the title 300 ms after the navigation was asked for. Seeing that title
    // shows that the old page is still there and its scripts still run.
    view->evaluateJavaScript("location.href = 'http://127.0.0.1:18999/elsewhere';"
                             "setTimeout(function () { document.title = 'still here'; }, 300);");
    ASSERT_TRUE(waitFor([&] { return view->title() == "still here"; })) << view->url();
    EXPECT_EQ(view->url(), "http://127.0.0.1:18999/first");
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors[0].starts_with("A web view's navigation decision threw")) << errors[0];

    // Replaces the whole set, so "decide" no longer throws and the second page is allowed to load
    // while its reports fail.
    delegate->throwsIn = { "start", "finish", "title", "progress" };
    // Emptied so that the errors checked below can come only from the second load and not from the
    // refused navigation.
    errors.clear();
    view->loadHTMLString(
        "<html><head><title>second</title></head><body>二</body></html>", "http://127.0.0.1:18999/second");
    ASSERT_TRUE(waitFor([&] { return view->title() == "second" && !view->isLoading(); })) << view->url();
    EXPECT_NE(std::find(delegate->heard.begin(), delegate->heard.end(), "finish"), delegate->heard.end());
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(view->url(), "http://127.0.0.1:18999/second");
}

} // namespace
