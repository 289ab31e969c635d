// Button is a control with a title, an image and a background image per
// state; the content for a state falls back to the normal state's. Image and
// title sit side by side, centred, inside the content insets.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <map>
#include <optional>
#include <string>

namespace ui {

class Button : public Control {
public:
    // How much of the normal image and title shows while disabled.
    static constexpr double kDisabledAlpha = 0.4;

    Button();
    explicit Button(const Rect& frame);
    // Subviews are made here, as shared_from_this() is needed to add them.
    static std::shared_ptr<Button> make(const Rect& frame = {});

    void setTitle(const std::string& title, unsigned state);
    void setTitleColor(const Color& color, unsigned state);
    void setImage(std::shared_ptr<Image> image, unsigned state);
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    std::optional<Color> titleColorForState(unsigned state) const;
    std::shared_ptr<Image> imageForState(unsigned state) const;
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;
    std::string currentTitle() const;
    std::shared_ptr<Image> currentImage() const;

    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();
    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const EdgeInsets& insets) { m_contentInsets = insets, setNeedsLayout(); }
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& insets) { m_titleInsets = insets, setNeedsLayout(); }
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& insets) { m_imageInsets = insets, setNeedsLayout(); }
    // Dims the image while highlighted when no highlighted image is set.
    void setAdjustsImageWhenHighlighted(bool adjusts) { m_adjustsImage = adjusts, setNeedsDisplay(); }

    std::string displayText() const override { return currentTitle(); }
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

protected:
    void stateDidChange() override;

private:
    template <class T> static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
    void refresh();

    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, std::shared_ptr<Image>> m_images;
    std::map<unsigned, std::shared_ptr<Image>> m_backgroundImages;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    EdgeInsets m_contentInsets;
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
    bool m_adjustsImage = true;
};

} // namespace ui
