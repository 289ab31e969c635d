// RecentReadManager keeps the reading history in step with the book service.
// The service is used only while the session's sync switch is on and the
// user is not anonymous; otherwise the local store alone is used. A record
// sent in a batch is marked uploaded only if it still holds what was sent.
// The switch is the session's (or the "sync_recent_read" setting's) unless a
// provider stands in. The reader records the book it is leaving itself; the
// app's other callers (resigning active) reach the open book through a
// provider the shelf installs from the reader's model. Main thread.
#pragma once

#include "platform/foundation/Settings.h"
#include "readinghistory/RecentReadModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the reader has open, as the history records it.
struct CurrentReading {
    long bookType = 0; // 0 online novel
    std::optional<std::string> bookId;
    std::optional<std::string> chapterId;
    std::optional<std::string> urlId;
    std::optional<std::string> bookName;
};

class RecentReadManager {
public:
    static constexpr const char* kHistoryUploadEvent = "history_upload";
    // "1" or "true" turns reading-record sync on whatever the session says
    // (READER_SYNC_RECENT_READ, or Library/settings.json); off as shipped.
    static constexpr foundation::Setting kSyncRecentReadSetting { "sync_recent_read", "0" };
    using ListHandler = std::function<void(bool success, long pageCount, bool fromLocal)>;
    using ServerRecordHandler = std::function<void(bool success, std::optional<RecentReadModel> record)>;

    // nullptr takes a provider away.
    static void setSyncSwitchProvider(std::function<bool()> provider);
    static void setCurrentReadingProvider(std::function<CurrentReading()> provider);
    static bool syncRecentRead();
    // The switch on and the user not anonymous.
    static bool serverUse();

    // Records what the installed provider says is open.
    static void syncRecentReadRecord();
    // Records the reading place given (the reader, before it forgets the book).
    static void syncRecentReadRecord(const CurrentReading& reading);
    static void storeRecentReadRecordWithBookID(const std::string& bookID, const std::string& chapterID,
        const std::string& urlID, const std::string& bookName, double timestamp);
    static void uploadRecentReadRecordWithBookID(const std::string& bookID, const std::string& chapterID,
        const std::string& urlID, const std::string& bookName, double timestamp);
    // An empty text sends nothing and never calls the handler.
    static void uploadRecentReadHistory(const std::string& history, std::function<void(bool)> handler);
    static void uploadLastReadRecord();
    static void uploadAutoRegisterAccountReadRecord() { uploadLastReadRecord(); }
    static std::optional<RecentReadModel> getCurrentLocalReadLocationWithBookID(const std::string& bookID);
    static void getCurrentServeReadLocationWithBookID(const std::string& bookID, ServerRecordHandler handler);
    static void deleteRecentReadRecord(std::function<void(bool)> handler);

    // The rows of the recent-reads page, appended page by page.
    void getListWithPage(long page, ListHandler handler);
    void readCoreDataContent();
    void clearRecentReadList() { m_recentReadList->clear(); }
    const std::vector<RecentReadModel>& recentReadList() const { return *m_recentReadList; }
    void setRecentReadList(std::vector<RecentReadModel> list) { *m_recentReadList = std::move(list); }

private:
    static void appendLocalHistory(std::vector<RecentReadModel>& list);
    // Shared with replies in flight, which drop their rows once the page is gone.
    std::shared_ptr<std::vector<RecentReadModel>> m_recentReadList
        = std::make_shared<std::vector<RecentReadModel>>();
};
