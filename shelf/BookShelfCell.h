// BookShelfCell draws one book standing on the shelf (its cover with the
// shadow behind it, the title on a cover without a picture, the new-chapter
// mark, and in edit mode the selection mark and veil) or the add cell.
// BookShelfReusableView is the wooden board under a row of books.
#pragma once

#include "bookdata/BookModal.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shelf/ShelfMetrics.h"

#include <memory>
#include <optional>
#include <string>

class BookShelfCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kDefaultCoverLink = "/pic/common/default_big.jpg";
    enum Type : unsigned { Book = 0, AddCell = 1 };

    // Builds the views; `make` is how cells are made (they need their shared pointer).
    static std::shared_ptr<BookShelfCell> make(const ui::Rect& frame = {});
    explicit BookShelfCell(const ui::Rect& frame);

    unsigned type = Book;
    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    std::shared_ptr<ui::ImageView> bookShadowImageView() const { return m_shadow; }
    std::shared_ptr<ui::Label> titleLable() const { return m_title; }
    std::shared_ptr<ui::ImageView> updateImageView() const { return m_update; }
    std::shared_ptr<ui::View> maskView() const { return m_mask; }
    std::shared_ptr<ui::ImageView> checkImageView() const { return m_check; }
    bool enableMultipleSelection() const { return m_multiple; }
    void setEnableMultipleSelection(bool enabled);
    bool isChoosed() const { return m_choosed; }
    void setIsChoosed(bool choosed);

    // nullptr for the add cell.
    void configureBookWithInfo(const BookModal* book);
    void prepareForReuse() override;

    // The cover's address for an image link, or nothing for a link that is not text.
    static std::optional<std::string> coverAddress(const std::optional<foundation::Value>& imageLink);
    // A file name without its extension, as a local text book's title shows.
    static std::string titleWithoutExtension(const std::string& title);

private:
    void build();

    ShelfMetrics m_metrics;
    std::shared_ptr<ui::ImageView> m_shadow;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::ImageView> m_update;
    std::shared_ptr<ui::View> m_mask;
    std::shared_ptr<ui::ImageView> m_check;
    bool m_multiple = false;
    bool m_choosed = false;
};

class BookShelfReusableView : public ui::CollectionReusableView {
public:
    static std::shared_ptr<BookShelfReusableView> make();
    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }

private:
    std::shared_ptr<ui::ImageView> m_imageView;
};
