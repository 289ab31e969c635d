// TableView lists rows in sections on a scroll view: only the rows on screen
// have cells, taken from the data source and handed back for reuse by
// identifier when they scroll out. Plain tables keep a section's header at the
// top while its rows pass under it; grouped tables put sections on a grey
// ground with gaps. Rows can be selected (one, or several in edit mode),
// inserted and deleted with animation, and deleted by a swipe to the left.
#pragma once

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { None, Automatic, Fade, Left, Right, Top, Bottom };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
    virtual std::string titleForHeader(TableView&, int section) { return (void)section, std::string(); }
    virtual std::string titleForFooter(TableView&, int section) { return (void)section, std::string(); }
    // Rows that may be swiped or edited.
    virtual bool canEditRow(TableView&, IndexPath) { return false; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) { }
};

// Heights answer a negative number to take the table's default.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRow(TableView&, IndexPath) { return -1; }
    virtual double heightForHeader(TableView&, int section) { return (void)section, -1.0; }
    virtual double heightForFooter(TableView&, int section) { return (void)section, -1.0; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, int section) { return (void)section, nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int section) { return (void)section, nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) { }
    // Answers the row to select instead, or nothing to refuse.
    virtual std::optional<IndexPath> willSelectRow(TableView&, IndexPath indexPath) { return indexPath; }
    virtual void didSelectRow(TableView&, IndexPath) { }
    virtual void didDeselectRow(TableView&, IndexPath) { }
    virtual TableViewCellEditingStyle editingStyleForRow(TableView&, IndexPath)
    {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButton(TableView&, IndexPath) { return "删除"; }
};

class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& identifier)>;
    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kRowAnimationDuration = 0.3;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return m_style; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height, reloadData(); }
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height) { m_sectionHeaderHeight = height, reloadData(); }
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height) { m_sectionFooterHeight = height, reloadData(); }
    std::optional<Color> separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::optional<Color> color) { m_separatorColor = color, reloadData(); }
    bool showsSeparators() const { return m_showsSeparators; }
    void setShowsSeparators(bool shows) { m_showsSeparators = shows, reloadData(); }
    std::shared_ptr<View> tableHeaderView() const { return m_tableHeader; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return m_tableFooter; }
    void setTableFooterView(std::shared_ptr<View> view);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelectionDuringEditing() const { return m_multipleDuringEditing; }
    void setAllowsMultipleSelectionDuringEditing(bool allows) { m_multipleDuringEditing = allows; }

    // Reuse.
    void registerCell(const std::string& identifier, CellFactory factory);
    // A waiting cell of the identifier, or a new one from its factory, or nothing.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);

    // Data.
    void reloadData();
    void reloadRows(const std::vector<IndexPath>& indexPaths);
    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfRows(int section) const;
    void insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    // Changes between begin and end share one animation.
    void beginUpdates();
    void endUpdates();

    // Geometry, in content coordinates.
    Rect rectForRow(IndexPath indexPath) const;
    Rect rectForSection(int section) const;
    Rect rectForHeader(int section) const;
    Rect rectForFooter(int section) const;
    std::optional<IndexPath> indexPathForRow(Point point) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    // The cell of a row on screen, or nothing.
    std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;
    void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);

    // Selection.
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRow(IndexPath indexPath, bool animated);

    // Editing.
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated);
    // The row whose delete button a swipe revealed.
    std::optional<IndexPath> swipedRow() const { return m_swiped; }
    void endSwipeEditing(bool animated = true);

    void layoutSubviews() override;
    std::shared_ptr<View> hitTest(Point point) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    void contentOffsetDidChange() override;

private:
    // The header or the footer: the old one leaves, the new one joins, rows move.
    void replaceAccessory(std::shared_ptr<View>& slot, std::shared_ptr<View> view);

    struct Section {
        int rows = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::string headerTitle;
        std::string footerTitle;
        double top = 0; // of the header, in content coordinates
        std::vector<double> rowTops; // relative to the section's first row
        std::vector<double> rowHeights;
        double rowsHeight = 0;
        double height() const { return headerHeight + rowsHeight + footerHeight; }
    };
    enum class Supplement { Header, Footer };

    void rebuildGeometry();
    Section measureSection(int index);
    void placeSections();
    void tile();
    std::shared_ptr<TableViewCell> makeCell(IndexPath indexPath);
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void configureCell(TableViewCell& cell, IndexPath indexPath);
    void tileSupplements(const Rect& visible);
    std::shared_ptr<View> makeSupplement(int section, Supplement kind);
    void cellTapped(TableViewCell& cell);
    void handleSwipe();
    void commitDelete();
    // Moves visible cells after a change of rows; `map` gives each old path's new one.
    void applyUpdate(const std::function<std::optional<IndexPath>(IndexPath)>& map,
        const std::set<IndexPath>& inserted, TableViewRowAnimation animation);
    void remapSelection(const std::function<std::optional<IndexPath>(IndexPath)>& map);

    TableViewStyle m_style;
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    double m_rowHeight = kDefaultRowHeight;
    double m_sectionHeaderHeight;
    double m_sectionFooterHeight;
    std::optional<Color> m_separatorColor;
    bool m_showsSeparators = true;
    std::shared_ptr<View> m_tableHeader;
    std::shared_ptr<View> m_tableFooter;
    bool m_allowsSelection = true;
    bool m_multipleDuringEditing = false;
    bool m_editing = false;
    bool m_loaded = false;
    int m_updateDepth = 0;

    std::vector<Section> m_sections;
    std::map<std::string, CellFactory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reusable;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visible;
    std::map<std::pair<int, int>, std::shared_ptr<View>> m_supplements; // (section, kind)
    std::set<IndexPath> m_selected;

    std::shared_ptr<class PanGestureRecognizer> m_swipe;
    std::optional<IndexPath> m_swiped;
    double m_swipeStart = 0;
};

} // namespace ui
