#include "tests/wifitransfer/WifiTransferFixture.h"

#include "wifitransfer/DUVOWiFiHTTPConnection.h"

namespace {

class DUVOWifiTransferVCtrlTest : public WifiTransferFixture {
protected:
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
    EXPECT_EQ(page->wifiAddressLabel()->text(), "http://127.0.0.1:" + std::to_string(port()));
    EXPECT_EQ(page->fileStateNumber()->text(), "在电脑浏览器地址栏输入");
    EXPECT_EQ(page->wifiNameLabel()->text(), "已连接WiFi名称为\"lo\"");
    EXPECT_EQ(page->fileState()->text(), "");
    EXPECT_FALSE(page->linkBgImgV()->isHidden());

    auto shot = screenshot("wifi-transfer-page.png");
    // The header's blue, the page's light grey, the address box's white.
    EXPECT_EQ(shot->pixel(20, 20) & 0xFFFFFF, 0x2684D6u);
    EXPECT_EQ(shot->pixel(20, 600) & 0xFFFFFF, 0xF4F5F7u);
    EXPECT_EQ(shot->pixel(2 * 40, 2 * 340) & 0xFFFFFF, 0xFFFFFFu);
    // The state image is drawn: its centre is not the background.
    EXPECT_NE(shot->pixel(375, 2 * 150) & 0xFFFFFF, 0xF4F5F7u);
}

TEST_F(DUVOWifiTransferVCtrlTest, withoutTheLocalNetworkThePageSaysSoAndNoServerRuns)
{
    setSetting(WifiTransferSettings::kAddressKey, "192.0.2.77"); // on no interface here
    openPage();
    EXPECT_EQ(page->httpServer(), nullptr);
    EXPECT_EQ(page->fileStateNumber()->text(), "WiFi服务未启用");
    EXPECT_EQ(page->fileStateNumber()->font().pointSize, 16);
    EXPECT_EQ(page->wifiNameLabel()->text(), "请确认您的iPhone处于WiFi连接");
    EXPECT_EQ(page->promptLabel()->text(), "状态后重新访问本页面");
    EXPECT_EQ(page->wifiAddressLabel()->text(), "");
    EXPECT_TRUE(page->linkBgImgV()->isHidden());
    screenshot("wifi-transfer-no-network.png");
}

TEST_F(DUVOWifiTransferVCtrlTest, resultsUpdateTheCountsAndTheLastFileLine)
{
    openPage();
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
    for (const auto& step : steps) {
        page->wifiConnectAction(step.info);
        EXPECT_EQ(page->fileStateNumber()->text(), step.counts) << step.info.dump();
        EXPECT_EQ(page->fileState()->text(), step.lastFile) << step.info.dump();
    }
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
    std::uint16_t serverPort = port();
    ASSERT_TRUE(rawhttp::Socket(serverPort).connected());
    window->setRootViewController(nullptr);
    page.reset();
    EXPECT_FALSE(rawhttp::Socket(serverPort).connected());
}

} // namespace
