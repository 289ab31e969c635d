// The reader's table of contents: a full-screen list of the open book's
// chapters that slides in from the left, with the current chapter marked and
// scrolled to the top, paid chapters marked "收费", chapters already on the
// device in a stronger colour, and a fast-scroll handle for long books.
// Tapping another chapter hands it to the delegate before the list closes.
#pragma once

#include "bookdata/ChapterInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "reader/controls/Animator.h"
#include "reader/controls/BrightnessView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>
#include <vector>

class BookCatalogVCtrl;

class BookCatalogDelegate {
public:
    virtual ~BookCatalogDelegate() = default;
    // Called before the catalogue starts to close.
    virtual void bookCatalogDidSelectedChapterId(
        BookCatalogVCtrl& catalog, std::shared_ptr<ChapterInfo> chapter)
        = 0;
};

class BookCatalogCell : public ui::TableViewCell {
public:
    static constexpr const char* kVipText = "收费";
    static constexpr double kMargin = 15;
    static constexpr double kVipWidth = 30;
    static constexpr double kGap = 10;

    BookCatalogCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<BookCatalogCell> make(const std::string& reuseIdentifier);

    void configureCellData(const ChapterInfo& chapter, bool selected, bool night);
    void prepareForReuse() override;
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> titleLable() const { return m_titleLable; }
    std::shared_ptr<ui::Label> vipLable() const { return m_vipLable; }
    std::shared_ptr<ui::View> lineView() const { return m_lineView; }

private:
    void initViews();
    void layoutLabels();

    std::shared_ptr<ui::Label> m_titleLable;
    std::shared_ptr<ui::Label> m_vipLable;
    std::shared_ptr<ui::View> m_lineView;
    double m_vipWidth = kVipWidth;
};

// The handle reports where the finger is while it is dragged.
class CatalogDragButton : public ui::Button {
public:
    using ui::Button::Button;
    static std::shared_ptr<CatalogDragButton> make(const ui::Rect& frame);
    // The moving touch, in window coordinates.
    ui::Point touchLocation() const { return m_touchLocation; }
    void touchesMoved(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;

private:
    ui::Point m_touchLocation;
};

class BookCatalogVCtrl : public DUVOBaseVCtrl, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "cell";
    static constexpr const char* kNoCatalogText = "本书暂无目录";
    static constexpr const char* kChapterEvent = "read_list_chapter";
    static constexpr const char* kBackEvent = "read_list_back";
    static constexpr const char* kBarEvent = "read_list_bar";
    static constexpr double kHeaderHeight = 64;
    static constexpr double kRowHeight = 42;
    static constexpr double kHandleWidth = 44;
    static constexpr double kHandleHeight = 50;
    // Catalogues shorter than this have no fast-scroll handle.
    static constexpr std::size_t kFastScrollMinimum = 100;

    // Made and set up in one go (the table needs the controller's shared pointer).
    static std::shared_ptr<BookCatalogVCtrl> make();

    std::shared_ptr<BookCatalogDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<BookCatalogDelegate> delegate) { m_delegate = std::move(delegate); }

    std::shared_ptr<BrightnessView> contentView() const { return m_contentView; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    const std::vector<std::shared_ptr<ChapterInfo>>& dataArray() const { return m_dataArray; }
    std::shared_ptr<Animator> animator() const { return m_animator; }
    std::shared_ptr<ui::Label> titleLable() const { return m_titleLable; }
    std::shared_ptr<ui::Label> tipsLable() const { return m_tipsLable; }
    std::shared_ptr<ui::Button> backButton() const { return m_backButton; }
    std::shared_ptr<CatalogDragButton> fastRollingCatalogButton() const { return m_fastRollingCatalogButton; }
    double lastDragPoint() const { return m_lastDragPoint; }
    bool night() const { return m_night; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Table.
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView&) override { adjustFastRollingCatalogButtonPosition(); }

    void backButtonClick();
    void dragMoving();
    void dragEnd();
    // The finger left the handle before it was lifted, or the touch was cancelled.
    void dragCancelled();
    void adjustFastRollingCatalogButtonPosition();

    // The transition for each step, configured for it.
    std::shared_ptr<Animator> animationControllerForPresented();
    std::shared_ptr<Animator> animationControllerForDismissed();

private:
    void init();
    void initViews();
    void updateViews();
    static void sendEvent(const char* id);
    static std::optional<std::string> bookTitle();

    std::weak_ptr<BookCatalogDelegate> m_delegate;
    std::shared_ptr<BrightnessView> m_contentView;
    std::shared_ptr<ui::TableView> m_tableView;
    std::vector<std::shared_ptr<ChapterInfo>> m_dataArray;
    std::shared_ptr<Animator> m_animator;
    std::shared_ptr<ui::Label> m_titleLable;
    std::shared_ptr<ui::Label> m_tipsLable;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<CatalogDragButton> m_fastRollingCatalogButton;
    double m_lastDragPoint = 0;
    bool m_night = false;
};
