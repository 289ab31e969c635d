// FakeWebEngine stands in for the web engine in unit tests: loads end on the
// main queue as scripted (a title per address, a failure code per address),
// scripts are recorded and answered from a table, tests post page messages
// to the registered handlers themselves, and input is recorded as sent.
#pragma once

#include "platform/web/WebEngine.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace web {

class FakeWebEngine : public WebEngine {
public:
    // Every engine made by this factory is also listed in `made()`.
    static WebEngineFactory factory();
    static std::vector<FakeWebEngine*>& made();

    FakeWebEngine();
    ~FakeWebEngine() override;

    // Scripting the pages.
    void setPageTitle(const std::string& url, const std::string& title) { m_titles[url] = title; }
    // Loads of the address fail with the code; 0: they succeed again.
    void setFailure(const std::string& url, int code)
    {
        if (code)
            m_failures[url] = code;
        else
            m_failures.erase(url);
    }
    void setScriptAnswer(const std::string& script, const std::string& json) { m_answers[script] = json; }
    // A page message through the isolated world; `reply` sees the answer or nothing.
    bool postMessage(const std::string& name, const std::string& json, Reply reply);
    // A navigation the page starts itself (a link, a frame); answers the decision.
    bool pageNavigates(const NavigationAction& action);

    const std::vector<std::string>& loadedURLs() const { return m_loaded; }
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }
    const std::vector<std::pair<std::string, ScriptWorld>>& userScripts() const { return m_userScripts; }
    const std::vector<std::string>& loadedHTML() const { return m_html; }
    // The pages of the history, oldest first.
    const std::vector<std::string>& history() const { return m_history; }
    // The app pages loaded, by address.
    const std::map<std::string, std::string>& appPages() const { return m_appPages; }
    // Input as the page received it, one line each: "move 10,20", "press
    // 10,20", "release 10,20", "scroll 10,20 by 0,-5", "key 97 down", and
    // the app's "scroll to 0,0".
    const std::vector<std::string>& input() const { return m_input; }
    bool focused() const { return m_focused; }
    std::pair<int, int> size() const { return m_size; }

    void loadRequest(const WebRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    void loadAppPage(const std::string& html, const std::string& url) override;
    void loadURLInPlace(const std::string& url) override;
    void reload() override;
    void stopLoading() override;
    bool canGoBack() const override { return m_history.size() > 1; }
    void goBack() override;
    bool isLoading() const override { return m_loading; }
    void scrollContentTo(double x, double y) override;
    std::string url() const override { return m_url; }
    std::string title() const override { return m_title; }
    double estimatedProgress() const override { return m_progress; }
    void evaluateJavaScript(const std::string& script, ScriptResult done) override;
    std::string defaultUserAgent() const override { return "FakeEngine/1.0"; }
    void setCustomUserAgent(const std::string& userAgent) override { m_userAgent = userAgent; }
    const std::string& customUserAgent() const { return m_userAgent; }
    void addUserScript(const std::string& source, ScriptWorld world) override;
    void removeAllUserScripts() override { m_userScripts.clear(); }
    void setMessageHandler(const std::string& name, MessageHandler handler) override;
    void setSize(int width, int height) override { m_size = { width, height }; }
    Picture picture() const override { return {}; }
    void sendPointer(PointerAction action, double x, double y) override;
    void sendScroll(double x, double y, double dx, double dy) override;
    void sendKey(const ui::KeyEvent& key) override;
    void setFocused(bool focused) override { m_focused = focused; }

private:
    void navigate(const std::string& url, NavigationType type, bool pushHistory);
    void finish(unsigned generation);

    std::map<std::string, std::string> m_titles;
    std::map<std::string, int> m_failures;
    std::map<std::string, std::string> m_answers;
    std::map<std::string, MessageHandler> m_handlers;
    std::vector<std::string> m_loaded;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_html;
    std::map<std::string, std::string> m_appPages;
    std::vector<std::pair<std::string, ScriptWorld>> m_userScripts;
    std::vector<std::string> m_history;
    std::vector<std::string> m_input;
    bool m_focused = false;
    std::pair<int, int> m_size { 0, 0 };
    std::string m_url;
    std::string m_title;
    std::string m_userAgent;
    double m_progress = 0;
    bool m_loading = false;
    bool m_pushed = false; // the load under way added a page to the history
    std::optional<std::string> m_replaced; // the page it took the place of
    bool m_htmlLoad = false; // an HTML string fetches nothing, so it cannot fail
    unsigned m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace web
