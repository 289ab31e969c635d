// DUVOSearchMineVCtrl is the search page. With an empty box it lists the hot
// words as coloured tags and the recent searches (history mode); while the box
// holds text it lists the book service's suggestions (suggestion mode).
// Submitting, or tapping a hot word, a recent search or a suggestion, opens
// the search-result page and records the word.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/store/Object.h"
#include "platform/ui/Color.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class NavigationController;
}

class DUVOSearchMineVCtrl : public RCBaseViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::TextFieldDelegate {
public:
    static constexpr const char* kCancelEvent = "topbar_search_cancel";
    static constexpr const char* kRefreshEvent = "search_reflash";
    static constexpr const char* kClearEvent = "search_clearhistory";
    static constexpr double kSearchBarHeight = 64;

    // Opens the search-result page for an address on a navigation controller.
    using ResultPageOpener = std::function<void(ui::NavigationController&, const std::string& urlString)>;
    static void setResultPageOpener(ResultPageOpener opener);

    static std::shared_ptr<DUVOSearchMineVCtrl> make();

    std::shared_ptr<ui::TextField> seachBar() const { return m_searchBar; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> cancelButton() const { return m_cancel; }
    bool isHistory() const { return m_isHistory; }
    const foundation::Value& suArray() const { return m_suArray; }
    const std::vector<store::ObjectPtr>& historyArray() const { return m_historyArray; }
    const std::vector<std::string>& hotWords() const { return m_hotWords; }
    const std::vector<ui::Color>& hotWordsColors() const { return m_hotWordsColors; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Search box.
    bool textFieldShouldReturn(ui::TextField& field) override;
    void searchBarTextDidChange(const std::string& text);
    void searchBarSearchButtonClicked();
    void resignResponder();

    // Actions.
    void popAction();
    void refreshHotWords();
    void deleteSearchHistory();
    void searchAssociation(const std::string& text);
    // Opens the result page for the word (trimmed by the address builder);
    // an empty word does nothing.
    static void pushToSearchResultViewControllerWithSearchWord(
        const std::string& word, ui::ViewController& fromViewController);
    // Opens the suggestion's page when the row has one with a "url".
    void loadWebView(int row);

    // Table.
    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForHeader(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;

private:
    void buildViews();
    void takeHotWords();
    std::shared_ptr<ui::View> headerView(bool hotWords);
    void openHotWord(const std::string& word);
    void reloadHistory();
    void reloadTable();

    std::shared_ptr<ui::View> m_bar;
    std::shared_ptr<ui::TextField> m_searchBar;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_cancel;
    bool m_isHistory = true;
    foundation::Value m_suArray = foundation::Value::array();
    std::vector<store::ObjectPtr> m_historyArray;
    std::vector<std::string> m_hotWords;
    std::vector<ui::Color> m_hotWordsColors;
};
