// A real browser against the app's server: headless Chromium loads the upload
// page from loopback and sends two text files through the page's own form; the
// books land on the shelf and their text reads back through the reader's model.
#include "tests/support/HeadlessChromium.h"
#include "tests/wifitransfer/WifiTransferFixture.h"

#include "platform/foundation/Gb18030.h"
#include "platform/foundation/Unicode.h"
#include "reader/ChapterManager.h"

namespace {

// Drives the upload page through Chromium's DevTools commands and then compares three views of the
// same transfer: the summary text in the browser, the counts on the app's page, and the stored
// files with their shelf entries. One sample goes out as GB18030 and the other as UTF-8, so
// reading both back shows that the reader handles either encoding. The reading goes through the
// shared ChapterManager, which outlives a test; TearDown therefore closes the book and sets the
// type to OnlineNovel before the fixture takes its home down.
class BrowserUploadTest : public WifiTransferFixture {
protected:
    void TearDown() override
    {
        ChapterManager::shareChapterManager().closeBook();
        ChapterManager::shareChapterManager().setBookType(ChapterManager::OnlineNovel);
        WifiTransferFixture::TearDown();
    }
    static std::u16string readLocalText(const std::string& name)
    {
        auto& chapters = ChapterManager::shareChapterManager();
        // The shared manager may still hold the book of the previous call, as it does on the
        // test's second read, so each read starts by closing it.
        chapters.closeBook();
        chapters.setBookType(ChapterManager::LocalText);
        chapters.setTxtBookName(name);
        // Missing content turns into an empty string, so a failed read shows up as a text that is
        // not found.
        return chapters.readChapterContent().value_or(u"");
    }
};

const std::string kGbText = "第一章 山雨\n\n山路上起了雾，他把书卷收进了行囊。\n";
const std::string kUtf8Text = "序章\n\n城里的灯一盏一盏亮了起来，她仍在等那封信。\n";

TEST_F(BrowserUploadTest, chromiumUploadsTwoTextFilesThroughThePageForm)
{
    ASSERT_TRUE(HeadlessChromium::executable()) << "Chromium is missing: scripts/setup installs it";
    auto files = home() / "browser-files";
    std::filesystem::create_directories(files);
    // Each stream is a temporary, so its file is flushed and closed at the end of the statement,
    // before Chromium reads it.
    std::ofstream(files / "山雨.txt", std::ios::binary) << foundation::Gb18030::encode(kGbText);
    std::ofstream(files / "等信.txt", std::ios::binary) << kUtf8Text;

    openPage();
    HeadlessChromium browser;
    ASSERT_TRUE(browser.launch(home() / "chromium-profile", home() / "chromium.log"));
    auto session = browser.openPage();
    ASSERT_TRUE(session);
    // DevTools sends page events only once the domain is enabled; without this, the wait for the
    // load event below would time out.
    ASSERT_TRUE(browser.call("Page.enable", foundation::Value::object(), *session));
    ASSERT_TRUE(browser.call("Page.navigate", { { "url", page->addressText() + "/" } }, *session));
    ASSERT_TRUE(browser.waitForEvent("Page.loadEventFired", *session));
    EXPECT_EQ(browser.evaluate(*session, "document.title"), "WiFi传书");
    // Loading the page tells the app a browser arrived.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return page->fileStateNumber()->text() == DUVOWifiTransferVCtrl::kBrowserConnected; }));

    // Depth 0 asks for the root without its children; only the root's nodeId is needed, as the
    // starting point of the query.
    auto document = browser.call("DOM.getDocument", { { "depth", 0 } }, *session);
    ASSERT_TRUE(document);
    auto input = browser.call("DOM.querySelector",
        { { "nodeId", (*document)["root"]["nodeId"] }, { "selector", "#file-input" } }, *session);
    ASSERT_TRUE(input);
    ASSERT_TRUE(browser.call("DOM.setFileInputFiles",
        { { "nodeId", (*input)["nodeId"] },
            { "files", { (files / "山雨.txt").string(), (files / "等信.txt").string() } } },
        *session));
    EXPECT_EQ(
        browser.evaluate(*session, "document.getElementById('summary').textContent"), "已选择 2 个文件");
    auto chosen = home() / "upload-page-chosen.png";
    ASSERT_TRUE(browser.screenshot(*session, chosen));
    keepForReview(chosen);

    // The click returns before the upload is over, so the next script hands back a promise that
    // looks at the body's data-state every 20 ms and resolves with the summary once it reads
    // "done".
    browser.evaluate(*session, "document.getElementById('upload-button').click()");
    auto summary = browser.evaluate(*session,
        "new Promise(done => { const check = () => document.body.dataset.state === 'done'"
        " ? done(document.getElementById('summary').textContent) : setTimeout(check, 20); check(); })");
    EXPECT_EQ(summary, "全部完成：已上传 2 个，失败 0 个");
    auto uploaded = home() / "upload-page-done.png";
    ASSERT_TRUE(browser.screenshot(*session, uploaded));
    keepForReview(uploaded);

    ASSERT_TRUE(waitForCounts(2, 0));
    EXPECT_EQ(shelf(), (std::map<std::string, int> { { "山雨.txt", 1 }, { "等信.txt", 1 } }));
    EXPECT_EQ(wifiFiles()["山雨.txt"], foundation::Gb18030::encode(kGbText)); // stored as sent
    std::u16string gb = readLocalText("山雨.txt");
    std::u16string utf8 = readLocalText("等信.txt");
    EXPECT_NE(
        gb.find(foundation::Unicode::toUtf16("山路上起了雾，他把书卷收进了行囊。")), std::u16string::npos)
        << foundation::Unicode::toUtf8(gb);
    EXPECT_NE(utf8.find(foundation::Unicode::toUtf16("城里的灯一盏一盏亮了起来，她仍在等那封信。")),
        std::u16string::npos)
        << foundation::Unicode::toUtf8(utf8);
}

} // namespace
