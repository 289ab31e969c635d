// PageBackVCtrl is the back of a page in the page-curl style: the page's
// left-right mirror image, shown at alpha 0.8 on grey. The reading screen
// fills one per back the page view controller asks for and keeps its
// bookkeeping (page, page count, chapter, text slice) to find the neighbours.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>
#include <string>

class PageBackVCtrl : public DUVOBaseVCtrl {
public:
    static constexpr double kImageAlpha = 0.8;

    PageBackVCtrl();

    void viewDidLoad() override;
    // Captures the controller's view mirrored and shows it.
    void updateWithViewController(ui::ViewController& controller);
    // The view's bounds, mirrored left to right, at the screen's scale.
    static std::shared_ptr<ui::Image> captureView(ui::View& view);

    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    std::shared_ptr<ui::Image> image() const { return m_image; }

    int currentPage = 0;
    int totalPage = 0;
    std::string currentChapterId;
    unsigned txtMarkId = 0;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Image> m_image;
};
