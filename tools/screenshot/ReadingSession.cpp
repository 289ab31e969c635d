/*
 * Brings a real book onto the reading screen without the rest of the app. It starts an in-process
 * book service, points the base URL setting at it through the environment, fetches the book's
 * details, catalogue and chapter texts into the local store, and then makes the reading screen the
 * window's root. Each stage depends on the one before, and the first that fails ends the opening
 * with its message. Replies and store writes finish through the run loop, so the waits here keep
 * turning it instead of blocking.
 */
#include "tools/screenshot/ReadingSession.h"

#include "bookdata/BookServiceSettings.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/ValueReading.h"
#include "reader/ChapterManager.h"
#include "tools/guard/Guard.h"

#include <atomic>
#include <cstdlib>

namespace {

// Runs the main queue until the writes queued so far are in the store.
bool waitForStore()
{
    // The flag is shared with the queued block, which may still run after the wait has given up
    // and this frame is gone.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // This block goes in behind the writes already queued, so its turn coming up means they have
    // run.
    RCCoreDataManager::defaultManager().writerQueue().async([done] { done->store(true); });
    bool ok = guard::waitFor([&] { return done->load(); }, 60);
    foundation::RunLoop::drain();
    return ok;
}

// One request to the stand-in, answered (or failed) before it returns.
std::shared_ptr<DUVOResponse> fetch(const DUVORequest::Pointer& request)
{
    // A null result covers a timeout, an empty reply and any return code other than 1, so callers
    // need only one check.
    std::shared_ptr<DUVOResponse> reply;
    bool answered = false;
    DUVONetworkAPIClient::sharedClient().startPublicRequest(request, [&](std::shared_ptr<DUVOResponse> r) {
        reply = std::move(r);
        answered = true;
    });
    guard::waitFor([&] { return answered; }, 30);
    return reply && reply->retCode() == 1 ? reply : nullptr;
}

// The pointer leads into the reply's own data, so the caller has to keep the reply alive while
// using it. A null reply or one without object data gives null.
const foundation::Value* member(const std::shared_ptr<DUVOResponse>& reply, const char* key)
{
    const foundation::Value* object = reply ? reply->objectData() : nullptr;
    return object ? foundation::ValueReading::member(*object, key) : nullptr;
}

} // namespace

ReadingSession::ReadingSession() = default;

ReadingSession::~ReadingSession()
{
    // The screen and its navigation are let go before the service stops, and the drain then runs
    // what is still queued while the base URL variable is still set.
    m_screen.reset();
    m_navigation.reset();
    if (m_service) {
        m_service->stop();
        foundation::RunLoop::drain();
        unsetenv(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str());
    }
}

std::filesystem::path ReadingSession::dataFolder()
{
    // The environment variable wins over the data folder in the source tree.
    if (const char* folder = std::getenv("READER_BOOKSERVICE_DATA"))
        return folder;
    return std::filesystem::path(READER_SOURCE_DIR) / "tools" / "bookservice" / "data";
}

std::optional<std::string> ReadingSession::startService()
{
    // A second book opened in the same session reuses the running service.
    if (m_service)
        return std::nullopt;
    m_service = std::make_unique<bookservice::BookService>(dataFolder());
    // A zero from start means failure.
    if (m_service->start() == 0)
        return "the book stand-in could not start";
    const std::string name = foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key);
    // The last argument makes this replace a value already in the environment.
    setenv(name.c_str(), m_service->baseUrl().c_str(), 1);
    return std::nullopt;
}

std::optional<std::string> ReadingSession::download(const std::string& bookId)
{
    auto info = fetch(DUVORequest::getBookInfoWithBookID(bookId, 0));
    const foundation::Value* book = member(info, "data");
    if (!book || !book->is_object())
        return "no book " + bookId + " in the stand-in";
    RCBookInfoManager::createBookInfoWithParams(*book);
    auto catalogue = fetch(DUVORequest::updateChapterWithBookID(bookId, std::nullopt, 0));
    const foundation::Value* chapters = member(catalogue, "data");
    // An empty catalogue is refused here, so the code below always has at least one chapter to ask
    // for.
    if (!chapters || !chapters->is_array() || chapters->empty())
        return "book " + bookId + " has no catalogue";
    RCChapterInfoManager::createChapterInfoWithCatalogs(*chapters, 0, bookId);
    // The catalogue has to be in the store before the chapter texts are requested and written.
    if (!waitForStore())
        return "the store did not take the catalogue";
    // Every chapter's text, asked for together.
    auto left = std::make_shared<std::size_t>(chapters->size());
    for (const auto& chapter : *chapters) {
        // The id may come as a number or as a string: 12 and "12" both give "12", and a missing id
        // gives an empty string.
        std::string chapterId = chapter.contains("id") && chapter["id"].is_number_integer()
            ? std::to_string(chapter["id"].get<long long>())
            : chapter.value("id", std::string());
        DUVONetworkAPIClient::sharedClient().startPublicRequest(
            DUVORequest::getChapterContentWithBookID(bookId, chapterId),
            [bookId, chapterId, left](std::shared_ptr<DUVOResponse> reply) {
                // Counted down before the content is looked at, so a reply without text also
                // brings the wait nearer its end. With three chapters the count goes 3, 2, 1, 0,
                // whatever order the replies come in.
                --*left;
                const foundation::Value* content = member(reply, "content");
                if (content && content->is_string()
                    && !RCBookManager::defaultManager().writeBookTextWithBookID(
                        bookId, chapterId, content->get<std::string>()))
                    foundation::Log::error("Screenshot session: chapter " + chapterId + " not written");
            });
    }
    if (!guard::waitFor([&] { return *left == 0; }, 120))
        return "the chapter texts did not arrive";
    return std::nullopt;
}

std::optional<std::string> ReadingSession::openBook(ui::Window& window, const std::string& bookId)
{
    if (auto failure = startService())
        return failure;
    if (auto failure = download(bookId))
        return failure;
    auto& book = ChapterManager::shareChapterManager();
    // The chapter manager is shared, so whatever book it held is closed before this one's type,
    // entry and id are set, and all of that is in place before the screen is created.
    book.closeBook();
    book.setBookType(ChapterManager::OnlineNovel);
    book.setHasChapters(true);
    book.setBookEnterType(ChapterManager::Bookshelf);
    book.setBookId(bookId);
    m_screen = DUVOFolivo::init();
    m_navigation = DUVOBaseNavCtrl::make(m_screen);
    window.setRootViewController(m_navigation);
    foundation::RunLoop::drain();
    // Called by hand because the screen is installed as the root's first page, with no push whose
    // end would report a finished transition.
    m_screen->updateViewAfterTransitionFinished();
    // Layout goes on after the call above returns, so the run loop is turned until the screen
    // reports it is done, for at most 60 seconds.
    guard::waitFor([&] { return !m_screen->isLayingOut(); }, 60);
    foundation::RunLoop::drain();
    return std::nullopt;
}
