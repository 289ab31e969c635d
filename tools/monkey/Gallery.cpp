/*
 * Builds small demo screens from the view layer's parts and records what is done in them as short
 * strings. Each gallery's constructor makes its state first, then its pages, puts them in
 * navigation stacks, installs the result as the key window's root and lays it out. The gallery
 * owns the state and the pages hold it weakly, so a callback that comes after the gallery is gone
 * finds no state and its entry is dropped. Taps, edits and finished loads reach the pages through
 * delegates and closures, which write to the log that callers read through log(). Closures stored
 * in views or timers hold their page weakly too, since a strong reference would form a cycle.
 */
#include "tools/monkey/Gallery.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SheetPresenter.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "shellui/RCKeyboardToolbar.h"
#include "shellui/RefreshHeaderAndFooterView.h"
#include "shellui/TabBarBadge.h"

#include <cairo.h>
#include <cmath>
#include <set>

namespace monkey {

struct Gallery::State {
    // Entries are appended in the order things happen and are not cleared, so a caller interested
    // in one step has to remember the size before it.
    std::vector<std::string> log;
};

struct SpareViewsGallery::State {
    std::vector<std::string> log;
    // A copy of the refresh page's row count, written by its setRows.
    int rows = 0;
};

namespace {

    const ui::Color kBarColour = ui::Color::rgb(58, 58, 58);
    const ui::Color kAccent = ui::Color::rgb(237, 148, 75);

    // rowTitle picks from these with row % 8, so the number of names and that 8 must change
    // together.
    const char* const kNames[]
        = { "夜航船", "青石巷", "北山记", "雨中城", "长风渡", "白露为霜", "星河远", "旧时光" };

    std::shared_ptr<ui::Button> textButton(const std::string& title, const ui::Rect& frame)
    {
        auto button = ui::Button::make(frame);
        button->setTitle(title, ui::ControlStateNormal);
        button->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
        button->titleLabel()->setFont(ui::Font::systemFont(16));
        button->setBackgroundColor(kAccent);
        button->setCornerRadius(6);
        return button;
    }

    // The sheet: a panel with a page control and a closing button.
    class SheetPage : public ui::ViewController {
    public:
        void viewDidLoad() override
        {
            auto root = view();
            // The panel is as wide as the screen and 220 high; the closing button ends at 150 + 44
            // = 194, which leaves 26 below it.
            root->setFrame({ 0, 0, ui::Screen::main().bounds().width(), 220 });
            root->setBackgroundColor(ui::Color::rgb(38, 38, 38));
            auto label = std::make_shared<ui::Label>(ui::Rect { 20, 20, 335, 24 });
            label->setText("阅读设置");
            label->setTextColor(ui::Color::white(0.92));
            label->setFont(ui::Font::boldSystemFont(17));
            root->addSubview(label);
            auto pages = std::make_shared<ui::PageControl>(ui::Rect { 0, 60, 375, 37 });
            pages->setNumberOfPages(4);
            root->addSubview(pages);
            // Taken here and not in a constructor: weak_from_this yields an empty pointer until a
            // shared_ptr owns the page.
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            auto close = textButton("完成", { 20, 150, 335, 44 });
            close->addAction(
                [weak](ui::Control&) {
                    if (auto self = weak.lock())
                        ui::SheetPresenter::dismiss(*self, true);
                },
                ui::ControlEventTouchUpInside);
            root->addSubview(close);
        }
    };

    // A pushed page: controls and the buttons that open alerts and sheets.
    class DetailPage : public ui::ViewController {
    public:
        DetailPage(int row, std::weak_ptr<Gallery::State> state)
            : m_row(row)
            , m_state(std::move(state))
        {
            // The title is the row text up to its first space: row 3 reads "第4章 雨中城", so the bar
            // shows "第4章". The cut is at a byte offset, which cannot split a character, because a
            // space byte does not occur inside a longer UTF-8 sequence.
            setTitle(Gallery::rowTitle(row).substr(0, Gallery::rowTitle(row).find(' ')));
            setHidesBottomBarWhenPushed(true);
        }
        void viewDidLoad() override
        {
            auto root = view();
            root->setBackgroundColor(ui::Color::rgb(242, 242, 242));
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            // Copied to a local so that the log closure captures the weak state and not this; the
            // alert and sheet handlers below carry copies of that closure and may outlive the
            // page.
            auto state = m_state;
            auto log = [state](std::string entry) {
                if (auto s = state.lock())
                    s->log.push_back(std::move(entry));
            };
            auto title = std::make_shared<ui::Label>(ui::Rect { 20, 24, 335, 24 });
            title->setText(Gallery::rowTitle(m_row));
            title->setFont(ui::Font::boldSystemFont(17));
            root->addSubview(title);

            auto caption = std::make_shared<ui::Label>(ui::Rect { 20, 70, 200, 31 });
            caption->setText("自动购买下一章");
            caption->setFont(ui::Font::systemFont(16));
            root->addSubview(caption);
            auto toggle = ui::Switch::make({ 304, 70 });
            toggle->addAction(
                [log](ui::Control& c) {
                    // The cast relies on this closure being added to the switch and to no other
                    // control.
                    log(std::string("switch ") + (static_cast<ui::Switch&>(c).isOn() ? "on" : "off"));
                },
                ui::ControlEventValueChanged);
            root->addSubview(toggle);

            auto segments = ui::SegmentedControl::make({ "仿真", "滑动", "无" }, { 20, 124, 335, 29 });
            // Set before the action is added, so the initial choice cannot leave an entry in the
            // log.
            segments->setSelectedSegmentIndex(0);
            segments->setTintColor(kAccent);
            segments->addAction(
                [log](ui::Control& c) {
                    log("segment "
                        + std::to_string(static_cast<ui::SegmentedControl&>(c).selectedSegmentIndex()));
                },
                ui::ControlEventValueChanged);
            root->addSubview(segments);

            auto alert = textButton("删除本书", { 20, 180, 335, 44 });
            alert->addAction(
                [weak, log](ui::Control&) {
                    // The page is needed as the presenter, so the tap does nothing once it is
                    // gone.
                    auto self = weak.lock();
                    if (!self)
                        return;
                    auto a = ui::AlertController::make("", "删除所选1本作品");
                    // Both answers do no more than write to the log; no row is removed from the
                    // list. They capture log and not the page.
                    a->addAction({ "取消", ui::AlertActionStyle::Cancel, [log] { log("alert 取消"); } });
                    a->addAction({ "删除", ui::AlertActionStyle::Default, [log] { log("alert 删除"); } });
                    self->presentViewController(a, true);
                },
                ui::ControlEventTouchUpInside);
            root->addSubview(alert);

            auto sheet = textButton("分享", { 20, 240, 335, 44 });
            sheet->addAction(
                [weak, log](ui::Control&) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    // Differs from the alert above in its style; the three choices again just log
                    // their titles after "sheet ".
                    auto a = ui::AlertController::make("", "", ui::AlertControllerStyle::ActionSheet);
                    a->addAction({ "拍照", ui::AlertActionStyle::Default, [log] { log("sheet 拍照"); } });
                    a->addAction(
                        { "从相册获取", ui::AlertActionStyle::Default, [log] { log("sheet 从相册获取"); } });
                    a->addAction({ "取消", ui::AlertActionStyle::Cancel, [log] { log("sheet 取消"); } });
                    self->presentViewController(a, true);
                },
                ui::ControlEventTouchUpInside);
            root->addSubview(sheet);

            auto panel = textButton("设置", { 20, 300, 335, 44 });
            // Opening the panel writes no log entry, unlike the other controls here. A new
            // SheetPage is made for each tap.
            panel->addAction(
                [weak](ui::Control&) {
                    if (auto self = weak.lock())
                        ui::SheetPresenter::present(*self, std::make_shared<SheetPage>(), true);
                },
                ui::ControlEventTouchUpInside);
            root->addSubview(panel);
        }

    private:
        // Counted from 0; rowTitle adds the 1 that the screen shows.
        int m_row;
        std::weak_ptr<Gallery::State> m_state;
    };

    // The long list: rows push detail pages; rows may be swiped away.
    class ListPage : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    public:
        ListPage(int rows, std::weak_ptr<Gallery::State> state)
            : m_state(std::move(state))
        {
            // m_rows maps a position in the table to a row's lasting number. They start equal and
            // drift apart as rows are deleted: with position 2 removed from 0, 1, 2, 3, that
            // position holds 3, so it still reads "第4章" and logs "select 3". A count of zero or
            // less gives an empty list.
            for (int i = 0; i < rows; ++i)
                m_rows.push_back(i);
            setTitle("书架");
        }
        void loadView() override
        {
            // The table is the page's whole view, which the casts in this class and in
            // Gallery::table() depend on.
            auto table = std::make_shared<ui::TableView>(ui::Screen::main().bounds());
            // The identifier must be the one cellForRow dequeues with.
            table->registerCell("row", [](const std::string& id) {
                return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, id);
            });
            setView(table);
        }
        void viewDidLoad() override
        {
            auto table = std::static_pointer_cast<ui::TableView>(view());
            // shared_from_this gives the base type, so it is cast back to reach the data source
            // and delegate interfaces. It needs an owning shared_ptr, which is why this is done
            // here and not in the constructor.
            auto self = std::dynamic_pointer_cast<ListPage>(shared_from_this());
            table->setRowHeight(60);
            table->setDataSource(self);
            table->setDelegate(self);
            // The bar button belongs to this page's navigation item, so its closure must not own
            // the page.
            std::weak_ptr<ListPage> weak = self;
            navigationItem().setRightBarButtonItem(
                ui::BarButtonItem::withTitle("编辑", [weak](ui::BarButtonItem& item) {
                    auto page = weak.lock();
                    if (!page)
                        return;
                    auto t = std::static_pointer_cast<ui::TableView>(page->view());
                    t->setAllowsMultipleSelectionDuringEditing(true);
                    // The title is set from isEditing read again after the flip: entering the
                    // editing mode shows "完成", leaving it shows "编辑".
                    t->setEditing(!t->isEditing(), true);
                    item.setTitle(t->isEditing() ? "完成" : "编辑");
                }));
            navigationItem().rightBarButtonItem()->setTintColor(ui::Color::white(0.92));
        }
        int numberOfRows(ui::TableView&, int) override { return static_cast<int>(m_rows.size()); }
        std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override
        {
            auto cell = table.dequeueReusableCell("row");
            // path.row is a position; the texts come from the lasting number behind it, so a row
            // keeps its texts when others above it are deleted.
            int row = m_rows[path.row];
            cell->textLabel()->setText(Gallery::rowTitle(row));
            // Both figures are derived from the row number: row 75 gives chapter 87 and 75 % 60 +
            // 1 = 16 minutes. The minutes stay between 1 and 60.
            cell->detailTextLabel()->setText(
                "更新至第" + std::to_string(row + 12) + "章 · " + std::to_string(row % 60 + 1) + "分钟前");
            cell->detailTextLabel()->setTextColor(ui::Color::rgb(142, 142, 147));
            cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
            return cell;
        }
        bool canEditRow(ui::TableView&, ui::IndexPath) override { return true; }
        void commitEditingStyle(
            ui::TableView& table, ui::TableViewCellEditingStyle, ui::IndexPath path) override
        {
            // Logged before the erase, after which this position would name the following row or
            // lie past the end.
            if (auto s = m_state.lock())
                s->log.push_back("delete " + std::to_string(m_rows[path.row]));
            // The data shrinks before the table is told, so that when the table asks for the
            // number of rows it gets the count without the deleted one. The editing style is
            // ignored: a commit is taken as a deletion.
            m_rows.erase(m_rows.begin() + path.row);
            table.deleteRows({ path }, ui::TableViewRowAnimation::Automatic);
        }
        void didSelectRow(ui::TableView& table, ui::IndexPath path) override
        {
            // Logged before the editing test, so marking a row in editing mode gives the same
            // entry as opening it.
            if (auto s = m_state.lock())
                s->log.push_back("select " + std::to_string(m_rows[path.row]));
            // While editing, a tap marks the row; returning here keeps the mark and pushes
            // nothing.
            if (table.isEditing())
                return;
            table.deselectRow(path, true);
            // The detail page is given the lasting number, not the position, so its title matches
            // the row that was tapped. A page outside a navigation stack pushes nothing.
            if (auto nav = navigationController())
                nav->pushViewController(std::make_shared<DetailPage>(m_rows[path.row], m_state), true);
        }

    private:
        std::vector<int> m_rows;
        std::weak_ptr<Gallery::State> m_state;
    };

    // The second tab: a grouped table of settings.
    class SettingsPage : public ui::ViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate {
    public:
        SettingsPage() { setTitle("我的"); }
        void loadView() override
        {
            setView(
                std::make_shared<ui::TableView>(ui::Screen::main().bounds(), ui::TableViewStyle::Grouped));
        }
        void viewDidLoad() override
        {
            auto table = std::static_pointer_cast<ui::TableView>(view());
            auto self = std::dynamic_pointer_cast<SettingsPage>(shared_from_this());
            table->setDataSource(self);
            table->setDelegate(self);
        }
        int numberOfSections(ui::TableView&) override { return 2; }
        // These counts must match the filled entries of the tables in cellForRow.
        int numberOfRows(ui::TableView&, int section) override { return section == 0 ? 3 : 2; }
        std::string titleForHeader(ui::TableView&, int section) override
        {
            return section == 0 ? "账户" : "阅读";
        }
        std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override
        {
            // The second section has two texts in an array of three, so its last entry is a null
            // pointer. numberOfRows returns 2 there, which keeps that entry from being read; a new
            // row needs a text, a detail and a higher count.
            static const char* texts[2][3]
                = { { "我的账户", "充值记录", "消息" }, { "夜间模式", "清除缓存" } };
            static const char* details[2][3] = { { "书友1024", "", "3条" }, { "", "12.5 MB" } };
            // Cells are made afresh instead of dequeued, so a switch set on one row cannot turn up
            // on another through reuse.
            auto cell = ui::TableViewCell::make(ui::TableViewCellStyle::Value1);
            cell->textLabel()->setText(texts[path.section][path.row]);
            cell->detailTextLabel()->setText(details[path.section][path.row]);
            // The night-mode row carries a switch in place of the arrow. No action is added to it,
            // so flipping it logs nothing.
            if (path.section == 1 && path.row == 0)
                cell->setAccessoryView(ui::Switch::make());
            else
                cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
            return cell;
        }
    };

    // The list with the pull-to-refresh views: loads end on the clock.
    class RefreshPage : public ui::ViewController,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate,
                        public RefreshHeaderAndFooterDelegate {
    public:
        // Both the length after a reload and the step of a load of more: the list goes 20, 40, 60,
        // 80.
        static constexpr int kPageRows = 20;
        // With three loads of more the list ends at 20 + 3 * 20 = 80 rows.
        static constexpr int kPagesOfMore = 3;
        explicit RefreshPage(std::weak_ptr<SpareViewsGallery::State> state)
            : m_state(std::move(state))
        {
            setTitle("下拉刷新");
        }
        void loadView() override
        {
            auto table = std::make_shared<ui::TableView>(ui::Screen::main().bounds());
            table->registerCell("row", [](const std::string& id) {
                return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, id);
            });
            setView(table);
        }
        void viewDidLoad() override
        {
            auto table = std::static_pointer_cast<ui::TableView>(view());
            auto self = std::dynamic_pointer_cast<RefreshPage>(shared_from_this());
            table->setRowHeight(60);
            table->setDataSource(self);
            table->setDelegate(self);
            // Goes through setRows so that the gallery's rows() is right before the first load.
            setRows(kPageRows);
            m_refresh = RefreshHeaderAndFooterView::make(
                { 0, 0, table->bounds().width(), table->bounds().height() });
            m_refresh->setDelegate(self);
            table->addSubview(m_refresh);
        }
        int numberOfRows(ui::TableView&, int) override { return m_rows; }
        std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override
        {
            auto cell = table.dequeueReusableCell("row");
            cell->textLabel()->setText(Gallery::rowTitle(path.row));
            // m_loads counts finished reloads, so the first rows read "第1次刷新" and those after one
            // reload "第2次刷新". Loads of more leave the number as it is.
            cell->detailTextLabel()->setText("第" + std::to_string(m_loads + 1) + "次刷新");
            cell->detailTextLabel()->setTextColor(ui::Color::rgb(142, 142, 147));
            return cell;
        }
        void scrollViewDidScroll(ui::ScrollView& scrollView) override
        {
            // The table gets its delegate before m_refresh is made, so a scroll event in between
            // would find it null.
            if (m_refresh)
                m_refresh->RefreshScrollViewDidScroll(scrollView);
        }
        void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) override
        {
            if (m_refresh)
                m_refresh->RefreshScrollViewDidEndDragging(scrollView);
        }
        std::optional<bool> RefreshHeaderAndFooterDataSourceIsLoading(RefreshHeaderAndFooterView&) override
        {
            // The pending timer doubles as the loading flag: it is set when a load is triggered
            // and cleared first thing in finishLoading.
            return m_loading != nullptr;
        }
        void RefreshHeaderAndFooterDidTriggerRefresh(RefreshHeaderAndFooterView& view) override
        {
            // Tells which end was pulled: the footer asks for more rows, otherwise it is a reload.
            // It is read now and carried by value to the timer, so the end of the load does not
            // depend on the view's later state.
            const bool more = view.isRefreshFooterLoading();
            // The number is that of the load now starting: with one load of more finished since
            // the last reload, the entry is "more 2".
            log(more ? "more " + std::to_string(m_pagesOfMore + 1) : std::string("reload"));
            // If the page goes away within the second, the timer fires without effect.
            auto weak
                = std::weak_ptr<RefreshPage>(std::dynamic_pointer_cast<RefreshPage>(shared_from_this()));
            m_loading = foundation::Timer::scheduled(1, false, [weak, more](foundation::Timer&) {
                if (auto page = weak.lock())
                    page->finishLoading(more);
            });
        }
        std::optional<foundation::Date> RefreshHeaderAndFooterDataSourceLastUpdated(
            RefreshHeaderAndFooterView&) override
        {
            // Empty until a first load has finished; loads of more renew it as well as reloads.
            return m_updated;
        }

    private:
        void finishLoading(bool more)
        {
            // Cleared before the refresh view is told below, so that if it asks whether a load is
            // running it hears no.
            m_loading.reset();
            auto table = std::static_pointer_cast<ui::TableView>(view());
            m_updated = foundation::Date::now();
            // Loads of more add to the list; a reload goes back to 20 rows, restarts the count of
            // extra pages and lifts the end mark, so the footer can load again. After the third
            // load of more the count is 3 with 80 rows; a reload then leaves 0 and 20.
            if (more) {
                ++m_pagesOfMore;
                setRows(m_rows + kPageRows);
            } else {
                ++m_loads;
                m_pagesOfMore = 0;
                setRows(kPageRows);
                m_refresh->setReachedTheEnd(false);
            }
            // The new rows are laid out at once, so the table handed to the refresh view below
            // already has its new content height.
            table->reloadData();
            table->layoutIfNeeded();
            m_refresh->RefreshScrollViewDataSourceDidFinishedLoading(*table);
            // Tested after the load has been closed, so the log reads "more 3" and then "end". A
            // reload cannot get here, since more is false.
            if (more && m_pagesOfMore >= kPagesOfMore) {
                m_refresh->setReachedTheEnd(true);
                log("end");
            }
        }
        // Changes to m_rows go through here, because the gallery reads its own copy in the state
        // and the two must agree.
        void setRows(int rows)
        {
            m_rows = rows;
            if (auto s = m_state.lock())
                s->rows = rows;
        }
        void log(std::string entry)
        {
            if (auto s = m_state.lock())
                s->log.push_back(std::move(entry));
        }

        std::weak_ptr<SpareViewsGallery::State> m_state;
        std::shared_ptr<RefreshHeaderAndFooterView> m_refresh;
        std::shared_ptr<foundation::Timer> m_loading;
        std::optional<foundation::Date> m_updated;
        int m_rows = 0;
        int m_loads = 0;
        int m_pagesOfMore = 0;
    };

    // An address field with the keyboard bar, over a bar of five tabs whose
    // taps show and hide each tab's red dot.
    class AddressBarPage : public ui::ViewController {
    public:
        explicit AddressBarPage(std::weak_ptr<SpareViewsGallery::State> state)
            : m_state(std::move(state))
        {
            setTitle("网址输入");
        }
        void viewDidLoad() override
        {
            auto root = view();
            root->setBackgroundColor(ui::Color::rgb(242, 242, 242));
            auto caption = std::make_shared<ui::Label>(ui::Rect { 20, 24, 335, 20 });
            caption->setText("书城地址");
            caption->setFont(ui::Font::systemFont(14));
            caption->setTextColor(ui::Color::rgb(120, 120, 120));
            root->addSubview(caption);
            m_field = ui::TextField::make({ 20, 50, 335, 40 });
            m_field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
            m_field->setBackgroundColor(ui::Color::white(1));
            m_field->setPlaceholder("输入网址");
            m_field->setKeyboardType(ui::KeyboardType::URL);
            m_field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
            root->addSubview(m_field);
            RCKeyboardToolbar::addToTextField(m_field);
            auto done = textButton("完成", { 20, 110, 335, 44 });
            // The button needs just the field, so it holds that weakly and not the page.
            auto field = std::weak_ptr<ui::TextField>(m_field);
            done->addAction(
                [field](ui::Control&) {
                    // Giving up first responder is what puts the keyboard away; the typed text is
                    // kept.
                    if (auto f = field.lock())
                        f->resignFirstResponder();
                },
                ui::ControlEventTouchUpInside);
            root->addSubview(done);

            m_tabBar = std::make_shared<ui::TabBar>();
            std::vector<std::shared_ptr<ui::TabBarItem>> items;
            for (const char* title : { "书架", "书城", "分类", "排行", "我的" }) {
                auto item = std::make_shared<ui::TabBarItem>();
                item->setTitle(title);
                // The size is read before the item is added, so the glyphs alternate from the
                // left: book, person, book, person, book.
                item->setImage(Gallery::tabIcon(items.size() % 2, false));
                items.push_back(item);
            }
            m_tabBar->setItems(items);
            m_tabBar->setTintColor(kAccent);
            // The page owns the tab bar and the bar owns this closure, so a strong pointer would
            // keep both alive.
            auto weak = std::weak_ptr<AddressBarPage>(
                std::dynamic_pointer_cast<AddressBarPage>(shared_from_this()));
            m_tabBar->onSelect = [weak](std::size_t index) {
                if (auto page = weak.lock())
                    page->toggleDot(static_cast<int>(index));
            };
            root->addSubview(m_tabBar);
            // The starting dots go through the same path as taps, so a fresh page's log already
            // holds "dot 1 on" and "dot 4 on". The bar has no frame yet; the layout below puts the
            // dots in place.
            for (int tab : { 1, 4 })
                toggleDot(tab);
        }
        // Shows the dots in m_dots again after the bar gets its frame. It leaves m_dots and the
        // log alone, so repeated layouts add no entries.
        void viewDidLayoutSubviews() override
        {
            // Under the button, clear of the keyboard bar along the bottom.
            const ui::Rect area = view()->bounds();
            // The button above ends at 110 + 44 = 154, so the bar starts 36 below it.
            m_tabBar->setFrame({ 0, 190, area.width(), ui::TabBar::kHeight });
            // The dots follow the bar's width.
            for (int tab : m_dots)
                TabBarBadge::showBadgeOnItemIndex(*m_tabBar, tab);
        }

    private:
        void toggleDot(int tab)
        {
            // Taken before the set changes, since both the badge call and the log entry depend on
            // the new state. A first tap on tab 3 logs "dot 3 on", the next "dot 3 off".
            const bool on = !m_dots.count(tab);
            if (on) {
                m_dots.insert(tab);
                TabBarBadge::showBadgeOnItemIndex(*m_tabBar, tab);
            } else {
                m_dots.erase(tab);
                TabBarBadge::hideBadgeOnItemIndex(*m_tabBar, tab);
            }
            if (auto s = m_state.lock())
                s->log.push_back("dot " + std::to_string(tab) + (on ? " on" : " off"));
        }

        std::weak_ptr<SpareViewsGallery::State> m_state;
        std::shared_ptr<ui::TextField> m_field;
        std::shared_ptr<ui::TabBar> m_tabBar;
        // The record of which tabs have a dot; toggling and layout both go by it, so a dot shown
        // without being entered here would not be placed again.
        std::set<int> m_dots;
    };

    // Gives the galleries' navigation bars one look: opaque, dark, with light title and buttons.
    void styleBar(ui::NavigationBar& bar)
    {
        bar.setBarTintColor(kBarColour);
        bar.setTranslucent(false);
        bar.setTintColor(ui::Color::white(0.92));
        bar.setTitleTextAttributes(ui::Font::boldSystemFont(18), ui::Color::rgb(235, 235, 235));
    }

} // namespace

// The number shown is one more than the row and the name repeats after eight: row 9 gives "第10章
// 青石巷", as 9 % 8 = 1. The row must not be negative, or the remainder could index before the names.
std::string Gallery::rowTitle(int row) { return "第" + std::to_string(row + 1) + "章 " + kNames[row % 8]; }

// Kind 0 draws the book and other values the person; selected changes the colour, not the shape.
std::shared_ptr<ui::Image> Gallery::tabIcon(int kind, bool selected)
{
    auto image = ui::Image::blank({ 26, 26 }, ui::Screen::main().scale());
    cairo_t* cr = cairo_create(image->surface());
    // The image is 26 by 26 points, and scaling the context lets the drawing below stay in points:
    // at a scale of 2 the 1.8 line is 3.6 pixels wide.
    cairo_scale(cr, ui::Screen::main().scale(), ui::Screen::main().scale());
    (selected ? kAccent : ui::Color::rgb(146, 146, 146)).setSource(cr);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (kind == 0) { // a book
        // One path without lifting: from the top of the spine around the left page to the bottom,
        // around the right page back to the top, then down the spine.
        cairo_move_to(cr, 13, 6);
        cairo_curve_to(cr, 10, 4, 6, 4, 3, 5);
        cairo_line_to(cr, 3, 21);
        cairo_curve_to(cr, 6, 20, 10, 20, 13, 22);
        cairo_curve_to(cr, 16, 20, 20, 20, 23, 21);
        cairo_line_to(cr, 23, 5);
        cairo_curve_to(cr, 20, 4, 16, 4, 13, 6);
        cairo_line_to(cr, 13, 22);
    } else { // a person
        cairo_arc(cr, 13, 9, 5, 0, 2 * M_PI);
        // Drops the current point; otherwise cairo would join the head to the start of the
        // shoulders with a straight line.
        cairo_new_sub_path(cr);
        // The shoulders are the upper part of a circle centred on the bottom edge, from 198 to 342
        // degrees. With y pointing down, the arc peaks at 26 - 10 = 16, two points under the head,
        // which ends at 9 + 5 = 14.
        cairo_arc(cr, 13, 26, 10, M_PI * 1.1, M_PI * 1.9);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    // Completes pending drawing, so code that reads the surface's pixels directly sees the
    // finished glyph.
    cairo_surface_flush(image->surface());
    return image;
}

Gallery::Gallery(int rows)
    : m_state(std::make_shared<State>())
{
    auto& app = ui::Application::shared();
    auto window = app.keyWindow();
    // An existing key window is reused and gets a new root below, which replaces what it showed.
    if (!window) {
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
    }
    // The state exists by now, being made in the initializer list, so the page's weak pointer has
    // something to refer to.
    auto list = std::make_shared<ListPage>(rows, m_state);
    m_navigation = ui::NavigationController::make(list);
    styleBar(*m_navigation->navigationBar());
    m_navigation->tabBarItem().setTitle("书架");
    m_navigation->tabBarItem().setImage(tabIcon(0, false));
    m_navigation->tabBarItem().setSelectedImage(tabIcon(0, true));
    auto settings = std::make_shared<SettingsPage>();
    auto settingsNav = ui::NavigationController::make(settings);
    styleBar(*settingsNav->navigationBar());
    settingsNav->tabBarItem().setTitle("我的");
    settingsNav->tabBarItem().setImage(tabIcon(1, false));
    settingsNav->tabBarItem().setSelectedImage(tabIcon(1, true));
    settingsNav->tabBarItem().setBadgeValue("");
    m_tabs = std::make_shared<ui::TabBarController>();
    m_tabs->setViewControllers({ m_navigation, settingsNav });
    m_tabs->tabBar()->setTintColor(kAccent);
    window->setRootViewController(m_tabs);
    // Laid out before the constructor returns, so a caller can look at frames and cells right
    // away.
    app.layoutIfNeeded();
}

Gallery::~Gallery() = default;

std::shared_ptr<ui::TableView> Gallery::table() const
{
    // The list is the bottom of the stack, so this finds the table even while a detail page is
    // pushed over it.
    auto root = m_navigation->viewControllers().front();
    return std::static_pointer_cast<ui::TableView>(root->view());
}

// A reference to the live log, not a copy: it shows later entries and must not be used after the
// state is gone.
const std::vector<std::string>& Gallery::log() const { return m_state->log; }

SpareViewsGallery::SpareViewsGallery(Page page)
    : m_state(std::make_shared<State>())
{
    auto& app = ui::Application::shared();
    auto window = app.keyWindow();
    if (!window) {
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ui::ViewController> root;
    // Values other than Refresh get the address page, so a new kind of page needs its own branch
    // here.
    if (page == Page::Refresh)
        root = std::make_shared<RefreshPage>(m_state);
    else
        root = std::make_shared<AddressBarPage>(m_state);
    m_navigation = ui::NavigationController::make(root);
    styleBar(*m_navigation->navigationBar());
    window->setRootViewController(m_navigation);
    app.layoutIfNeeded();
}

SpareViewsGallery::~SpareViewsGallery() = default;

const std::vector<std::string>& SpareViewsGallery::log() const { return m_state->log; }

int SpareViewsGallery::rows() const { return m_state->rows; }

} // namespace monkey
