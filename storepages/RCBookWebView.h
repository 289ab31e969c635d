// RCBookWebView is the web view of every store and account web page: it
// sends the app's user agent (the engine's own, kept in the user default
// "UserAgent", followed by the app's name and build), reports the main
// frame's title to its book delegate, and refuses new windows.
#pragma once

#include "platform/web/WebView.h"

#include <memory>
#include <string>

class RCBookWebView;

class RCBookWebViewDelegate {
public:
    virtual ~RCBookWebViewDelegate() = default;
    virtual void bookWebViewDidReceiveMainFrameTitle(RCBookWebView& webView, const std::string& title) = 0;
};

class RCBookWebView : public web::WebView {
public:
    static constexpr const char* kUserAgentDefault = "UserAgent";
    static constexpr const char* kUserAgentFormat = " ioskavoreader webviewversion/";

    static std::shared_ptr<RCBookWebView> make(const ui::Rect& frame);
    explicit RCBookWebView(std::unique_ptr<web::WebEngine> engine);

    void setBookDelegate(std::weak_ptr<RCBookWebViewDelegate> delegate)
    {
        m_bookDelegate = std::move(delegate);
    }
    std::shared_ptr<RCBookWebViewDelegate> bookDelegate() const { return m_bookDelegate.lock(); }

    // Stores the engine's own user agent once, then sends it with the app's suffix.
    void switchUA();
    std::string mainFrameURL() const { return url(); }
    std::string mainFrameTitle() const { return title(); }
    // Ends the view's use: an empty page, loading stopped, no delegate, out of its superview.
    void cleanForDealloc();

    // What this view's failure page stands for and what the view has shown:
    // it describes this view's history, so a new view starts with none.
    struct FailurePage {
        std::string base; // the address the failure page stands in for
        std::string url; // its own address when it follows a page in the history
        bool pending = false; // it is loading as an HTML string at `base`
        bool shown = false; // it is the page shown
        bool hadPage = false; // a page other than it finished loading here
    };
    FailurePage& failurePage() { return m_failurePage; }
    // The addresses the navigation rules asked for once more in this view: a
    // request issued again while the user agent was missing, a reload after
    // an untrusted certificate. Each rule retries an address once per view,
    // so a new view retries once itself.
    struct Retried {
        std::string userAgentURL;
        std::string certificateURL;
    };
    Retried& retried() { return m_retried; }

protected:
    void titleDidChange(const std::string& title) override;

private:
    std::weak_ptr<RCBookWebViewDelegate> m_bookDelegate;
    FailurePage m_failurePage;
    Retried m_retried;
};
