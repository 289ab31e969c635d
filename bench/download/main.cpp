// Measures opening a chapter that is not on the device, from the reader's ask
// to its first page drawn: the download manager fetches the text from the
// in-process stand-in, stores it, and the page is paginated and drawn. The
// baseline fetches the same text with a bare libcurl GET, parses the reply,
// and paginates and draws one page with the same paginator and page view.
// Both sides alternate, and the ratio of their medians is printed.
#include "account/DUVOApplication.h"
#include "bench/support/Median.h"
#include "bench/support/Resident.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Renderer.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOReaderView.h"
#include "reader/PaginateManager.h"
#include "reader/ReadingDownloadManager.h"
#include "tools/bookservice/BookService.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kRuns = 30;
constexpr const char* kBook = "30001";
// A free chapter: every opening fetches its text (a chapter for sale would
// meet the purchase offer instead).
constexpr const char* kChapter = "3000103";

class FixedText : public PageTextSource {
public:
    std::u16string text;
    std::optional<std::u16string> readChapterContent() override { return text; }
    BookType bookType() const override { return BookType::OnlineNovel; }
    std::optional<std::string> currentChapterName() override { return std::string("第三章 旧账本"); }
    std::uint32_t txtMarkId() const override { return 0; }
    void persistentOffset(std::int64_t) override { }
};

size_t collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The first page of the current layout, drawn as the reader draws it.
void drawFirstPage(DUVOReaderView& view)
{
    view.setContentText(PaginateManager::sharePaginateManager().stringOfPage(0));
    view.renderView();
    ui::Renderer::snapshot(view, 2, true);
}

} // namespace

int main()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
    std::string home = (std::filesystem::temp_directory_path() / "bench-download-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return 1;
    foundation::AppHome::setRoot(home);
    net::Reachability::setOverride(true);
    bookservice::BookService service(std::string(READER_SOURCE_DIR) + "/tools/bookservice/data",
        std::filesystem::path(home) / "shop.json");
    if (service.start() == 0) {
        std::fprintf(stderr, "cannot start the stand-in\n");
        return 1;
    }
    setenv(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str(),
        service.baseUrl().c_str(), 1);
    auto user = std::make_shared<User>();
    user->passid = 7;
    DUVOApplication::sharedApplication().setUser(user);
    RCCoreDataManager::defaultManager();

    auto& downloads = ReadingDownloadManager::shareReaderContentManager();
    auto& chapters = ChapterManager::shareChapterManager();
    auto& pages = PaginateManager::sharePaginateManager();
    pages.setSettingsProvider([] { return ReaderTextSettings { 18, 0 }; });
    chapters.setBookType(BookType::OnlineNovel);
    bool stored = false;
    downloads.downloadBookCatalog(
        kBook, [&](const foundation::Value&) { stored = true; }, nullptr, false);
    foundation::RunLoop::runUntil([&] { return stored; }, 30);
    chapters.setBookId(std::string(kBook));
    chapters.setChapterId(std::string(kChapter));
    auto chapter = chapters.currentChapterInfo();
    if (!chapter) {
        std::fprintf(stderr, "no catalogue\n");
        return 1;
    }
    DUVOReaderView view({ 0, 0, 335, 590 });

    // A refusal ends the wait at once instead of after 30 s; it is counted.
    int refused = 0;
    auto app = [&] {
        bool arrived = false, failed = false;
        downloads.chapterContent(
            chapter, [&](const foundation::Value&) { arrived = true; },
            [&](const std::string&, const foundation::Value&) { failed = true; });
        foundation::RunLoop::runUntil([&] { return arrived || failed; }, 30);
        refused += arrived ? 0 : 1;
        pages.setSource(nullptr);
        pages.paginate();
        drawFirstPage(view);
    };

    const std::string url = DUVONetworkAPIClient::absoluteURL(
        DUVORequest::getChapterContentWithBookID(std::string(kBook), std::string(kChapter))->path());
    CURL* easy = curl_easy_init();
    FixedText fixed;
    auto bare = [&] {
        std::string body;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(easy);
        auto reply = foundation::Value::parse(body, nullptr, false);
        std::string text = reply.is_object() ? reply.value("content", "") : "";
        fixed.text = chapters.transferContentFormat(text);
        pages.setSource(&fixed);
        pages.paginate();
        drawFirstPage(view);
    };

    // The first opening, from the app's resident size before it.
    RCBookManager::deleteBookTextWithBookID(kBook);
    const double residentBefore = benchsupport::residentMegabytes();
    benchsupport::resetPeakResident();
    app();
    const double openPeak = benchsupport::peakResidentMegabytes() - residentBefore;
    for (int i = 0; i < 3; ++i) {
        RCBookManager::deleteBookTextWithBookID(kBook);
        app();
        bare();
    }
    std::vector<double> appTimes;
    std::vector<double> bareTimes;
    for (int i = 0, again = 0; i < kRuns; ++i) {
        // Not on the device again; removing it is not part of opening it.
        RCBookManager::deleteBookTextWithBookID(kBook);
        const int refusedBefore = refused;
        const double opening = benchsupport::medianMilliseconds(app, 1);
        if (refused != refusedBefore && again++ < 20) {
            --i; // a refusal is not an opening: that run is made again
            continue;
        }
        appTimes.push_back(opening);
        bareTimes.push_back(benchsupport::medianMilliseconds(bare, 1));
    }
    std::sort(appTimes.begin(), appTimes.end());
    std::sort(bareTimes.begin(), bareTimes.end());
    const double appMedian = appTimes[appTimes.size() / 2];
    const double bareMedian = bareTimes[bareTimes.size() / 2];
    std::printf(
        "a chapter not on the device to its first page drawn, %d alternating runs (medians)\n", kRuns);
    std::printf("  bare libcurl GET + paginate + draw     %8.2f ms\n", bareMedian);
    std::printf("  reader's download + store + page       %8.2f ms\n", appMedian);
    std::printf("  ratio reader / bare                    %8.2f  (goal <= 1.3)\n", appMedian / bareMedian);
    std::printf("  peak resident of the first opening     %+8.1f MB above the app before it\n", openPeak);
    if (refused > 0)
        std::printf("  openings refused by the manager        %8d (not timed; made again)\n", refused);
    curl_easy_cleanup(easy);
    pages.setSource(nullptr);
    pages.setSettingsProvider(nullptr);
    service.stop();
    std::filesystem::remove_all(home);
    return 0;
}
