/*
 * Builds a cell's stacked views once and then only changes pictures, texts and visibility as the
 * cell passes from book to book. The grid sets type and the selection state first, then
 * configureBookWithInfo() takes the cover from the disk cache, a load or a built-in picture.
 * prepareForReuse() undoes what the last book left, apart from type, and the new-chapter mark
 * depends on it, since nothing else hides that mark again. The board view at the end is a single
 * stretched picture.
 */
#include "shelf/BookShelfCell.h"

#include "reader/ChapterManager.h"
#include "shellui/CoverImageCache.h"

// A cell from the constructor alone has null view pointers, which methods such as setIsChoosed()
// would follow.
std::shared_ptr<BookShelfCell> BookShelfCell::make(const ui::Rect& frame)
{
    auto cell = std::make_shared<BookShelfCell>(frame);
    cell->build();
    return cell;
}

BookShelfCell::BookShelfCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame)
    , m_metrics(ShelfMetrics::current())
{
}

void BookShelfCell::build()
{
    // The frame given to make() does not decide the size: the cell takes the item size from the
    // metrics copied when it was constructed.
    ui::Size cell = m_metrics.itemSize;
    setBounds({ 0, 0, cell.width, cell.height });
    auto content = contentView();
    content->setFrame({ 0, 0, cell.width, cell.height });
    ui::Size cover = m_metrics.coverSize;
    // A 100 by 150 cell with an 80 by 110 cover gives (10, 40, 80, 110). Views added later lie
    // over earlier ones, so the shadow goes in first and the check mark last.
    ui::Rect coverFrame { (cell.width - cover.width) / 2, cell.height - cover.height, cover.width,
        cover.height };

    m_shadow = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, cell.width, cell.height });
    m_shadow->setImage(ui::Image::named("book_shadow"));
    m_shadow->setContentMode(ui::ContentMode::ScaleToFill);
    content->addSubview(m_shadow);

    m_imageView = std::make_shared<ui::ImageView>(coverFrame);
    m_imageView->setImage(ui::Image::named("novel_cover_default"));
    m_imageView->setContentMode(ui::ContentMode::ScaleToFill);
    content->addSubview(m_imageView);

    // Placed in the cover's own coordinates: an 80 by 110 cover gives a label at (15, 22.55), 50
    // wide and 38.5 high.
    m_title = std::make_shared<ui::Label>(
        ui::Rect { 15, 0.205 * cover.height, cover.width - 30, 0.35 * cover.height });
    m_title->setNumberOfLines(2);
    m_title->setHidden(true);
    m_title->setFont(ui::Font::systemFont(12));
    m_title->setTextColor(ui::Color::white(1));
    m_title->setTextAlignment(ui::TextAlignment::Center);
    m_title->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    m_imageView->addSubview(m_title);

    m_update = std::make_shared<ui::ImageView>(ui::Rect { coverFrame.x(), coverFrame.y(), 45, 45 });
    m_update->setImage(ui::Image::named("book_tag"));
    m_update->setHidden(true);
    content->addSubview(m_update);

    m_mask = std::make_shared<ui::View>(coverFrame);
    m_mask->setBackgroundColor(ui::Color::white(1));
    m_mask->setAlpha(0.25);
    m_mask->setHidden(true);
    content->addSubview(m_mask);

    // Ends 2 points inside the right edge and 3 points below the bottom: in a 100 by 150 cell it
    // spans 66 to 98 across and 121 to 153 down.
    m_check = std::make_shared<ui::ImageView>(ui::Rect { cell.width - 34, cell.height - 29, 32, 32 });
    m_check->setImage(ui::Image::named("check_bookshelf"));
    m_check->setHidden(true);
    content->addSubview(m_check);

    content->setBackgroundColor(std::nullopt);
    setBackgroundColor(std::nullopt);
}

// Leaving the mode hides the veil but keeps m_choosed. Entering it shows only the check mark, so
// setIsChoosed() has to follow to set the matching picture and veil.
void BookShelfCell::setEnableMultipleSelection(bool enabled)
{
    m_multiple = enabled;
    m_check->setHidden(!enabled);
    if (!enabled)
        m_mask->setHidden(true);
}

void BookShelfCell::setIsChoosed(bool choosed)
{
    m_choosed = choosed;
    m_check->setImage(ui::Image::named(choosed ? "book_select_pre" : "book_select"));
    m_mask->setHidden(!choosed);
}

void BookShelfCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    // The grid hides the add cell in edit mode, and the same view may serve a book next.
    setHidden(false);
    m_choosed = false;
    m_multiple = false;
    m_check->setHidden(true);
    m_update->setHidden(true);
    m_mask->setHidden(true);
    m_title->setHidden(true);
    m_shadow->setImage(ui::Image::named("book_shadow"));
    // Cancelled before the default picture is put in, so that a load begun for the last book does
    // not replace it later.
    CoverImageCache::shared().cancel(*m_imageView);
    m_imageView->setImage(ui::Image::named("novel_cover_default"));
}

// Only the start of the link is tested, so https links pass unchanged too. Other text is joined to
// the base address as it stands, with no slash added between.
std::optional<std::string> BookShelfCell::coverAddress(const std::optional<foundation::Value>& imageLink)
{
    if (!imageLink || !imageLink->is_string())
        return std::nullopt;
    std::string link = imageLink->get<std::string>();
    if (link.rfind("http", 0) == 0)
        return link;
    return ChapterManager::coverImageBaseAddress() + link;
}

std::string BookShelfCell::titleWithoutExtension(const std::string& title)
{
    // Only the last dot counts, so "a.b.txt" gives "a.b". A name whose only dot comes first, such
    // as ".txt", stays whole.
    auto dot = title.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return title;
    return title.substr(0, dot);
}

void BookShelfCell::configureBookWithInfo(const BookModal* book)
{
    if (type == AddCell || !book) {
        // A book's cover may still be loading into this view and would otherwise land over the add
        // picture.
        CoverImageCache::shared().cancel(*m_imageView);
        m_imageView->setImage(ui::Image::named("book_add"));
        m_title->setHidden(true);
    } else {
        std::string title = book->title && book->title->is_string() ? book->title->get<std::string>() : "";
        m_title->setText(title);
        m_title->setHidden(false);
        auto link = book->image_link;
        // The default link is answered with the built-in picture, without a load, and the title
        // stays visible on it.
        if (link && link->is_string() && link->get<std::string>() == kDefaultCoverLink) {
            m_imageView->setImage(ui::Image::named("novel_cover_default"));
        } else if (auto address = coverAddress(link)) {
            if (auto cached = CoverImageCache::shared().imageFromDiskCache(*address)) {
                m_imageView->setImage(cached);
                m_title->setHidden(true);
            } else {
                // The title stays readable until the load succeeds and remains after a failure.
                // The weak pointer keeps a pending load from holding on to the label of a cell
                // that is gone.
                auto weakTitle = std::weak_ptr<ui::Label>(m_title);
                CoverImageCache::shared().setImage(
                    m_imageView, *address, ui::Image::named("novel_cover_default"), [weakTitle](bool ok) {
                        if (auto label = weakTitle.lock(); label && ok)
                            label->setHidden(true);
                    });
            }
        } else {
            // Reached when the link is absent or not text; a title "notes.txt" then shows as
            // "notes".
            m_imageView->setImage(ui::Image::named("book_cover_txt"));
            m_title->setText(titleWithoutExtension(title));
        }
    }
    // Shown for the number 1 or the text "1". Other values leave the mark as it is rather than
    // hiding it.
    if (book && book->is_new) {
        const auto& value = *book->is_new;
        bool isNew = (value.is_number() && value.get<double>() == 1) || (value.is_string() && value == "1");
        if (isNew)
            m_update->setHidden(false);
    }
}

// Bounds and picture both take the board size, which the grid's bridge also reports to the layout
// for rows of section 0.
std::shared_ptr<BookShelfReusableView> BookShelfReusableView::make()
{
    auto metrics = ShelfMetrics::current();
    auto view = std::make_shared<BookShelfReusableView>();
    view->setBounds({ 0, 0, metrics.boardSize.width, metrics.boardSize.height });
    view->m_imageView = std::make_shared<ui::ImageView>(
        ui::Rect { 0, 0, metrics.boardSize.width, metrics.boardSize.height });
    view->m_imageView->setImage(ui::Image::named("book_shelf"));
    view->m_imageView->setContentMode(ui::ContentMode::ScaleToFill);
    view->addSubview(view->m_imageView);
    return view;
}
