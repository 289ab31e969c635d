// Fixture for the reader's bars: a fresh store and home, the manual clock, a
// key window on the headless host, a logged-in reader with a fresh settings
// row, the chapter model reset, and statistics counting switched on.
#pragma once

#include "account/DUVOApplication.h"
#include "bookdata/Model.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "reader/ChapterManager.h"
#include "reader/controls/ReaderSettingManager.h"
#include "stats/RCCommon.h"
#include "stats/VOZivEruva.h"
#include "tests/bookdata/BookStoreTest.h"
#include "tests/platform/ui/UiTest.h"

class ReaderBarsFixture : public BookStoreTest {
protected:
    void SetUp() override
    {
        BookStoreTest::SetUp();
        testsupport::usePhoneScreen();
        auto user = std::make_shared<User>();
        user->passid = 42;
        DUVOApplication::sharedApplication().setUser(user);
        settings().setReaderSetting(nullptr);
        resetChapters();
        foundation::UserDefaults::standard().setString(VOZivEruva::kEncryptDecodeKey, "0123456789abcdef");
        window = host.keyWindow();
    }
    void TearDown() override
    {
        window.reset();
        ui::Application::shared().reset();
        settings().setReaderSetting(nullptr);
        resetChapters();
        DUVOApplication::sharedApplication().setUser(nullptr);
        BookStoreTest::TearDown();
    }
    static ReaderSettingManager& settings() { return ReaderSettingManager::shareUserDataManager(); }
    static ChapterManager& chapters() { return ChapterManager::shareChapterManager(); }
    static void resetChapters()
    {
        chapters().closeBook();
        chapters().setBookType(ChapterManager::OnlineNovel);
        chapters().setHasChapters(true);
    }
    // A novel with `count` chapters "第1章"..., open at chapter `index`.
    void openNovel(int count, int index)
    {
        foundation::Value catalogue = foundation::Value::array();
        for (int i = 0; i < count; ++i)
            catalogue.push_back(
                { { "id", "c" + std::to_string(i) }, { "title", "第" + std::to_string(i + 1) + "章" } });
        RCChapterInfoManager::createChapterInfoWithCatalogs(catalogue, 0, "7");
        waitForWriters();
        chapters().setBookId("7");
        chapters().changeCurrentChapterIDWithIndex(index);
    }
    // How often each statistics event was counted.
    static int eventCount(const std::string& id)
    {
        auto counts = RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName);
        return counts.contains(id) ? std::stoi(counts[id].get<std::string>()) : 0;
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
};
