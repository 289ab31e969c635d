// DUVOLeftSideManager keeps the side menu's rows: the four built-in ones, the
// service's rows stored as "LeftSideMenuInfo" records, and the ones shown now
// (currentCellInfos, whose changes its observer hears). One reply of the book
// service is applied at a time; the rows it brings replace the stored ones in
// one transaction, and its version ("LeftSideLastModified") is kept only
// after they committed, so a failed save is tried again on the next request.
// Main thread, except the store writes, which run on the writer queue.
#pragma once

#include "sidemenu/DUVOLeftSideCellModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DUVOLeftSideManager : public std::enable_shared_from_this<DUVOLeftSideManager> {
public:
    using Rows = std::vector<DUVOLeftSideCellModel>;
    using Completion = std::function<void(bool success)>;

    static constexpr const char* kEntityName = "LeftSideMenuInfo";
    static constexpr const char* kLastModifiedKey = "LeftSideLastModified";
    static constexpr const char* kSyncRecentReadFlagDidChangeNotification
        = "SyncRecentReadFlagDidChangeNotification";
    // Native pages of `type` "1" rows.
    enum Link : std::int64_t { LinkFreeList = 4, LinkPhoneBinding = 5, LinkRecentRead = 7, LinkFeedback = 8 };

    static Rows defaultMenuInfo();
    // The stored rows, sorted; the built-in rows when none are stored.
    Rows readMenuInfo() const;
    // Asks the book service for the rows of a newer version (the reply is
    // applied as it comes, on the main queue).
    void requestMenuFromNet();
    // Applies a reply's object ("data", "modified") as a reply of the menu
    // request; `sentModified` is the version the request named.
    void applyReply(const foundation::Value& reply, const std::string& sentModified);

    // The recent-reads row (link 7) turns reading-record sync on with param 2
    // (and posts the change) and off with anything else.
    static void initSyncRecentReadFlagWithModels(const Rows& rows);

    // Replaces every stored row with these in one transaction; `completion`
    // (optional) runs on the main queue with whether it committed.
    static void persistMenuInfo(const Rows& rows, Completion completion);
    static void removeMenuInfo(Completion completion);
    // Rewrites the stored row of the same order_num; no stored row, nothing
    // written and no completion.
    static void updateMenuInfoWithModel(const DUVOLeftSideCellModel& row, Completion completion);
    static std::optional<DUVOLeftSideCellModel> queryMenuInfo(const std::string& orderNum);
    static Rows sortMenuInfo(Rows rows);

    // Links and icons on the book service's own address are stored as
    // "/"-rooted paths and read back on the address the service has now, so
    // stored rows survive a move of the service. Anything else (other hosts,
    // page numbers, image names, absolute links stored earlier) stays as it is.
    static std::string storedAddress(const std::string& address);
    static std::string currentAddress(const std::string& stored);

    static std::string lastModified();
    static void storeLastModified(const std::optional<std::string>& modified);

    const Rows& currentCellInfos() const { return m_currentCellInfos; }
    bool hasCurrentCellInfos() const { return m_hasCurrentCellInfos; }
    void setCurrentCellInfos(Rows rows);
    // Called after every change of currentCellInfos (one observer, the menu).
    void setObserver(std::function<void()> observer) { m_observer = std::move(observer); }
    // What the menu leaves out of the rows it shows (the binding row for a
    // user who cannot earn its reward), applied to a reply's rows as well.
    void setRowFilter(std::function<Rows(const Rows&)> filter) { m_rowFilter = std::move(filter); }

private:
    Rows m_currentCellInfos;
    bool m_hasCurrentCellInfos = false;
    std::function<void()> m_observer;
    std::function<Rows(const Rows&)> m_rowFilter;
};
