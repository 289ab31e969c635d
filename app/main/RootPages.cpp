/*
 * Supplies the root with its screens, each factory returning a newly made page that the caller
 * owns through the shared pointer. The tab, activity, recharge and novice pages share one layout
 * and differ in the title and image name passed to PlainPage. The recharge page has a type of its
 * own, which is how isRechargePage finds it again later. The two name queries read the shared
 * ChapterManager and turn an absent name into an empty string.
 */
#include "app/main/RootPages.h"

#include "app/DUVOBaseVCtrl.h"
#include "app/NavigationLook.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterManager.h"

namespace {

// A plain page with its title in the bar and its picture in the middle; it
// stands for a screen that the root opens until that screen is wired in.
class PlainPage : public DUVOBaseVCtrl {
public:
    // The image is kept by name and looked up in viewDidLoad, so making a page loads no picture.
    // The title goes to the base controller, from which viewDidLoad reads it for both the bar and
    // the label.
    PlainPage(std::string title, std::string image)
        : m_image(std::move(image))
    {
        setTitle(std::move(title));
    }
    void viewDidLoad() override
    {
        DUVOBaseVCtrl::viewDidLoad();
        view()->setBackgroundColor(ui::Color::rgb(246, 246, 246));
        NavigationLook::customNavigationTitle(*this, title());
        // The layout is worked out once, from the bounds the view has at load. In a view 320 wide
        // and 600 high the picture lies at x 128 and y 204 to 268, and the label starts at y 280,
        // 12 below it.
        double w = view()->bounds().width(), h = view()->bounds().height();
        auto picture = std::make_shared<ui::ImageView>(ui::Image::named(m_image));
        picture->setContentMode(ui::ContentMode::ScaleAspectFit);
        picture->setFrame({ (w - 64) / 2, h / 2 - 96, 64, 64 });
        picture->setAlpha(0.35);
        view()->addSubview(picture);
        auto label = std::make_shared<ui::Label>();
        label->setText(title());
        label->setFont(ui::Font::systemFont(15));
        label->setTextColor(ui::Color::rgb(170, 170, 170));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFrame({ 0, h / 2 - 20, w, 22 });
        view()->addSubview(label);
    }

    void viewWillAppear(bool animated) override
    {
        DUVOBaseVCtrl::viewWillAppear(animated);
        // The bar belongs to the navigation controller, not to this page, so its colour is set
        // again at each appearance in case another page changed it. A page shown without a
        // navigation controller has no bar to colour.
        if (auto nav = navigationController())
            nav->navigationBar()->setBarTintColor(NavigationLook::barColor());
    }

private:
    std::string m_image;
};

// The side menu's place until its screen is wired in: empty.
class EmptyMenuPage : public DUVOBaseVCtrl {
public:
    void viewDidLoad() override
    {
        DUVOBaseVCtrl::viewDidLoad();
        // Clear, so that what lies behind the menu shows through.
        view()->setBackgroundColor(ui::Color::clear());
    }
};

// Adds no behaviour to PlainPage; the type itself is the mark that isRechargePage tests for.
class RechargePlainPage : public PlainPage {
public:
    RechargePlainPage()
        : PlainPage("充值", "tab_book_store_selected")
    {
    }
};

} // namespace

std::shared_ptr<ui::ViewController> RootPages::makeBookshelf()
{
    return std::make_shared<PlainPage>("书架", "tab_book_shelf_selected");
}

std::shared_ptr<ui::ViewController> RootPages::makeBookStore()
{
    return std::make_shared<PlainPage>("书城", "tab_book_store_selected");
}

std::shared_ptr<ui::ViewController> RootPages::makeBookCategory()
{
    return std::make_shared<PlainPage>("分类", "tab_book_category_selected");
}

std::shared_ptr<ui::ViewController> RootPages::makeBookRanking()
{
    return std::make_shared<PlainPage>("排行", "tab_book_ranking_selected");
}

void RootPages::initBookShelfData(ui::ViewController& shelf) { (void)shelf; }

void RootPages::reloadWebView(ui::ViewController& page) { (void)page; }

std::shared_ptr<ui::ViewController> RootPages::makeLeftSideMenu()
{
    return std::make_shared<EmptyMenuPage>();
}

void RootPages::gotoFeedbackAction(ui::ViewController& leftMenu) { (void)leftMenu; }

std::shared_ptr<ui::ViewController> RootPages::makeAdWebPage()
{
    return std::make_shared<PlainPage>("活动", "tab_book_store_selected");
}

void RootPages::loadWebView(ui::ViewController& page, const std::string& link, bool withBridge)
{
    (void)page;
    (void)link;
    (void)withBridge;
}

std::shared_ptr<ui::ViewController> RootPages::makeRechargePage()
{
    return std::make_shared<RechargePlainPage>();
}

bool RootPages::isRechargePage(const ui::ViewController& page)
{
    // The pointer form of the cast gives null for another type instead of throwing. A PlainPage
    // with the same title and image would still not count as the recharge page.
    return dynamic_cast<const RechargePlainPage*>(&page) != nullptr;
}

std::shared_ptr<ui::ViewController> RootPages::makeNoviceAwardPage()
{
    return std::make_shared<PlainPage>("新手任务", "tab_book_ranking_selected");
}

void RootPages::syncRecentReadRecord() { }

std::string RootPages::currentBookName()
{
    return ChapterManager::shareChapterManager().currentBookName().value_or("");
}

std::string RootPages::currentChapterName()
{
    return ChapterManager::shareChapterManager().currentChapterName().value_or("");
}
