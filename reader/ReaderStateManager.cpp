/*
 * Holds the reader's loading state in one shared object that outlives the pages showing it. The
 * constructor ties the three catalogue notifications to states 1, 2 and 3, which observers then
 * hear. The download queue is separate: ids come from ChapterManager's current chapter and are
 * looked up against it. The object is made at the first sharedReaderStateManager() call, so
 * catalogue notifications posted earlier are not reflected.
 */
#include "reader/ReaderStateManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "reader/ChapterManager.h"

#include <algorithm>

ReaderStateManager& ReaderStateManager::sharedReaderStateManager()
{
    static ReaderStateManager manager;
    return manager;
}

ReaderStateManager::ReaderStateManager()
{
    // The handlers capture this, so their observations are kept in the manager itself.
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_observations.push_back(center.addObserver(kCatalogWillDownloadNotification,
        [this](const foundation::Notification&) { catalogWillDownload(); }));
    m_observations.push_back(center.addObserver(
        kCatalogSuccessNotification, [this](const foundation::Notification&) { catalogSuccessDownload(); }));
    m_observations.push_back(center.addObserver(
        kCatalogFailedNotification, [this](const foundation::Notification&) { catalogFailedDownload(); }));
}

void ReaderStateManager::updateState(std::uint32_t newState, const std::string& tips,
    const std::string& purchaseButtonTitle, bool purcahseButtonEnable, bool spinner)
{
    state = newState;
    tipsTitle = tips;
    puchaseTitle = purchaseButtonTitle;
    puchaseEnable = purcahseButtonEnable;
    animated = spinner;
}

foundation::Observation ReaderStateManager::observeCatalogDownloadState(
    std::function<void(std::uint32_t)> handler)
{
    return m_catalogDownloadState.observe(
        [handler = std::move(handler)](const std::uint32_t&, const std::uint32_t& value) { handler(value); });
}

bool ReaderStateManager::isCurrentChapterDownloading() const
{
    // With no current chapter the answer is false, even while the queue holds ids.
    const auto& chapter = ChapterManager::shareChapterManager().chapterId();
    return chapter && std::find(m_queue.begin(), m_queue.end(), *chapter) != m_queue.end();
}

void ReaderStateManager::addCurrentDownloadChapter()
{
    if (const auto& chapter = ChapterManager::shareChapterManager().chapterId())
        m_queue.push_back(*chapter);
}

void ReaderStateManager::removeDownloadChapter(const std::optional<std::string>& chapterId)
{
    if (chapterId)
        std::erase(m_queue, *chapterId);
}
