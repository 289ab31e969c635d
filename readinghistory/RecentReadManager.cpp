/*
 * Decides for each history action whether the book service takes part, then drives the service
 * client and RecentReadDataHelper. A reading place goes from syncRecentReadRecord either straight
 * into the local store or to the service first, whose answer becomes the record's upload flag.
 * uploadLastReadRecord later sends the records still flagged false in one batch. The recent-reads
 * page has its own list, which getListWithPage extends from the service or from the local store.
 */
#include "readinghistory/RecentReadManager.h"

#include "account/DUVOApplication.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "platform/services/Analytics.h"
#include "readinghistory/RecentReadDataHelper.h"
#include "stats/VOZivEruva.h"

#include <cmath>
#include <memory>

namespace {

std::function<bool()>& syncSwitchProvider()
{
    // A static inside the function is built on first use, so a provider can be installed even
    // while other files' globals are being set up.
    static std::function<bool()> provider;
    return provider;
}

std::function<CurrentReading()>& currentReadingProvider()
{
    static std::function<CurrentReading()> provider;
    return provider;
}

bool allPresent(std::initializer_list<const std::string*> texts)
{
    for (const auto* text : texts)
        if (text->empty())
            return false;
    return true;
}

} // namespace

void RecentReadManager::setSyncSwitchProvider(std::function<bool()> provider)
{
    syncSwitchProvider() = std::move(provider);
}

void RecentReadManager::setCurrentReadingProvider(std::function<CurrentReading()> provider)
{
    currentReadingProvider() = std::move(provider);
}

bool RecentReadManager::syncRecentRead()
{
    // An installed provider decides alone: when it says false, neither the session nor the setting
    // is asked.
    if (auto& provider = syncSwitchProvider())
        return provider();
    if (DUVOApplication::sharedApplication().syncRecentRead())
        return true;
    // Until the side menu's rows switch it, a setting can turn it on.
    const std::string setting = foundation::Settings::shared().string(kSyncRecentReadSetting);
    // The setting can only add a yes. It is reached after the session has said no, and other texts
    // such as "TRUE" count as off.
    return setting == "1" || setting == "true";
}

bool RecentReadManager::serverUse()
{
    if (!syncRecentRead())
        return false;
    auto user = DUVOApplication::sharedApplication().user();
    // Having no user at all does not rule the service out; only a user whose is_auto_register is 1
    // does.
    return !user || user->is_auto_register != 1;
}

void RecentReadManager::syncRecentReadRecord()
{
    if (auto& provider = currentReadingProvider())
        syncRecentReadRecord(provider());
}

void RecentReadManager::syncRecentReadRecord(const CurrentReading& reading)
{
    // Only online novels enter the history; other book types are dropped here, before any event is
    // counted.
    if (reading.bookType != 0)
        return;
    // Whole seconds, because historyItem sends whole seconds: 1000.9 is both stored and sent as
    // 1000.
    double now = std::floor(foundation::Date::now().timeIntervalSince1970);
    // Missing texts become empty ones, which the store and upload steps below refuse.
    std::string bookId = reading.bookId.value_or(""), chapterId = reading.chapterId.value_or("");
    std::string urlId = reading.urlId.value_or(""), bookName = reading.bookName.value_or("");
    if (serverUse()) {
        services::Analytics::event(kHistoryUploadEvent);
        VOZivEruva::event(kHistoryUploadEvent);
        uploadRecentReadRecordWithBookID(bookId, chapterId, urlId, bookName, now);
    } else {
        storeRecentReadRecordWithBookID(bookId, chapterId, urlId, bookName, now);
    }
}

void RecentReadManager::storeRecentReadRecordWithBookID(const std::string& bookID,
    const std::string& chapterID, const std::string& urlID, const std::string& bookName, double timestamp)
{
    if (!allPresent({ &bookID, &chapterID, &urlID, &bookName }))
        return;
    // Stored as not uploaded, so uploadLastReadRecord will pick it up once the service is in use.
    RecentReadDataHelper::insertRecentReadRecordWithBookID(
        bookID, chapterID, urlID, bookName, false, timestamp);
}

void RecentReadManager::uploadRecentReadRecordWithBookID(const std::string& bookID,
    const std::string& chapterID, const std::string& urlID, const std::string& bookName, double timestamp)
{
    if (!allPresent({ &bookID, &chapterID, &urlID, &bookName }))
        return;
    RecentReadModel item;
    // Name and url are left out because historyItem uses only these three fields.
    item.bookID = bookID, item.chapterID = chapterID, item.timestamp = timestamp;
    // The local record is written only when the reply comes. A failed upload is stored too, with
    // the flag false, so the place is kept and sent again later. The time stored is that of the
    // reading, not of the reply.
    uploadRecentReadHistory(item.historyItem(), [=](bool ok) {
        RecentReadDataHelper::insertRecentReadRecordWithBookID(
            bookID, chapterID, urlID, bookName, ok, timestamp);
    });
}

void RecentReadManager::uploadRecentReadHistory(const std::string& history, std::function<void(bool)> handler)
{
    if (history.empty())
        return;
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::uploadRecentReadRecordHistory(history),
        [handler](std::shared_ptr<DUVOResponse> response) {
            // No response and any code other than 1 both count as failure.
            if (handler)
                handler(response && response->retCode() == 1);
        });
}

void RecentReadManager::uploadLastReadRecord()
{
    if (!serverUse())
        return;
    auto pending = RecentReadDataHelper::fetchAllFailedUploadReadRecordList();
    if (!pending)
        return;
    std::string joined;
    std::vector<RecentReadModel> sent;
    for (const auto& record : *pending) {
        auto model = RecentReadModel::initWithManagedObject(record);
        // A record lacking its book, chapter or name is left out of the batch and stays pending.
        if (!model || !model->bookID || model->bookID->empty() || !model->chapterID
            || model->chapterID->empty() || !model->bookName || model->bookName->empty())
            continue;
        // The bar goes only between items, giving for example "7-12-1000|8-3-1060".
        if (!joined.empty())
            joined += "|";
        joined += model->historyItem();
        // Keeps a copy of what went into the text, so that the reply can be matched against
        // records rewritten in the meantime.
        sent.push_back(*model);
    }
    if (joined.empty())
        return;
    // After a failure nothing is marked, and the next call sends the same records again.
    uploadRecentReadHistory(joined, [sent](bool ok) {
        if (ok)
            RecentReadDataHelper::markRecordsAsUpload(sent);
    });
}

std::optional<RecentReadModel> RecentReadManager::getCurrentLocalReadLocationWithBookID(
    const std::string& bookID)
{
    return RecentReadModel::initWithManagedObject(
        RecentReadDataHelper::fetchRecentReadListWithBookID(bookID));
}

void RecentReadManager::getCurrentServeReadLocationWithBookID(
    const std::string& bookID, ServerRecordHandler handler)
{
    if (!handler)
        return;
    // Only the switch is asked here, not serverUse, so an anonymous user's place is still looked
    // up. With the switch off the handler runs before this call returns, with success and no
    // record.
    if (!syncRecentRead()) {
        handler(true, std::nullopt);
        return;
    }
    if (bookID.empty()) {
        // Nothing can be asked; the caller still hears that it failed.
        foundation::Queue::main().async([handler] { handler(false, std::nullopt); });
        return;
    }
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getRecentReadRecordWithBookID(bookID),
        [handler](std::shared_ptr<DUVOResponse> response) {
            const foundation::Value* reply = response ? response->objectData() : nullptr;
            if (response && response->retCode() == 1 && reply) {
                // Success needs code 1 and a dictionary under "data". Everything else falls
                // through to the failure call at the end.
                auto data = reply->find("data");
                if (data != reply->end() && data->is_object()) {
                    handler(true, RecentReadModel::fromServiceDictionary(*data));
                    return;
                }
            }
            handler(false, std::nullopt);
        });
}

void RecentReadManager::deleteRecentReadRecord(std::function<void(bool)> handler)
{
    // Without the service only the local records are deleted.
    if (!serverUse()) {
        RecentReadDataHelper::deleteRecordCompleteHandler([handler](bool) {
            if (handler)
                handler(true);
        });
        return;
    }
    // The service goes first and the local records follow only when it confirms, so a failed
    // request leaves both histories as they were.
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::deleteRecentReadRecord(), [handler](std::shared_ptr<DUVOResponse> response) {
            bool ok = response && response->retCode() == 1;
            if (ok)
                RecentReadDataHelper::deleteRecordCompleteHandler(nullptr);
            // Runs without waiting for the local delete, which is still queued at this point.
            if (handler)
                handler(ok);
        });
}

void RecentReadManager::appendLocalHistory(std::vector<RecentReadModel>& list)
{
    auto all = RecentReadDataHelper::fetchAllRecentReadRecordList();
    // A fetch error leaves the list as it was.
    if (!all)
        return;
    for (const auto& record : *all)
        if (auto model = RecentReadModel::initWithManagedObject(record))
            list.push_back(*model);
}

// Appends without clearing, so calling it twice shows each row twice unless clearRecentReadList
// runs in between.
void RecentReadManager::readCoreDataContent() { appendLocalHistory(*m_recentReadList); }

void RecentReadManager::getListWithPage(long page, ListHandler handler)
{
    // The local history has no pages: each call appends all of it whatever page is asked for, and
    // reports a page count of 0.
    if (!serverUse()) {
        readCoreDataContent();
        if (handler)
            handler(true, 0, true);
        return;
    }
    // Held weakly so that a request in flight does not keep the list alive; the reply can then
    // tell that the page is gone.
    std::weak_ptr<std::vector<RecentReadModel>> weakList = m_recentReadList;
    DUVONetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::getRecentReadRecordWithPage(page),
        [weakList, handler](std::shared_ptr<DUVOResponse> response) {
            auto list = weakList.lock();
            if (!list)
                return; // the page went away
            if (!response || response->retCode() == -1) {
                // The whole local history stands in, after the rows shown.
                appendLocalHistory(*list);
                if (handler)
                    handler(true, 0, false);
                return;
            }
            const foundation::Value* reply = response->objectData();
            // Without a reply a default iterator fills the place. The test below checks reply
            // first, so that iterator is never compared.
            auto data = reply ? reply->find("data") : foundation::Value::const_iterator();
            if (!reply || data == reply->end() || !data->is_array()) {
                if (handler)
                    handler(false, 0, false);
                return;
            }
            // Rows are gathered apart first. Items that are not dictionaries are dropped, and when
            // none is left the page is reported as failed with the shown list untouched.
            std::vector<RecentReadModel> rows;
            for (const auto& item : *data)
                if (auto model = RecentReadModel::fromServiceDictionary(item))
                    rows.push_back(*model);
            if (rows.empty()) {
                if (handler)
                    handler(false, 0, false);
                return;
            }
            list->insert(list->end(), rows.begin(), rows.end());
            // The page count is a number's whole part (3.5 is 3); a text ("3"
            // too), a boolean or a number beyond the range counts as absent.
            const foundation::Value* total = foundation::ValueReading::member(*reply, "totalPage");
            const long pages = total ? foundation::checkedInteger<long>(*total).value_or(0) : 0;
            if (handler)
                handler(true, pages, false);
        });
}
