/*
 * Builds the chapter list page and keeps its table and drag handle in step. make() creates the
 * controller and then runs init(), which reads the theme, installs the slide transition, and
 * builds the views; loading the view on the way fills m_dataArray from ChapterManager. After that
 * the rows come from m_dataArray, while the current chapter is asked of ChapterManager each time
 * it is needed. Scrolling the table moves the handle and dragging the handle scrolls the table,
 * through two formulas that are inverses of each other. Picking a row tells the delegate first and
 * then closes the page; the back button just closes it.
 */
#include "reader/controls/BookCatalogVCtrl.h"

#include "bookdata/RCBookManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "reader/ChapterManager.h"
#include "reader/controls/ReaderSettingManager.h"
#include "stats/CountedEvent.h"

#include <algorithm>
#include <filesystem>

namespace {

ui::Color grey(int level) { return ui::Color::rgb(level, level, level); }

struct CatalogColours {
    ui::Color background, header, headerTitle, headerLine, rowLine, current, onDevice, other, vip;
};

// Both palettes are built on the first call and then shared, so the returned reference stays valid
// for the whole run. The onDevice grey of 88 serves both themes: it stands out more than 173 on
// the day background of 240, and more than 51 on the night background of 29.
const CatalogColours& colours(bool night)
{
    static const CatalogColours day { grey(240), grey(58), grey(235), grey(229), grey(216),
        ui::Color::rgb(255, 108, 16), grey(88), grey(173), ui::Color::rgb(255, 108, 16) };
    static const CatalogColours dark { grey(29), grey(27), grey(51), grey(55), grey(51),
        ui::Color::rgb(99, 66, 41), grey(88), grey(51), ui::Color::rgb(99, 66, 41) };
    return night ? dark : day;
}

// Thickness of a hairline in points: a screen scale of 2 gives 0.5, a scale of 3 about 0.33.
double onePixel() { return 1 / ui::Screen::main().scale(); }

} // namespace

// Cell.

BookCatalogCell::BookCatalogCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
}

// Cells have to come from here. The constructor alone leaves the labels and the line null, and
// layoutLabels() and configureCellData() use them without a check.
std::shared_ptr<BookCatalogCell> BookCatalogCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<BookCatalogCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    cell->build();
    cell->initViews();
    return cell;
}

void BookCatalogCell::initViews()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setShowsSeparator(false);
    m_titleLable = std::make_shared<ui::Label>();
    m_titleLable->setFont(ui::Font::systemFont(16));
    m_titleLable->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    contentView()->addSubview(m_titleLable);
    m_vipLable = std::make_shared<ui::Label>();
    m_vipLable->setFont(ui::Font::systemFont(14));
    m_vipLable->setTextAlignment(ui::TextAlignment::Right);
    contentView()->addSubview(m_vipLable);
    m_lineView = std::make_shared<ui::View>();
    contentView()->addSubview(m_lineView);
}

// The base class lays out first, since layoutLabels() measures from the content view's bounds.
void BookCatalogCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    layoutLabels();
}

// Works from the right edge inwards, so the title gets whatever the paid mark leaves. In a cell
// 320 wide with a mark of 30, the mark starts at 320 - 15 - 30 = 275 and the title is 275 - 10 -
// 15 = 250 wide; with no mark the title grows to 280. The max() keeps a very narrow cell from
// giving the title a negative width.
void BookCatalogCell::layoutLabels()
{
    ui::Rect bounds = contentView()->bounds();
    double vipX = bounds.width() - kMargin - m_vipWidth;
    m_vipLable->setFrame({ vipX, 0, m_vipWidth, bounds.height() });
    m_titleLable->setFrame({ kMargin, 0, std::max(0.0, vipX - kGap - kMargin), bounds.height() });
    m_lineView->setFrame({ 0, bounds.height() - onePixel(), bounds.width(), onePixel() });
}

// Sets every colour and text that depends on the chapter or the theme, so a reused cell keeps
// nothing from its former row. A missing title becomes an empty one, and a missing paid flag
// counts as not paid.
void BookCatalogCell::configureCellData(const ChapterInfo& chapter, bool selected, bool night)
{
    const CatalogColours& look = colours(night);
    setBackgroundColor(look.background);
    contentView()->setBackgroundColor(look.background);
    m_lineView->setBackgroundColor(look.rowLine);
    m_titleLable->setText(chapter.chapterTitle().value_or(""));
    // The current chapter's colour wins over the other two, so the lookup for its text is skipped.
    // A chapter that lacks either ID counts as not on the device.
    bool onDevice = false;
    if (!selected) {
        auto bookId = chapter.bookID();
        auto chapterId = chapter.chapterID();
        onDevice = bookId && chapterId
            && RCBookManager::defaultManager().isExistBookTextWithBookID(*bookId, *chapterId);
    }
    m_titleLable->setTextColor(selected ? look.current : onDevice ? look.onDevice : look.other);
    bool vip = chapter.is_vip().value_or(0) != 0;
    m_vipLable->setTextColor(look.vip);
    m_vipLable->setText(vip ? kVipText : "");
    m_vipWidth = vip ? kVipWidth : 0;
    // The width of the paid mark may just have changed, and the title's width depends on it.
    layoutLabels();
}

void BookCatalogCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    m_titleLable->setText("");
    m_vipLable->setText("");
    m_vipWidth = kVipWidth;
    layoutLabels();
}

// Handle.

std::shared_ptr<CatalogDragButton> CatalogDragButton::make(const ui::Rect& frame)
{
    auto button = std::make_shared<CatalogDragButton>(frame);
    button->titleLabel();
    button->imageView();
    return button;
}

// The point is stored before the base class handles the touch, so a drag handler called from there
// reads the new position. Window coordinates matter because the handle moves with the finger:
// measured within the handle, the finger would seem to stand almost still. An empty touch set
// keeps the last point.
void CatalogDragButton::touchesMoved(const ui::Touches& touches)
{
    if (!touches.empty())
        m_touchLocation = touches.front()->locationIn(nullptr);
    ui::Button::touchesMoved(touches);
}

void CatalogDragButton::touchesEnded(const ui::Touches& touches)
{
    if (!touches.empty())
        m_touchLocation = touches.front()->locationIn(nullptr);
    ui::Button::touchesEnded(touches);
}

// Catalogue.

std::shared_ptr<BookCatalogVCtrl> BookCatalogVCtrl::make()
{
    // init() calls shared_from_this(), which works only once a shared pointer owns the object, so
    // this setup cannot be done in the constructor.
    auto catalog = std::make_shared<BookCatalogVCtrl>();
    catalog->init();
    return catalog;
}

void BookCatalogVCtrl::init()
{
    // The theme is read once, here; without a stored setting the page uses the day colours. A page
    // that is already made keeps its look when the setting changes later.
    auto setting = ReaderSettingManager::shareUserDataManager().readerSetting();
    m_night = setting && setting->theme() != 0;

    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // The controller stores this closure, so a shared pointer in it would keep the controller
    // alive through itself.
    std::weak_ptr<BookCatalogVCtrl> weakSelf = std::static_pointer_cast<BookCatalogVCtrl>(shared_from_this());
    setModalTransition(
        { [weakSelf](ui::View& container, ui::View&, bool presenting, std::function<void()> done) {
            auto self = weakSelf.lock();
            if (!self) {
                // With the controller gone there is nothing to animate, but the transition still
                // has to be reported as finished.
                done();
                return;
            }
            auto animator = presenting ? self->animationControllerForPresented()
                                       : self->animationControllerForDismissed();
            TransitionContext context;
            context.containerView = &container;
            // The same controller lies beneath in both steps: it is the one being left when the
            // page opens and the one returned to when it closes.
            auto other = self->presentingViewController();
            context.fromViewController = presenting ? other : std::shared_ptr<ui::ViewController>(self);
            context.toViewController = presenting ? std::shared_ptr<ui::ViewController>(self) : other;
            context.completeTransition = [done](bool) { done(); };
            animator->animateTransition(context);
        } });

    ui::Rect screen = ui::Screen::main().bounds();
    m_animator = std::make_shared<Animator>();
    m_animator->setDirection(Animator::Right);
    m_animator->setTargetPosition({ 0, 0 });
    m_animator->setTargetSize(screen.size);

    // updateViews() and the colour calls below use the label and table that initViews() makes, so
    // it has to run first.
    initViews();
    updateViews();
    const CatalogColours& look = colours(m_night);
    view()->setBackgroundColor(look.background);
    m_tableView->setBackgroundColor(look.background);
}

std::optional<std::string> BookCatalogVCtrl::bookTitle()
{
    ChapterManager& manager = ChapterManager::shareChapterManager();
    auto name = manager.currentBookName();
    // Only a local text book is named after a file, so only there is the last extension cut off:
    // "novel.txt" becomes "novel" and "a.b.txt" becomes "a.b". Other names may contain a dot that
    // belongs to the title.
    if (name && manager.bookType() == BookType::LocalText)
        name = std::filesystem::path(*name).replace_extension().string();
    return name;
}

// The order in which subviews are added is also their stacking order, from the header at the
// bottom to the dimming overlay on top.
void BookCatalogVCtrl::initViews()
{
    ui::Rect screen = ui::Screen::main().bounds();
    const CatalogColours& look = colours(m_night);
    m_contentView = BrightnessView::make(screen);
    view()->addSubview(m_contentView); // loads the view, so the list is read by now

    auto header = std::make_shared<ui::View>(ui::Rect { 0, 0, screen.width(), kHeaderHeight });
    header->setBackgroundColor(look.header);
    m_contentView->addSubview(header);
    // The title fills the 43 points above the hairline. At a screen scale of 2 it starts at 64 -
    // 0.5 - 43 = 20.5 and ends at 63.5, where the line begins.
    m_titleLable
        = std::make_shared<ui::Label>(ui::Rect { 0, kHeaderHeight - onePixel() - 43, screen.width(), 43 });
    m_titleLable->setFont(ui::Font::systemFont(19));
    m_titleLable->setTextAlignment(ui::TextAlignment::Center);
    m_titleLable->setTextColor(look.headerTitle);
    m_titleLable->setLineBreakMode(ui::LineBreakMode::TruncateMiddle);
    m_titleLable->setText("《" + bookTitle().value_or("") + "》");
    header->addSubview(m_titleLable);
    auto line
        = std::make_shared<ui::View>(ui::Rect { 0, kHeaderHeight - onePixel(), screen.width(), onePixel() });
    line->setBackgroundColor(look.headerLine);
    header->addSubview(line);

    m_tableView = std::make_shared<ui::TableView>(
        ui::Rect { 0, kHeaderHeight, screen.width(), screen.height() - kHeaderHeight });
    // cellForRow() casts the dequeued cell to BookCatalogCell without a check, so this factory
    // must go on making that type under this identifier.
    m_tableView->registerCell(kCellIdentifier, [](const std::string& identifier) {
        return std::static_pointer_cast<ui::TableViewCell>(BookCatalogCell::make(identifier));
    });
    auto self = std::static_pointer_cast<BookCatalogVCtrl>(shared_from_this());
    // The table and the buttons are owned by this controller, so they get weak pointers back to
    // it; shared ones would form a cycle.
    m_tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    m_tableView->setShowsSeparators(false);
    m_tableView->setBounces(false);
    m_tableView->setRowHeight(kRowHeight);
    m_contentView->addSubview(m_tableView);

    m_backButton = ui::Button::make();
    auto back = ui::Image::named(m_night ? "list_btn_back_night" : "list_btn_back");
    m_backButton->setBackgroundImage(back, ui::ControlStateNormal);
    m_backButton->setBackgroundImage(
        m_night ? back : ui::Image::named("list_btn_back_hightlight"), ui::ControlStateHighlighted);
    // Without the image the button still gets a size, so it can be touched. It sits at the right
    // edge, centred vertically.
    ui::Size tab = back ? back->size() : ui::Size { 12, 76 };
    m_backButton->setFrame(
        { screen.width() - tab.width, (screen.height() - tab.height) / 2, tab.width, tab.height });
    m_backButton->addTarget(std::weak_ptr<BookCatalogVCtrl>(self), &BookCatalogVCtrl::backButtonClick,
        ui::ControlEventTouchUpInside);
    m_contentView->addSubview(m_backButton);

    m_tipsLable = std::make_shared<ui::Label>();
    m_tipsLable->setFont(ui::Font::systemFont(16));
    m_tipsLable->setTextColor(grey(51));
    m_tipsLable->setText(kNoCatalogText);
    // The text has to be measured before it can be centred: a label 96 wide on a screen 320 wide
    // goes to x = 112.
    m_tipsLable->sizeToFit();
    ui::Rect tips = m_tipsLable->frame();
    m_tipsLable->setFrame(
        { (screen.width() - tips.width()) / 2, kHeaderHeight + 201, tips.width(), tips.height() });
    m_contentView->addSubview(m_tipsLable);

    // Starts at the top of its track. It shares the right edge with the back button and is added
    // later, so it lies above that button where the two meet.
    m_fastRollingCatalogButton = CatalogDragButton::make(
        { screen.width() - kHandleWidth, kHeaderHeight, kHandleWidth, kHandleHeight });
    m_fastRollingCatalogButton->setImage(
        ui::Image::named(m_night ? "directory_drag_button_night" : "directory_drag_button_day"),
        ui::ControlStateNormal);
    m_fastRollingCatalogButton->setAdjustsImageWhenHighlighted(false);
    m_fastRollingCatalogButton->addTarget(std::weak_ptr<BookCatalogVCtrl>(self),
        &BookCatalogVCtrl::dragMoving, ui::ControlEventTouchDragInside);
    m_fastRollingCatalogButton->addTarget(
        std::weak_ptr<BookCatalogVCtrl>(self), &BookCatalogVCtrl::dragEnd, ui::ControlEventTouchUpInside);
    // A drag that ends anywhere else must not leave its last point to the next drag.
    m_fastRollingCatalogButton->addTarget(std::weak_ptr<BookCatalogVCtrl>(self),
        &BookCatalogVCtrl::dragCancelled, ui::ControlEventTouchUpOutside | ui::ControlEventTouchCancel);
    m_contentView->addSubview(m_fastRollingCatalogButton);

    m_contentView->addBrightnessView();
}

// The notice goes by the book type, not by the number of rows; for local text viewDidLoad() leaves
// the list empty.
void BookCatalogVCtrl::updateViews()
{
    m_tipsLable->setHidden(ChapterManager::shareChapterManager().bookType() != BookType::LocalText);
}

// Runs in the middle of initViews(), when the content view is first added, so the table, the
// labels and the handle do not exist yet. Only the data may be prepared here.
void BookCatalogVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    ChapterManager& manager = ChapterManager::shareChapterManager();
    m_dataArray.clear();
    if (manager.bookType() != BookType::LocalText)
        m_dataArray = manager.allChapters();
}

void BookCatalogVCtrl::viewWillAppear(bool animated)
{
    DUVOBaseVCtrl::viewWillAppear(animated);
    // Reloading comes before scrolling so that the table knows its rows, and it also looks up
    // afresh which chapters are on the device.
    m_tableView->reloadData();
    // 99 chapters lose the handle and 100 keep it. The button object stays alive after its
    // removal, so code that moves it needs no extra check.
    if (m_dataArray.size() < kFastScrollMinimum)
        m_fastRollingCatalogButton->removeFromSuperview();
    auto current = ChapterManager::shareChapterManager().chapterId();
    if (current) {
        // The loop does not stop at a match, so if an ID occurs twice the later row is the last
        // one scrolled to.
        for (std::size_t row = 0; row < m_dataArray.size(); ++row) {
            if (m_dataArray[row]->chapterID() == current)
                m_tableView->scrollToRow(
                    { 0, static_cast<int>(row) }, ui::TableViewScrollPosition::Top, true);
        }
    }
    // The scroll above is animated, so this places the handle for the offset of the moment;
    // scrollViewDidScroll() moves it on from there.
    adjustFastRollingCatalogButtonPosition();
}

int BookCatalogVCtrl::numberOfRows(ui::TableView&, int) { return static_cast<int>(m_dataArray.size()); }

// A row outside the list throws from at(). The test that a current chapter exists keeps a chapter
// without an ID from matching an absent one and being marked.
std::shared_ptr<ui::TableViewCell> BookCatalogVCtrl::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<BookCatalogCell>(table.dequeueReusableCell(kCellIdentifier));
    const auto& chapter = m_dataArray.at(static_cast<std::size_t>(indexPath.row));
    auto current = ChapterManager::shareChapterManager().chapterId();
    cell->configureCellData(*chapter, current && chapter->chapterID() == current, m_night);
    return cell;
}

void BookCatalogVCtrl::sendEvent(const char* id) { stats::countEvent(id); }

// The tap is counted even if the row turns out to be outside the list, in which case nothing else
// happens. Tapping the current chapter closes the page without calling the delegate, so the reader
// is not asked to open what it already shows.
void BookCatalogVCtrl::didSelectRow(ui::TableView&, ui::IndexPath indexPath)
{
    sendEvent(kChapterEvent);
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= m_dataArray.size())
        return;
    auto chapter = m_dataArray[static_cast<std::size_t>(indexPath.row)];
    auto current = ChapterManager::shareChapterManager().chapterId();
    if (auto target = delegate(); target && chapter->chapterID() != current)
        target->bookCatalogDidSelectedChapterId(*this, chapter);
    ui::Application::shared().setStatusBarHidden(true, true);
    dismissViewController(true);
}

void BookCatalogVCtrl::backButtonClick()
{
    sendEvent(kBackEvent);
    ui::Application::shared().setStatusBarHidden(true, true);
    dismissViewController(true);
}

// Maps the scroll offset to a place on the handle's track. With 200 rows of 42 on a screen 568
// high, the list can scroll 8400 - 568 + 64 = 7896 points and the track is 568 - 64 - 50 = 454
// long; an offset of 3948 is half way, so y = 64 + 227 = 291. A list that fits the screen leaves
// the handle at the top.
void BookCatalogVCtrl::adjustFastRollingCatalogButtonPosition()
{
    // The table gets its delegate before the handle is made, so a scroll callback may arrive while
    // the handle is still null.
    if (!m_fastRollingCatalogButton || !m_tableView)
        return;
    double height = ui::Screen::main().bounds().height();
    double range = m_tableView->contentSize().height - height + kHeaderHeight;
    double offset = m_tableView->contentOffset().y;
    double y = kHeaderHeight + (range > 0 ? offset / range : 0) * (height - kHeaderHeight - kHandleHeight);
    ui::Rect frame = m_fastRollingCatalogButton->frame();
    m_fastRollingCatalogButton->setFrame({ frame.x(), y, frame.width(), frame.height() });
}

// Moves the handle by the finger's change in y since the last event and scrolls the list to match.
// Zero in m_lastDragPoint means that no drag is under way, so the first event of a drag only
// records where the finger is; otherwise the handle would jump by the finger's full y.
void BookCatalogVCtrl::dragMoving()
{
    double p = m_fastRollingCatalogButton->touchLocation().y;
    if (m_lastDragPoint == 0) {
        m_lastDragPoint = p;
        return;
    }
    double d = p - m_lastDragPoint;
    m_lastDragPoint = p;
    double height = ui::Screen::main().bounds().height();
    double bottom = height - kHandleHeight;
    ui::Rect frame = m_fastRollingCatalogButton->frame();
    if (frame.y() < kHeaderHeight || frame.y() > bottom)
        return;
    // clamp() needs its lower bound not above the upper one, so the screen must be at least 64 +
    // 50 = 114 points high.
    double top = std::clamp(frame.y() + d, kHeaderHeight, bottom);
    m_fastRollingCatalogButton->setFrame({ frame.x(), top, frame.width(), frame.height() });
    double range = m_tableView->contentSize().height - height + kHeaderHeight;
    // The inverse of the formula in adjustFastRollingCatalogButtonPosition(). With the same 200
    // rows, moving the handle from 64 to 74 gives 10 / 454 * 7896, about 174 points of scrolling.
    // For a list shorter than the screen the range is negative, and max() holds the offset at 0.
    double offset = std::clamp(((top - kHeaderHeight) / (height - kHeaderHeight - kHandleHeight)) * range,
        0.0, std::max(0.0, range));
    // Not animated, so the list keeps up with the finger. If the table reports this scroll, the
    // handle is computed back to the place it was just given.
    m_tableView->setContentOffset({ 0, offset }, false);
}

// Clearing the point makes the next drag start from its own first touch; without this its first
// step would span the gap between the two drags.
void BookCatalogVCtrl::dragEnd()
{
    sendEvent(kBarEvent);
    m_lastDragPoint = 0;
}

void BookCatalogVCtrl::dragCancelled() { m_lastDragPoint = 0; }

// Both steps share one animator, which still holds the values of the step before, so type and
// direction are set again each time.
std::shared_ptr<Animator> BookCatalogVCtrl::animationControllerForPresented()
{
    m_animator->setType(Animator::Presentation);
    m_animator->setDirection(Animator::Right);
    return m_animator;
}

std::shared_ptr<Animator> BookCatalogVCtrl::animationControllerForDismissed()
{
    m_animator->setType(Animator::Dismissal);
    m_animator->setDirection(Animator::Left);
    return m_animator;
}
