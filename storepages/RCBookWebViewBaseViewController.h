// RCBookWebViewBaseViewController frames every store web page: the web view
// over the whole view, the page bridge with the store's handler table, the
// progress bar under the navigation bar, the navigation and failure rules,
// the title taken from the page, and the back button. The shelf and reader
// actions of the pages live here too.
#pragma once

#include "platform/foundation/Observation.h"
#include "platform/ui/NavigationBar.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/WebPageFrame.h"

#include <memory>
#include <string>

class RCBookWebViewBaseViewController : public BaseBookViewController, public WebPageFrame {
public:
    static constexpr const char* kOffLineDownLoadSuccessNotification
        = "offLineDownLoadSuccessWhenPreReaderNotification";
    static constexpr const char* kHasFavoriteScript = "hasFavorite(1)";

    // What a page is, for the rules that differ: the tabs, the pushed pages, other roots.
    enum class PageKind { Root, Tab, SearchList, DetailFreeList, AdWeb, SignIn, LeftSideWeb, BookDetail };
    virtual PageKind pageKind() const { return PageKind::Root; }
    bool isPushedPage() const;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void dismiss() override;
    void registerHandler() override;
    // Lets go of the web view, bridge and observers (subclasses).
    virtual void releaseComponent() { }
    void reloadSetProgressEstimate();

    std::shared_ptr<ui::BarButtonItem> leftButtonItem() const { return m_leftButtonItem; }

    // Shelf and reader actions.
    void markIfOnShelf(const std::string& id);
    void downloadBookToShelf();
    void updateDownloadToShelfRecordToserverWithBookID(const std::string& bookId);
    void offLineDownLoadSuccessWhenPreReader();
    void showFolivoForWebChapter(const foundation::Value& data);
    void hudWasHidden();

    // RCBookWebViewDelegate
    void bookWebViewDidReceiveMainFrameTitle(RCBookWebView& webView, const std::string& title) override;

protected:
    ui::ViewController& page() override { return *this; }
    void pageDidFinishLoad() override;
    // The store's table; subclasses add theirs after calling this.
    void registerStoreHandlers();
    // After a login the page asked for: loads `path` as the new user.
    virtual void loadPageAfterLogin(const std::string& path);

private:
    void loadNoviceAward();
    void jumpWithData(const foundation::Value& data);
    void loginWithData(const foundation::Value& data);
    void gotoLoginOrGegisterWithURL(const std::string& path);
    void openBookDetail(const foundation::Value& data);
    void addToShelf(const foundation::Value& data, int bookType);

    std::shared_ptr<ui::BarButtonItem> m_leftButtonItem;
    foundation::Observation m_offlineObservation;
};
