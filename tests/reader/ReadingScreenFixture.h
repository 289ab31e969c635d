// Fixture for the reading screen: the bars' fixture (store, home, manual
// clock, headless window, settings row) plus book "7" of our own prose in the
// store and on disk, and the screen pushed on a navigation stack as the shelf
// pushes it. The help overlay counts as seen unless a test says otherwise.
#pragma once

#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/Driving.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Device.h"
#include "reader/DUVOFolivo.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/PaginateManager.h"
#include "reader/ReaderStateManager.h"
#include "reader/controls/ReadingThemeManager.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/reader/ReaderBarsFixture.h"
#include "tests/support/ShownMessages.h"

#include <string>

class ReadingScreenFixture : public ReaderBarsFixture {
protected:
    static constexpr ui::Point kCentre { 187, 333 };
    static constexpr ui::Point kTopRight { 350, 60 };
    static constexpr ui::Point kBottomLeft { 25, 640 };

    void SetUp() override
    {
        ReaderBarsFixture::SetUp();
        ui::Device::current().reset();
        net::Reachability::setOverride(true);
        foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
        auto& layout = PaginateManager::sharePaginateManager();
        layout.setSettingsProvider(nullptr);
        layout.useMainScreen();
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider(nullptr);
        resetState();
        auto row = settings().readerSetting();
        row->setBrightness(0);
        settings().persistentReaderSetting(row);
    }
    void TearDown() override
    {
        if (screen) {
            waitForLayout(240); // the layout thread reads the book being closed
            screen->goBack();
        }
        screen.reset();
        navigation.reset();
        foundation::RunLoop::drain();
        resetState();
        net::Reachability::reset();
        ui::Device::current().reset();
        ReaderBarsFixture::TearDown();
    }
    static void resetState()
    {
        auto& state = ReaderStateManager::sharedReaderStateManager();
        state.updateState(0, "", "", false, false);
        state.setCatalogDownloadState(0);
        state.privateDownloadChapterQueue().clear();
    }

    // One paragraph of the ferry-town story, numbered so pages differ.
    static std::string paragraph(int chapter, int index)
    {
        static const char* const kLines[] = {
            "河面上的雾还没有散，摆渡的老人已经把船撑到了石阶下，等着第一个赶集的人。",
            "镇上的钟敲了七下，卖豆腐的李婶提着竹篮走来，篮子里盖着一块湿布，冒着白气。",
            "少年站在柳树下看了很久，终于把那封信从怀里掏出来，又小心地放了回去。",
            "午后的太阳晒得码头发烫，几只麻雀在晾着的渔网上跳来跳去，谁也不去赶它们。",
            "傍晚起了风，对岸的灯一盏一盏亮起来，像是有人在水面上撒了一把碎金。",
            "老人说这条河他走了三十年，深的地方没人量过，浅的地方脱了鞋就能走过去。",
        };
        return "　　第" + std::to_string(chapter + 1) + "章第" + std::to_string(index + 1) + "段。"
            + kLines[(chapter + index) % 6] + kLines[(chapter * 7 + index * 3) % 6] + "</p>";
    }
    static std::string chapterText(int chapter, int paragraphs)
    {
        std::string text;
        for (int i = 0; i < paragraphs; ++i)
            text += paragraph(chapter, i);
        return text;
    }
    static std::string chapterId(int index) { return "c" + std::to_string(index); }

    // Book "7" ("渡口", on the shelf) with `count` chapters of `paragraphs` each.
    void storeNovel(int count, int paragraphs)
    {
        RCBookInfoManager::createBookInfoWithParams({ { "id", "7" }, { "title", "渡口" } });
        foundation::Value catalogue = foundation::Value::array();
        for (int i = 0; i < count; ++i)
            catalogue.push_back({ { "id", chapterId(i) }, { "title", "第" + std::to_string(i + 1) + "章" } });
        RCChapterInfoManager::createChapterInfoWithCatalogs(catalogue, 0, "7");
        waitForWriters();
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID(
                "7", chapterId(i), chapterText(i, paragraphs)));
    }
    void setPagemode(int pagemode)
    {
        auto row = settings().readerSetting();
        row->setPagemode(pagemode);
        settings().persistentReaderSetting(row);
    }
    // The shelf's way in: the screen pushed, the book set, then opened.
    void openScreen(int pagemode)
    {
        setPagemode(pagemode);
        screen = DUVOFolivo::init();
        navigation = DUVOBaseNavCtrl::make(screen);
        window->setRootViewController(navigation);
        host::settle(host);
        screen->updateViewAfterTransitionFinished();
        waitForLayout();
        advance(0.1);
    }
    // Opens book "7" at chapter `chapter`, at its stored position.
    void openNovel7(int pagemode, int chapter)
    {
        chapters().setBookType(ChapterManager::OnlineNovel);
        chapters().setBookEnterType(ChapterManager::Bookshelf);
        chapters().setBookId("7");
        chapters().changeCurrentChapterIDWithIndex(chapter);
        openScreen(pagemode);
    }
    // Real time: a large text file under a busy machine may take minutes.
    void waitForLayout(double seconds = 60)
    {
        testsupport::waitFor([&] { return !screen || !screen->isLayingOut(); }, seconds);
        foundation::RunLoop::drain();
    }
    std::shared_ptr<DUVOReaderVCtrl> page() const { return screen->currentReaderPage(); }
    // "chapter:page" of the page on screen.
    std::string shown() const
    {
        auto p = page();
        if (!p)
            return "none";
        return (chapters().bookType() == ChapterManager::LocalText ? std::to_string(p->txtMarkId())
                                                                   : p->currentChapterId())
            + ":" + std::to_string(p->currentPage());
    }
    void tap(ui::Point point)
    {
        host.tap(point);
        advance(0.6); // any turn ends
    }
    // The offset stored on a chapter's record.
    std::int64_t storedOffset(const std::string& chapter)
    {
        waitForWriters();
        auto info = RCChapterInfoManager::getChapterInfoByChapterID(chapter, "7");
        return info ? info->integerValue("offset").value_or(-1) : -1;
    }
    std::string readingChapter()
    {
        waitForWriters();
        auto info = RCChapterInfoManager::getReadingChapterInfoByBookID("7");
        return info ? info->chapterID().value_or("") : "";
    }
    static std::size_t pageCount() { return PaginateManager::sharePaginateManager().pageCount(); }

    std::shared_ptr<DUVOFolivo> screen;
    std::shared_ptr<DUVOBaseNavCtrl> navigation;
    testsupport::ShownMessages messages;
};
