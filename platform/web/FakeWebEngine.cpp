/*
 * Plays a web engine in memory: it records the pages, scripts and input it is given and looks up
 * failures, titles and script answers in its own tables. Loads go through navigate, which reports
 * the start at once and queues finish on the main queue to report the outcome. Apart from
 * loadHTMLString, the calls that load ask the client for leave first; with no client, they go
 * ahead. m_generation ties a queued finish to its load, so one left over from a stopped load does
 * nothing.
 */
#include "platform/web/FakeWebEngine.h"

#include "platform/foundation/Queue.h"

#include <algorithm>
#include <cmath>

namespace web {

WebEngineFactory FakeWebEngine::factory()
{
    return [] { return std::make_unique<FakeWebEngine>(); };
}

std::vector<FakeWebEngine*>& FakeWebEngine::made()
{
    // Never destroyed: views that outlive the program's statics (held by
    // singletons until exit) still take their engines off it.
    static auto* engines = new std::vector<FakeWebEngine*>;
    return *engines;
}

FakeWebEngine::FakeWebEngine() { made().push_back(this); }

FakeWebEngine::~FakeWebEngine()
{
    // The list holds plain pointers, so an engine has to take itself off before it goes.
    auto& all = made();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool FakeWebEngine::pageNavigates(const NavigationAction& action)
{
    bool allow = client() ? client()->engineDecideNavigation(action) : true;
    // A subframe navigation is only put to the client: its answer is returned, but the page shown,
    // the history and the record of loads stay as they are.
    if (allow && action.mainFrame)
        navigate(action.url, action.type, true);
    return allow;
}

void FakeWebEngine::loadRequest(const WebRequest& request)
{
    NavigationAction action { request.url, request.url, true, NavigationType::Other };
    if (client() && !client()->engineDecideNavigation(action))
        return;
    navigate(request.url, NavigationType::Other, true);
}

void FakeWebEngine::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_html.push_back(html);
    // It takes the place of the page shown, as the real engine's does.
    if (!m_history.empty())
        m_history.pop_back();
    navigate(baseURL.empty() ? "about:blank" : baseURL, NavigationType::Other, true);
    // Set after navigate, which clears it, and in time for finish, which runs later from the
    // queue. While it is set, finish does not look the URL up in m_failures.
    m_htmlLoad = true;
}

void FakeWebEngine::loadAppPage(const std::string& html, const std::string& url)
{
    NavigationAction action { url, url, true, NavigationType::Other };
    if (client() && !client()->engineDecideNavigation(action))
        return;
    m_appPages[url] = html;
    navigate(url, NavigationType::Other, true);
    m_htmlLoad = true;
}

void FakeWebEngine::loadURLInPlace(const std::string& url)
{
    NavigationAction action { url, url, true, NavigationType::Other };
    if (client() && !client()->engineDecideNavigation(action))
        return;
    std::optional<std::string> replaced;
    if (!m_history.empty()) {
        replaced = m_history.back();
        m_history.pop_back();
    }
    navigate(url, NavigationType::Other, true);
    // Also set after navigate, which resets it. With history a, b, loading c in place gives a, c
    // and remembers b; if c fails, finish takes c off and puts b back.
    m_replaced = replaced;
}

void FakeWebEngine::reload()
{
    if (m_url.empty())
        return;
    NavigationAction action { m_url, m_url, true, NavigationType::Reload };
    if (client() && !client()->engineDecideNavigation(action))
        return;
    // Adds no history entry, since the page is already the current one.
    navigate(m_url, NavigationType::Reload, false);
}

void FakeWebEngine::stopLoading()
{
    if (!m_loading)
        return;
    // Makes the finish already queued for this load out of date, so the client hears of the
    // cancellation and of no later outcome.
    ++m_generation;
    m_loading = false;
    if (client())
        client()->engineDidFailLoad({ WebError::kCancelled, "cancelled", m_url });
}

void FakeWebEngine::goBack()
{
    if (!canGoBack())
        return;
    // Needs two entries at least, which canGoBack has to ensure, as size() - 2 would wrap round
    // below that.
    std::string previous = m_history[m_history.size() - 2];
    NavigationAction action { previous, previous, true, NavigationType::BackForward };
    if (client() && !client()->engineDecideNavigation(action))
        return;
    // Popped only once the client has agreed, so a refusal leaves the history whole. From a, b, c
    // this leaves a, b, and navigate adds nothing because b is already on top.
    m_history.pop_back();
    navigate(previous, NavigationType::BackForward, false);
}

void FakeWebEngine::navigate(const std::string& url, NavigationType, bool pushHistory)
{
    // Comes before m_url changes, so the cancellation names the old page and reaches the client
    // before the new start.
    if (m_loading)
        stopLoading();
    m_loaded.push_back(url);
    if (pushHistory)
        m_history.push_back(url);
    m_pushed = pushHistory;
    m_replaced.reset();
    m_url = url;
    m_loading = true;
    m_htmlLoad = false;
    m_progress = 0.1;
    unsigned generation = ++m_generation;
    if (client()) {
        client()->engineDidStartLoad();
        client()->engineProgressChanged(m_progress);
    }
    // Lets the queued task notice that the engine has been destroyed; it must check this before it
    // touches this.
    std::weak_ptr<bool> alive = m_alive;
    foundation::Queue::main().async([this, alive, generation] {
        if (!alive.expired())
            finish(generation);
    });
}

void FakeWebEngine::finish(unsigned generation)
{
    // If a load has generation 5 and another replaces it, stopLoading makes it 6 and navigate 7.
    // Then finish(5) returns here and finish(7) goes on.
    if (generation != m_generation || !m_loading)
        return;
    m_loading = false;
    auto failure = m_htmlLoad ? m_failures.end() : m_failures.find(m_url);
    if (failure != m_failures.end()) {
        // A load that fails never stands in the history; a page it was to replace stays.
        if (m_pushed && !m_history.empty())
            m_history.pop_back();
        if (m_replaced)
            m_history.push_back(*m_replaced);
        if (client())
            client()->engineDidFailLoad({ failure->second, "failed", m_url });
        return;
    }
    m_progress = 1.0;
    auto title = m_titles.find(m_url);
    // A page with no entry has an empty title, so going from a titled page to such a page still
    // reports a change.
    std::string newTitle = title == m_titles.end() ? std::string() : title->second;
    if (client())
        client()->engineProgressChanged(m_progress);
    if (newTitle != m_title) {
        m_title = newTitle;
        if (client())
            client()->engineTitleChanged(m_title);
    }
    if (client())
        client()->engineDidFinishLoad();
}

void FakeWebEngine::evaluateJavaScript(const std::string& script, ScriptResult done)
{
    m_scripts.push_back(script);
    auto answer = m_answers.find(script);
    // Matches the script's exact text and is chosen now, not on delivery; an unknown script gets
    // JSON null.
    std::string json = answer == m_answers.end() ? "null" : answer->second;
    std::weak_ptr<bool> alive = m_alive;
    foundation::Queue::main().async([alive, json, done = std::move(done)] {
        // If the engine is gone by then, done is not called at all.
        if (!alive.expired() && done)
            done(json, {});
    });
}

void FakeWebEngine::addUserScript(const std::string& source, ScriptWorld world)
{
    m_userScripts.emplace_back(source, world);
}

void FakeWebEngine::setMessageHandler(const std::string& name, MessageHandler handler)
{
    // An empty handler takes the name off, so postMessage then answers false for it and leaves
    // reply uncalled.
    if (handler)
        m_handlers[name] = std::move(handler);
    else
        m_handlers.erase(name);
}

bool FakeWebEngine::postMessage(const std::string& name, const std::string& json, Reply reply)
{
    auto it = m_handlers.find(name);
    if (it == m_handlers.end())
        return false;
    // A copy, because the handler may replace or remove itself through setMessageHandler while it
    // runs.
    auto handler = it->second;
    handler(json, std::move(reply));
    return true;
}

namespace {

    std::string pointText(double x, double y)
    {
        // lround takes halves away from zero: 10.5 and -2.5 give "11,-3".
        return std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y));
    }

} // namespace

void FakeWebEngine::sendPointer(PointerAction action, double x, double y)
{
    const char* name = action == PointerAction::Move ? "move "
        : action == PointerAction::Press             ? "press "
                                                     : "release ";
    m_input.push_back(name + pointText(x, y));
}

void FakeWebEngine::sendScroll(double x, double y, double dx, double dy)
{
    // A scroll at 10, 20 by 0, -30 is recorded as "scroll 10,20 by 0,-30".
    m_input.push_back("scroll " + pointText(x, y) + " by " + pointText(dx, dy));
}

void FakeWebEngine::scrollContentTo(double x, double y) { m_input.push_back("scroll to " + pointText(x, y)); }

void FakeWebEngine::sendKey(const ui::KeyEvent& key)
{
    m_input.push_back("key " + std::to_string(key.keyval) + (key.pressed ? " down" : " up"));
}

} // namespace web
