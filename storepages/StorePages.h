// The store's web pages on the frame: the three tabs (store home, categories,
// rankings), the book detail page, the search results, the book page by
// numeric id and the activity page.
#pragma once

#include "platform/net/HttpRequest.h"
#include "storepages/RCBookWebViewBaseViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What the three tabs share: the tab title, the search button, and a fresh
// web view with the tab's start page on every reload.
class RCBookTabWebViewController : public RCBookWebViewBaseViewController {
public:
    PageKind pageKind() const override { return PageKind::Tab; }
    void viewDidLoad() override;
    // Drops the web view and every other left in the view, makes a new one on
    // the tab's request built afresh, and a new bridge.
    virtual void reloadWebView();
    // The same after a login: when the tab's page asked for that login, the
    // new web view loads the page it named instead of the tab's request.
    void reloadWebViewAfterLogin();
    void searchAction();

protected:
    virtual std::string tabTitle() const = 0;
    virtual net::HttpRequest tabRequest() const = 0;
    void loadTabRequest();
    void loadPageAfterLogin(const std::string& path) override;

private:
    void replaceWebView(const std::function<void()>& load);

    // The page a login of this tab asked for, until the tab reloads.
    std::string m_pageAfterLogin;
};

class RCBookStoreViewController : public RCBookTabWebViewController {
protected:
    std::string tabTitle() const override { return "书城"; }
    net::HttpRequest tabRequest() const override;
};

class RCBookCategoryViewController : public RCBookTabWebViewController {
protected:
    std::string tabTitle() const override { return "分类"; }
    net::HttpRequest tabRequest() const override;
};

class DUVOBookRankingVCtrl : public RCBookTabWebViewController {
protected:
    std::string tabTitle() const override { return "排行"; }
    net::HttpRequest tabRequest() const override;
};

class DUVOBookDetailVCtrl : public RCBookWebViewBaseViewController {
public:
    PageKind pageKind() const override { return PageKind::BookDetail; }
    const std::string& link() const { return m_link; }
    void setLink(std::string link) { m_link = std::move(link); }
    void viewDidLoad() override;
    void loadWebView(const std::string& address);
    void searchAction();

private:
    std::string m_link;
};

class DUVOSearchListVCtrl : public RCBookWebViewBaseViewController {
public:
    PageKind pageKind() const override { return PageKind::SearchList; }
    const std::string& urlString() const { return m_urlString; }
    // The address as the search page built it (its keyword already escaped once).
    void setUrlString(std::string url) { m_urlString = std::move(url); }
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    std::string m_urlString;
};

// The pages that show one address and load it again after a login; releasing
// them lets go of the web view, the bridge and the login observer.
class LoginReloadingWebPage : public RCBookWebViewBaseViewController {
public:
    void viewDidLoad() override;
    void reloadPage();
    void releaseComponent() override;

protected:
    void loadAddress(const std::string& address);

private:
    foundation::Observation m_loginObservation;
};

class DUVODetailFreeListVCtrl : public LoginReloadingWebPage {
public:
    PageKind pageKind() const override { return PageKind::DetailFreeList; }
    std::int32_t detailID() const { return m_detailID; }
    void setDetailID(std::int32_t id) { m_detailID = id; }
    void viewDidLoad() override;
    void loadRemotePage(const std::string& address) { loadAddress(address); }

private:
    std::int32_t m_detailID = 0;
};

class DUVOAdWebVCtrl : public LoginReloadingWebPage {
public:
    PageKind pageKind() const override { return PageKind::AdWeb; }
    void viewDidLoad() override;
    void loadWebView(const std::string& address) { loadAddress(address); }
    void toRechargeAction();
};
