// Fixture for the Wi-Fi transfer: a fresh home and store, the server bound to
// loopback on a free port with a short idle timeout, the transfer page in the
// headless host's key window, and helpers to upload over raw HTTP and to wait
// for the page's counts.
#pragma once

#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/bookdata/BookStoreTest.h"
#include "tests/platform/net/RawHttp.h"
#include "tests/platform/ui/UiTest.h"
#include "wifitransfer/DUVOWifiTransferVCtrl.h"
#include "wifitransfer/WifiTransferSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

class WifiTransferFixture : public BookStoreTest {
protected:
    void SetUp() override
    {
        BookStoreTest::SetUp();
        testsupport::usePhoneScreen();
        setSetting(WifiTransferSettings::kAddressKey, "127.0.0.1");
        setSetting(WifiTransferSettings::kPortKey, "0");
        setSetting(WifiTransferSettings::kIdleTimeoutKey, "1");
        window = host.keyWindow();
    }
    void TearDown() override
    {
        page.reset(); // stops the server and waits for its connections
        window.reset();
        ui::Application::shared().reset();
        for (const auto& name : m_settings)
            ::unsetenv(name.c_str());
        BookStoreTest::TearDown();
    }

    void setSetting(const char* key, const std::string& value)
    {
        std::string name = foundation::Settings::environmentName(key);
        ::setenv(name.c_str(), value.c_str(), 1);
        m_settings.push_back(name);
    }

    // The page as the shelf shows it: pushed in a navigation stack.
    void openPage(DUVOWifiTransferVCtrl::NetworkLookup lookup = nullptr)
    {
        page = lookup ? std::make_shared<DUVOWifiTransferVCtrl>(std::move(lookup))
                      : std::make_shared<DUVOWifiTransferVCtrl>();
        window->setRootViewController(DUVOBaseNavCtrl::make(page));
        host.advance(0);
    }
    std::uint16_t port() const { return page->httpServer() ? page->httpServer()->port() : 0; }

    // Loads the page as a browser does, which resets the counts.
    void loadPageInBrowser()
    {
        EXPECT_EQ(rawhttp::status(rawhttp::reply(port(), rawhttp::get("/"))), 200);
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return page->fileStateNumber()->text() == DUVOWifiTransferVCtrl::kBrowserConnected; }));
    }

    std::string upload(
        const std::vector<rawhttp::Part>& parts, const std::string& boundary = "----Boundary7MA4")
    {
        return rawhttp::reply(port(),
            rawhttp::post("/?action=addBook", "multipart/form-data; boundary=" + boundary,
                rawhttp::multipart(boundary, parts)));
    }

    bool waitForCounts(int success, int fail)
    {
        bool reached
            = testsupport::waitFor([&] { return page->successNum() == success && page->failNum() == fail; });
        foundation::RunLoop::drain();
        return reached && page->successNum() == success && page->failNum() == fail;
    }

    // Local text books on the shelf, by name, with how often each appears.
    static std::map<std::string, int> shelf()
    {
        std::map<std::string, int> names;
        for (const auto& book : RCBookInfoManager::getAllBooks().value_or(RCBookInfoManager::Books {})) {
            if (book->bookType().value_or(0) == 2)
                ++names[book->bookName().value_or("")];
        }
        return names;
    }

    // Saves a screenshot into the home, and into $READER_SCREENSHOT_DIR when set.
    std::shared_ptr<ui::Image> screenshot(const std::string& name)
    {
        host.advance(0);
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / name));
        keepForReview(home() / name);
        return shot;
    }

    std::filesystem::path wifiFolder() const { return documents() / "WiFiBook"; }
    std::map<std::string, std::string> wifiFiles() const
    {
        std::map<std::string, std::string> files;
        if (!std::filesystem::exists(wifiFolder()))
            return files;
        for (const auto& entry : std::filesystem::directory_iterator(wifiFolder())) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            files[entry.path().filename().string()] = text.str();
        }
        return files;
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DUVOWifiTransferVCtrl> page;

private:
    std::vector<std::string> m_settings;
};
