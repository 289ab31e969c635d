// DUVOReaderVCtrl is one page of the reader: the theme's background, the
// page's text, the header with the book or chapter name, the footer with the
// battery, the clock and the page counter (the percentage read for a local
// text file), and the dimming overlay on top. A page whose chapter holds only
// its title line also has the status area (tip, buy or retry button, spinner)
// and keeps it in step with the chapter and catalogue downloads. The reading
// screen makes one per page shown; everything runs on the main thread.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "reader/DUVOReaderView.h"
#include "reader/controls/BrightnessView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DUVOReaderVCtrl : public DUVOBaseVCtrl {
public:
    static constexpr const char* kTimeCounterUpdateNotification = "TimeCounterUpdateNotification";
    static constexpr const char* kPurchaseButtonDidClickNotification = "ReaderPurchaseButtonDidClick";
    static constexpr const char* kDidBeginDownloadNotification = "ReadingManagerDidBeginDownload";
    static constexpr const char* kDidFinishDownloadNotification = "ReadingManagerDidFinishDownload";
    static constexpr const char* kDidFailDownloadNotification = "ReadingManagerDidFailDownload";
    static constexpr const char* kContentDownloadSuccessNotification = "ChapterManagerContentDownloadSuccess";
    static constexpr const char* kBuyTitle = "购买";
    static constexpr const char* kRetryTitle = "重试";
    static constexpr const char* kNoNetworkTips = "无网络连接";
    static constexpr const char* kMustBuyTips = "需要购买后阅读";
    static constexpr double kBatteryFillWidth = 16.5;

    // Builds the whole page (the platform's `init`).
    static std::shared_ptr<DUVOReaderVCtrl> make();
    ~DUVOReaderVCtrl() override;

    int currentPage() const { return m_currentPage; }
    // Stores the index and refreshes the counter and the header.
    void setCurrentPage(int page);
    int totalPage() const { return m_totalPage; }
    void setTotalPage(int pages) { m_totalPage = pages; }
    const std::string& currentChapterId() const { return m_currentChapterId; }
    void setCurrentChapterId(std::string chapterId) { m_currentChapterId = std::move(chapterId); }
    // Reads the book's tags now, for the reading weight recorded when the
    // page appears: a page made ahead of a turn keeps the store read out of
    // the tap.
    void readBookTags();
    std::uint32_t txtMarkId() const { return m_txtMarkId; }
    void setTxtMarkId(std::uint32_t mark) { m_txtMarkId = mark; }
    const std::u16string& textContent() const { return m_textContent; }
    // Draws the page with the lines pagination cut it with when given them,
    // else lays the text out (with the title style on page 0).
    void setTextContent(std::u16string text, std::optional<text::Frame> cut = std::nullopt);
    void hideLoading();

    void updateTime();
    void setPercentLabelText();
    void buyChapter();
    void readingManagerDidBeginDownload(const foundation::Notification& notification);
    void readingManagerDidFinishDownload(const foundation::Notification& notification);
    void readingManagerDidFailDownload(const foundation::Notification& notification);
    void updateViewWithBookCatalogState(std::uint32_t state);
    void batteryLevelDidChange();

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Width of the battery fill for a device level: proportional inside
    // (0, 1), a full bar otherwise (also for -1, no reading).
    static double batteryFillWidth(float level);
    // The counter for the current book: "page/pages" (-1 counts as the last
    // page), or for a local text file the percentage of the whole file read.
    static std::string percentText(int currentPage, std::size_t pageCount);

    std::shared_ptr<DUVOReaderView> readerView() const { return m_readerView; }
    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    std::shared_ptr<ui::Label> chapterLabel() const { return m_chapterLabel; }
    std::shared_ptr<ui::ImageView> electricityImgv() const { return m_electricityImgv; }
    std::shared_ptr<ui::View> batteryFillView() const { return m_batteryFill; }
    std::shared_ptr<ui::Label> electricityLabel() const { return m_electricityLabel; }
    std::shared_ptr<ui::Label> percentLabel() const { return m_percentLabel; }
    std::shared_ptr<BrightnessView> brightnessView() const { return m_brightnessView; }
    // The status area; empty on a page with body text.
    std::shared_ptr<ui::Label> tipsLable() const { return m_tipsLable; }
    std::shared_ptr<ui::Button> purchaseButton() const { return m_purchaseButton; }
    std::shared_ptr<ui::ActivityIndicator> activityView() const { return m_activityView; }

private:
    DUVOReaderVCtrl() = default;
    void init();
    void initViews();
    void showReaderPurchaseView();
    void layoutSubViews();
    void updateViewsState();
    void readMemoryReaderState();
    // One look of the status area; a final look is remembered with state 3.
    void showLook(
        const std::string& tips, const std::string& title, bool enabled, bool spinner, bool remember);
    void updatePtagWeightAfterRead();
    std::string headerTextForLocalFile() const;

    int m_currentPage = 0;
    int m_totalPage = 0;
    std::string m_currentChapterId;
    std::optional<std::optional<std::string>> m_bookTags; // once read
    std::uint32_t m_txtMarkId = 0;
    std::u16string m_textContent;

    std::shared_ptr<DUVOReaderView> m_readerView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_chapterLabel;
    std::shared_ptr<ui::ImageView> m_electricityImgv;
    std::shared_ptr<ui::View> m_batteryFill;
    std::shared_ptr<ui::Label> m_electricityLabel;
    std::shared_ptr<ui::Label> m_percentLabel;
    std::shared_ptr<BrightnessView> m_brightnessView;
    std::shared_ptr<ui::Label> m_tipsLable;
    std::shared_ptr<ui::Button> m_purchaseButton;
    std::shared_ptr<ui::ActivityIndicator> m_activityView;
    std::vector<foundation::Observation> m_observations;
};
