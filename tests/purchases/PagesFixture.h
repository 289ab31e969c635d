// PagesFixture: the record and VIP pages on the real engine (under Xvfb)
// against the stand-in book service, a registered user, the headless host,
// and a calendar date the test sets through the run loop's clock.
#pragma once

#include "account/DUVOApplication.h"
#include "account/User.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/Commons.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/storepages/SignedInPagesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class PagesFixture : public SignedInPagesFixture {
protected:
    void TearDown() override
    {
        if (navigation)
            navigation->setViewControllers({}, false);
        SignedInPagesFixture::TearDown();
    }

    // Noon of that day, local time, as the app's calendar reads it.
    void setToday(const std::string& day)
    {
        auto target = foundation::DateFormatter::parse(day + " 12:00", "yyyy-MM-dd HH:mm");
        ASSERT_TRUE(target);
        m_clock->set(m_clock->now() + target->timeIntervalSince(foundation::Date::now()));
    }

    // A page pushed over a plain root page, as the side menu pushes it.
    template <class Page> std::shared_ptr<Page> push(std::shared_ptr<Page> page)
    {
        navigation = DUVOBaseNavCtrl::make(std::make_shared<DUVOBaseVCtrl>());
        window->setRootViewController(navigation);
        navigation->pushViewController(page, false);
        ui::Application::shared().layoutIfNeeded();
        return page;
    }
    void settle(double seconds = 0.5)
    {
        host.advance(seconds);
        foundation::RunLoop::drain();
        ui::Application::shared().layoutIfNeeded();
    }

    // The requests of "<c>.<a>", oldest first.
    std::vector<bookservice::RecordedRequest> requestsOf(const std::string& c, const std::string& a)
    {
        std::vector<bookservice::RecordedRequest> found;
        for (auto& request : service().requests())
            if (request.c == c && request.a == a)
                found.push_back(request);
        return found;
    }
    bool waitForRequests(const std::string& c, const std::string& a, std::size_t count)
    {
        return waitFor([&] { return requestsOf(c, a).size() >= count; });
    }

    // The text of the element with that id in the page, once the page shows
    // `expected` (any text when it is empty).
    std::string textOf(
        const std::shared_ptr<web::WebView>& view, const std::string& id, const std::string& expected)
    {
        std::string text;
        waitFor([&] {
            // One question at a time, each waited for; an answer that comes after the test is harmless.
            auto answer = std::make_shared<std::optional<std::string>>();
            view->evaluateJavaScript("(function(){var e=document.getElementById('" + id
                    + "');return e?e.textContent.trim():'';})()",
                [answer](std::optional<std::string> json, auto) { *answer = json.value_or("null"); });
            if (!testsupport::waitFor([answer] { return answer->has_value(); }))
                return false;
            auto value = foundation::Value::parse(**answer, nullptr, false);
            text = value.is_string() ? value.get<std::string>() : "";
            return expected.empty() ? !text.empty() : text == expected;
        });
        return text;
    }
    void shoot(const std::string& name, const std::shared_ptr<web::WebView>& webView = nullptr)
    {
        if (webView)
            EXPECT_TRUE(waitFor([&] { return webView->hasDrawnContent(); }, "the page's content drawn"));
        ui::Application::shared().layoutIfNeeded();
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / name));
        keepForReview(home() / name);
        if (const char* dir = std::getenv("READER_SHOTS_DIR")) {
            EXPECT_TRUE(shot->writePng(std::filesystem::path(dir) / name));
        }
    }
};
