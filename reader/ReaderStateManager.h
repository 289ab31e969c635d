// ReaderStateManager remembers what the reader's pages show about loading and
// buying, so a page built later shows what the page it replaces showed: the
// look of the status area, the catalogue download state (observable) and the
// chapter ids whose text is being downloaded. Main thread.
#pragma once

#include "platform/foundation/Observable.h"
#include "platform/foundation/Observation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ReaderStateManager {
public:
    static constexpr const char* kCatalogWillDownloadNotification
        = "ReaderDownloadManagerCatalogWillDownload";
    static constexpr const char* kCatalogSuccessNotification
        = "ReaderDownloadManagerCatalogSuccessDownloaded";
    static constexpr const char* kCatalogFailedNotification = "ReaderDownloadManagerCatalogFailedDownload";

    static ReaderStateManager& sharedReaderStateManager();

    void updateState(std::uint32_t state, const std::string& tips, const std::string& purchaseButtonTitle,
        bool purcahseButtonEnable, bool animated);

    std::uint32_t state = 0;
    std::string tipsTitle;
    std::string puchaseTitle;
    bool puchaseEnable = false;
    bool animated = false;

    std::uint32_t catalogDownloadState() const { return m_catalogDownloadState.get(); }
    // Every call notifies the observers, changed or not.
    void setCatalogDownloadState(std::uint32_t state) { m_catalogDownloadState.set(state); }
    [[nodiscard]] foundation::Observation observeCatalogDownloadState(
        std::function<void(std::uint32_t)> handler);

    void catalogWillDownload() { setCatalogDownloadState(1); }
    void catalogSuccessDownload() { setCatalogDownloadState(2); }
    void catalogFailedDownload() { setCatalogDownloadState(3); }

    // The chapters whose text is being downloaded for the reader.
    std::vector<std::string>& privateDownloadChapterQueue() { return m_queue; }
    // The download list itself, not a copy.
    std::vector<std::string>& downloadChapterQueue() { return m_queue; }
    // Appends the current chapter's id (when there is one); an id may be on the list twice.
    void addCurrentDownloadChapter();
    // Removes every entry equal to the id; nothing for no id.
    void removeDownloadChapter(const std::optional<std::string>& chapterId);
    void removeAllChapters() { m_queue.clear(); }
    // Whether the current chapter is on the download list.
    bool isCurrentChapterDownloading() const;

private:
    ReaderStateManager();

    foundation::Observable<std::uint32_t> m_catalogDownloadState { 0 };
    std::vector<std::string> m_queue;
    std::vector<foundation::Observation> m_observations;
};
