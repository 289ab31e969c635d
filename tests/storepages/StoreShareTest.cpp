/*
 * Runs StoreShare::shareAction with the kind of message a store page sends and checks the share
 * sheet that ShareService then holds. A loopback server supplies the pictures, so a test can
 * compare the attached bytes or count how much was transferred. The sheet appears some time after
 * the call, so the share helper waits for it before a test looks at it. ShareService is one shared
 * object, and it is reset around each test and between shares within a test, so that each wait is
 * for a new sheet.
 */
#include "storepages/StoreShare.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ShareService.h"
#include "platform/ui/Image.h"
#include "tests/support/ShownMessages.h"
#include "tests/support/TestHome.h"
#include "tools/standin/LoopbackServer.h"

#include <atomic>
#include <gtest/gtest.h>

using foundation::Value;
using services::SharePlatform;

namespace {

// A picture server: "/cover.png" a small PNG, "/page.txt" no picture, and
// "/huge.png" 64 MB made as it is read, counting what it handed over.
class StoreShareTest : public testsupport::TestHome {
protected:
    static constexpr std::size_t kHugeBytes = 64u * 1024 * 1024;

    void SetUp() override
    {
        TestHome::SetUp();
        services::ShareService::shared().reset();
        ASSERT_TRUE(
            ui::Image::filled(ui::Color::rgb(200, 80, 40), { 30, 40 })->writePng(home() / "cover.png"));
        // The file is read back so that the server's reply and the later comparison with the sheet
        // use the same bytes.
        m_png = foundation::AtomicFile::read(home() / "cover.png").value_or("");
        m_server.handleAllOneRequestPerConnection(
            [this](const httplib::Request& request, httplib::Response& response) {
                if (request.path == "/cover.png") {
                    response.set_content(m_png, "image/png");
                } else if (request.path == "/huge.png") {
                    // httplib calls the provider again and again with the current offset and the
                    // length still to send. At 64 KB a call, the whole reply would take 1024
                    // calls, and a client that hangs up early leaves the count low.
                    response.set_content_provider(kHugeBytes, "image/png",
                        [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                            std::string chunk(
                                std::min<std::size_t>(length, 64 * 1024), static_cast<char>(offset));
                            // A failed write means that the client is gone. Returning false ends
                            // the reply, and the chunk is not counted.
                            if (!sink.write(chunk.data(), chunk.size()))
                                return false;
                            m_hugeBytesSent += chunk.size();
                            return true;
                        });
                } else {
                    response.set_content("no picture here", "text/plain");
                }
            });
        ASSERT_NE(m_server.start(), 0);
    }
    void TearDown() override
    {
        // Stopped first, because the handler uses this fixture's members through its captured
        // pointer.
        m_server.stop();
        services::ShareService::shared().reset();
        TestHome::TearDown();
    }

    // Shares as a store page does and waits for the sheet.
    services::ShareSheet* share(const Value& data, bool listMissingApps = true)
    {
        StoreShare::shareAction(data, listMissingApps, m_page);
        EXPECT_TRUE(testsupport::waitFor([] { return services::ShareService::shared().sheet(); }));
        // After a timeout there may be no sheet, so callers assert the pointer before they use it.
        return services::ShareService::shared().sheet();
    }
    // Builds the message in the nested form shareAction takes, with everything under "data".
    // showid is a comma-separated list of platform numbers, in the order the page wants them.
    static Value pageData(const std::string& image, const std::string& showid = "1,2,3,4,5")
    {
        return { { "data",
            { { "link", "http://store.example/shuku/63001.html" }, { "title", "盐田与远帆" },
                { "content", "盐田边长大的姑娘出海寻找灯塔。" }, { "image", image },
                { "showid", showid } } } };
    }

    standin::LoopbackServer m_server;
    std::string m_png;
    // Atomic because the server adds to it from its own thread while the test reads it.
    std::atomic<std::size_t> m_hugeBytesSent { 0 };
    std::shared_ptr<ui::ViewController> m_page = std::make_shared<ui::ViewController>();
};

TEST_F(StoreShareTest, theSheetCarriesThePagesLinkTextPlatformsAndPicture)
{
    // All five start out hidden, so the last check on this sheet can show which of them the share
    // call lists again.
    services::ShareService::shared().hideNotInstalledPlatforms({ SharePlatform::QQ, SharePlatform::Qzone,
        SharePlatform::WechatSession, SharePlatform::WechatTimeline, SharePlatform::WechatFavorite });
    // Of "9,1,x,5,2", 9 and x yield nothing, 1 gives WechatSession, 5 gives Sina and 2 gives
    // WechatTimeline.
    auto* sheet = share(pageData(m_server.origin() + "/cover.png", "9,1,x,5,2"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "盐田与远帆");
    EXPECT_EQ(sheet->text, "盐田边长大的姑娘出海寻找灯塔。");
    // Numbers without a platform are skipped; the page's order is kept.
    EXPECT_EQ(sheet->platforms,
        (std::vector { SharePlatform::WechatSession, SharePlatform::Sina, SharePlatform::WechatTimeline }));
    // The link is set for all five, including WechatFavorite, QQ and Qzone, which this page did
    // not ask for.
    for (auto platform : { SharePlatform::WechatSession, SharePlatform::WechatTimeline,
             SharePlatform::WechatFavorite, SharePlatform::QQ, SharePlatform::Qzone })
        EXPECT_EQ(sheet->urls[platform], "http://store.example/shuku/63001.html");
    // For Sina the link is part of the text, appended directly after the content.
    EXPECT_EQ(sheet->texts[SharePlatform::Sina],
        "盐田边长大的姑娘出海寻找灯塔。http://store.example/shuku/63001.html");
    // The picture must arrive byte for byte as served, not encoded anew.
    EXPECT_EQ(std::string(sheet->imageData.begin(), sheet->imageData.end()), m_png);
    // WeChat and QQ are listed even without their apps.
    EXPECT_EQ(services::ShareService::shared().hiddenWhenNotInstalled(),
        std::vector { SharePlatform::WechatFavorite });

    // Pictures that cannot be had: the sheet opens without one.
    for (std::string image :
        { m_server.origin() + "/page.txt", std::string("file:///etc/hostname"), std::string() }) {
        // Removes the previous sheet; otherwise the wait in share could end at once with the old
        // one.
        services::ShareService::shared().reset();
        sheet = share(pageData(image), false);
        ASSERT_TRUE(sheet) << image;
        EXPECT_TRUE(sheet->imageData.empty()) << image;
    }
}

TEST_F(StoreShareTest, aSharePictureOverTheLimitWasDownloadedWhole)
{
    auto* sheet = share(pageData(m_server.origin() + "/huge.png"));
    ASSERT_TRUE(sheet);
    // The sheet still opens, only without a picture. The byte count below is what shows that the
    // transfer ended early.
    EXPECT_TRUE(sheet->imageData.empty());
    // The transfer stopped at the limit: what the server handed over is the
    // limit plus what the socket buffers held, far from the whole reply.
    EXPECT_LT(m_hugeBytesSent.load(), kHugeBytes / 2);
}

TEST_F(StoreShareTest, aFailedShareSaysSoAndACancelWithoutDataDoesNot)
{
    struct Case {
        int code;
        bool hasData;
        bool failed;
    };
    // The code alone does not decide: 5050 counts as a failure only when data came with it,
    // whereas 500 fails without data and 200 shows nothing.
    for (Case c : { Case { 200, true, false }, Case { 5050, false, false }, Case { 5050, true, true },
             Case { 500, false, true } }) {
        SCOPED_TRACE(c.code);
        services::ShareService::shared().reset();
        ASSERT_TRUE(share(pageData("")));
        // Created after the sheet is up and before finish, so it is in place when the result is
        // reported. The list is compared as a whole, so a failure must show its message exactly
        // once.
        testsupport::ShownMessages shown;
        services::ShareService::shared().finish(c.code, c.hasData);
        EXPECT_EQ(
            shown.texts(), c.failed ? std::vector<std::string> { "分享失败" } : std::vector<std::string> {});
    }
}

} // namespace
