// ImageView shows an image (or its highlighted variant) placed by the content
// mode. Takes no touches by default, as on the phone.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(std::shared_ptr<Image> image);

    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    std::shared_ptr<Image> highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<Image> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(cairo_t* cr, const Rect& rect) override;
    bool drawsOpaquely() const override;
    // Also the band an image with see-through edges hides when it fills the view.
    Rect opaqueArea() const override;
    Rect drawingArea(const Rect& bounds) const override;

    // Where an image of `imageSize` goes inside `bounds` under `mode`.
    static Rect placeImage(Size imageSize, const Rect& bounds, ContentMode mode);

private:
    std::shared_ptr<Image> shownImage() const;

    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_highlightedImage;
    bool m_highlighted = false;
};

} // namespace ui
