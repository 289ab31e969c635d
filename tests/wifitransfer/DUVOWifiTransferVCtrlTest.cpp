/*
 * Checks what the transfer page shows while its server runs, when the server can't start, and as
 * results come in, and that the server ends with the page. The labels are read straight from the
 * page object, with a few pixel checks for colours. The results test sends no uploads but hands
 * dictionaries to wifiConnectAction, which isolates the rules for counts and labels. The network
 * test passes in its own lookup, so its outcome doesn't depend on the machine's network.
 */
#include "tests/wifitransfer/WifiTransferFixture.h"

#include "wifitransfer/DUVOWiFiHTTPConnection.h"

#include "platform/services/Analytics.h"
#include "tests/platform/ui/UiTest.h"

namespace {

class DUVOWifiTransferVCtrlTest : public WifiTransferFixture {
protected:
    // Builds the dictionary that wifiConnectAction takes. State 0 restarts the counts, 1 is a
    // received file and 2 a failed one; the tests use 7 as a state that must change nothing.
    static foundation::Value info(int state, const std::string& name)
    {
        return { { DUVOWiFiHTTPConnection::kStateKey, state },
            { DUVOWiFiHTTPConnection::kFileNameKey, name } };
    }
};

TEST_F(DUVOWifiTransferVCtrlTest, theRunningPageShowsTheAddressItListensOn)
{
    openPage();
    ASSERT_TRUE(page->httpServer() && page->httpServer()->isRunning());
    EXPECT_EQ(page->httpServer()->options().address, "127.0.0.1");
    // The fixture asks for port 0, which lets the system choose a free one, so the expected text
    // is built from the port actually in use.
    EXPECT_EQ(page->wifiAddressLabel()->text(), "http://127.0.0.1:" + std::to_string(port()));
    EXPECT_EQ(page->fileStateNumber()->text(), "在电脑浏览器地址栏输入");
    EXPECT_EQ(page->fileState()->text(), "");
    EXPECT_FALSE(page->linkBgImgV()->isHidden());
    // Loopback is no Wi-Fi.
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->wifiNameLabel()->text().empty(); }));
    EXPECT_EQ(page->wifiNameLabel()->text(), "已连接有线网络");

    // The image has two pixels per layout point, hence the factors of 2 below; the mask drops the
    // top byte so that only the colour is compared.
    auto shot = screenshot("wifi-transfer-page.png");
    // One navigation bar, the app's dark one, with the title in light ink; then
    // the page's light grey, the address box's white.
    EXPECT_EQ(shot->pixel(20, 2 * 40) & 0xFFFFFF, 0x3A3A3Au);
    EXPECT_EQ(shot->pixel(20, 2 * 70) & 0xFFFFFF, 0xF4F5F7u);
    EXPECT_GT(testsupport::inkedPixels(*shot, { 140, 20, 95, 44 }, 2,
                  [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }),
        100);
    EXPECT_EQ(shot->pixel(20, 2 * 600) & 0xFFFFFF, 0xF4F5F7u);
    EXPECT_EQ(shot->pixel(2 * 40, 2 * 340) & 0xFFFFFF, 0xFFFFFFu);
    // The state image is drawn: its centre is not the background.
    EXPECT_NE(shot->pixel(375, 2 * 150) & 0xFFFFFF, 0xF4F5F7u);
}

TEST_F(DUVOWifiTransferVCtrlTest, theNameLineSaysWhichNetworkThePageIsOn)
{
    struct Case {
        net::NetworkLink link;
        const char* text;
    } cases[] = {
        { { true, "书房的网络" }, "已连接WiFi名称为\"书房的网络\"" },
        { { true, std::nullopt }, "已连接WiFi名称为\"Not Found\"" },
        { { false, std::nullopt }, "已连接有线网络" },
    };
    for (const auto& c : cases) {
        std::string asked;
        // The lookup writes into a local of this round through a reference, so the page holding it
        // has to be gone before the round ends.
        openPage([&asked, link = c.link](const std::string& interfaceName) {
            asked = interfaceName;
            return link;
        });
        // The name isn't there yet when openPage returns; an empty label means the lookup hasn't
        // been answered.
        ASSERT_TRUE(testsupport::waitFor([&] { return !page->wifiNameLabel()->text().empty(); }));
        EXPECT_EQ(page->wifiNameLabel()->text(), c.text);
        EXPECT_EQ(asked, "lo"); // the interface the server listens on
        // The window's navigation stack and the fixture both hold the page, so both must let go
        // before it is destroyed and the next row starts afresh.
        window->setRootViewController(nullptr);
        page.reset();
    }
}

TEST_F(DUVOWifiTransferVCtrlTest, withoutTheLocalNetworkThePageSaysSoAndNoServerRuns)
{
    setSetting(WifiTransferSettings::kAddressKey, "192.0.2.77"); // on no interface here
    openPage();
    EXPECT_EQ(page->httpServer(), nullptr);
    EXPECT_EQ(page->fileStateNumber()->text(), "WiFi服务未启用");
    EXPECT_EQ(page->fileStateNumber()->font().pointSize, 16);
    // One sentence runs over two labels: this one and the prompt label checked next.
    EXPECT_EQ(page->wifiNameLabel()->text(), "请确认您的iPhone处于WiFi连接");
    EXPECT_EQ(page->promptLabel()->text(), "状态后重新访问本页面");
    EXPECT_EQ(page->wifiAddressLabel()->text(), "");
    EXPECT_TRUE(page->linkBgImgV()->isHidden());
    screenshot("wifi-transfer-no-network.png");
}

TEST_F(DUVOWifiTransferVCtrlTest, resultsUpdateTheCountsAndTheLastFileLine)
{
    openPage();
    // The rows build on each other, so their order matters: each expects the totals of all rows
    // before it. In the last-file line every ".txt" is dropped, not just a final one: "x.txt.txt"
    // becomes "x" and "书.txt已存在" becomes "书已存在".
    struct Step {
        foundation::Value info;
        const char* counts;
        const char* lastFile;
    } steps[] = {
        { info(1, "长篇小说.txt"), "成功：1, 失败：0", "[长篇小说] 传输成功" },
        { info(2, "a.txt"), "成功：1, 失败：1", "[a] 传输失败" },
        // Four characters or fewer leave the line as it was.
        { info(1, "ab.c"), "成功：2, 失败：1", "[a] 传输失败" },
        { info(1, "x.txt.txt"), "成功：3, 失败：1", "[x] 传输成功" },
        { info(2, "书.txt已存在"), "成功：3, 失败：2", "[书已存在] 传输失败" },
        { info(7, "ignored.txt"), "成功：3, 失败：2", "[书已存在] 传输失败" },
        { foundation::Value("not a dictionary"), "成功：3, 失败：2", "[书已存在] 传输失败" },
    };
    // Has to exist before the loop to record its events; the three rows with state 1 give the
    // three events expected below.
    services::Analytics::Recorder events;
    for (const auto& step : steps) {
        page->wifiConnectAction(step.info);
        EXPECT_EQ(page->fileStateNumber()->text(), step.counts) << step.info.dump();
        EXPECT_EQ(page->fileState()->text(), step.lastFile) << step.info.dump();
    }
    // Each received file, and nothing else, is counted with the analytics client.
    EXPECT_EQ(events.events(), std::vector<std::string>(3, "wifi_book_transform_success"));
    // A browser loading the page starts the counts again.
    page->wifiConnectAction(info(0, ""));
    EXPECT_EQ(page->successNum(), 0);
    EXPECT_EQ(page->failNum(), 0);
    EXPECT_EQ(page->fileStateNumber()->text(), "已连接请传书，上传过程中请勿关闭本页面");
    EXPECT_EQ(page->fileState()->text(), "");
    screenshot("wifi-transfer-connected.png");
}

TEST_F(DUVOWifiTransferVCtrlTest, theServerStopsWhenThePageGoesAway)
{
    openPage();
    // Copied now, because port() reads it from the page, which is gone by the time of the last
    // check.
    std::uint16_t serverPort = port();
    // Shows that the port accepts connections beforehand, so the failed connection at the end can
    // be put down to the page's going away.
    ASSERT_TRUE(rawhttp::Socket(serverPort).connected());
    window->setRootViewController(nullptr);
    page.reset();
    EXPECT_FALSE(rawhttp::Socket(serverPort).connected());
}

} // namespace
