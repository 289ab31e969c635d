// A home after a session that reads and buys books, unpacks packages, takes a
// Wi-Fi upload and keeps settings, secrets, statistics and a log: nothing the
// app made there is readable by other users. The session runs with an open
// umask (0), so whatever is made with the umask's mode instead of the app's
// own shows up wider than 0600 or 0700.
#include "tests/reader/ShopFixture.h"

#include "bookdata/RCBookManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "reader/controls/ReaderSettingManager.h"
#include "stats/RCCommon.h"
#include "tests/platform/net/RawHttp.h"
#include "wifitransfer/DUVOWifiTransferVCtrl.h"
#include "wifitransfer/WifiTransferSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class HomeModesTest : public ShopFixture {
protected:
    void SetUp() override
    {
        m_umask = ::umask(0);
        ShopFixture::SetUp();
        for (auto [key, value] : { std::pair { WifiTransferSettings::kAddressKey, "127.0.0.1" },
                 std::pair { WifiTransferSettings::kPortKey, "0" } }) {
            m_settings.push_back(foundation::Settings::environmentName(key));
            ::setenv(m_settings.back().c_str(), value, 1);
        }
    }
    void TearDown() override
    {
        m_wifiPage.reset();
        ui::Application::shared().reset();
        for (const auto& name : m_settings)
            ::unsetenv(name.c_str());
        ShopFixture::TearDown();
        ::umask(m_umask);
    }

    // Everything under `root` wider than the app makes it, one line each.
    static std::vector<std::string> tooWide(const fs::path& root)
    {
        std::vector<std::string> found;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
             it.increment(error)) {
            struct stat info { };
            if (::lstat(it->path().c_str(), &info) != 0)
                continue;
            const unsigned mode = info.st_mode & 07777;
            const bool folder = S_ISDIR(info.st_mode);
            if (mode & (folder ? ~0700u : ~0600u))
                found.push_back(fs::relative(it->path(), root).string() + " " + std::to_string(mode >> 6)
                    + std::to_string((mode >> 3) & 7) + std::to_string(mode & 7));
        }
        EXPECT_FALSE(error) << error.message();
        return found;
    }

    host::HeadlessHost m_host;
    std::shared_ptr<DUVOWifiTransferVCtrl> m_wifiPage;

private:
    mode_t m_umask = 022;
    std::vector<std::string> m_settings;
};

TEST_F(HomeModesTest, aUsedHomeHoldsNothingWiderThanTheAppMakesIt)
{
    // A home given on the command line that does not exist yet, nor its parent.
    const fs::path above = home() / "above";
    foundation::AppHome::setRoot(above / "home");
    ASSERT_TRUE(RCCoreDataManager::defaultManager().persistentStoreCoordinator());

    // Books: a chapter read, a batch package and a whole printed book unpacked.
    auto free = open(kNovel, BookType::OnlineNovel, 1);
    ASSERT_TRUE(free);
    std::string text;
    downloads().chapterContent(
        free, [&](const foundation::Value& value) { text = value.get<std::string>(); }, nullptr);
    ASSERT_TRUE(waitFor([&] { return !text.empty(); }));
    auto chapter = open(kNovel, BookType::OnlineNovel, 3);
    ASSERT_TRUE(chapter);
    std::optional<bool> batch;
    downloads().downloadBatchChapter(
        chapter, 3, std::nullopt, [&](const foundation::Value&) { batch = true; },
        [&](const std::string&, const foundation::Value&) { batch = false; });
    ASSERT_TRUE(waitFor([&] { return batch.has_value(); }));
    EXPECT_TRUE(*batch);
    open(kPrinted, BookType::PrintedBook, 1);
    bool printed = false;
    downloads().purchaseTushuWithBookID(
        kPrinted, [&](const foundation::Value&) { printed = true; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return printed; }));

    // A book uploaded over Wi-Fi.
    m_wifiPage = std::make_shared<DUVOWifiTransferVCtrl>();
    m_host.keyWindow()->setRootViewController(m_wifiPage);
    m_host.advance(0);
    ASSERT_TRUE(m_wifiPage->httpServer());
    const std::string boundary = "----Boundary7MA4";
    EXPECT_EQ(rawhttp::status(rawhttp::reply(m_wifiPage->httpServer()->port(),
                  rawhttp::post("/?action=addBook", "multipart/form-data; boundary=" + boundary,
                      rawhttp::multipart(boundary, { { "上传.txt", "第一章 渡口" } })))),
        200);
    ASSERT_TRUE(waitFor([&] { return m_wifiPage->successNum() == 1; }));

    // Settings, secrets, statistics and the log.
    auto& settings = ReaderSettingManager::shareUserDataManager();
    settings.setReaderSetting(nullptr);
    auto setting = settings.readerSetting();
    setting->setFontsize(setting->fontsize() + 1);
    settings.persistentReaderSetting(setting);
    foundation::UserDefaults::standard().setBool("HomeModesTest", true);
    ASSERT_TRUE(foundation::Keychain::set("HomeModesTest", "value"));
    EXPECT_TRUE(RCCommon::writeLaunchTimeToPlist());
    EXPECT_TRUE(RCCommon::writeActionToPlistForEventId("shelf_edit"));
    foundation::Log::crashReport("a line for the crash log");
    waitForWriters();

    // What the session left: the store, the chapters, the upload, the keys.
    for (const fs::path& made : { above / "home" / "Documents" / "Model.sqlite",
             above / "home" / "Documents" / "WiFiBook" / "上传.txt",
             above / "home" / "Library" / "Preferences" / foundation::UserDefaults::kFileName,
             foundation::Log::crashReportPath(), RCCommon::pathForFileName(RCCommon::kLaunchFileName) })
        EXPECT_TRUE(fs::exists(made)) << made;
    EXPECT_TRUE(RCBookManager::defaultManager().isExistBookTextWithBookID(kNovel, "3000104"));
    EXPECT_EQ(tooWide(home() / "above"), std::vector<std::string> {});
    struct stat info { };
    ASSERT_EQ(::stat(above.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the folder made above the home";
    foundation::AppHome::setRoot(home());
}

} // namespace
