// DUVOScreenAd runs the splash advertisement: each launch shows the one an
// earlier launch saved (while valid, and once a day when it says so), then
// asks the book service for the current one and saves it, with its picture,
// for the next launch. Files live in Documents/ScreenAdFolder under fixed
// names. Main thread only.
#pragma once

#include "app/ScreenAdView.h"
#include "shell/AdModel.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class DUVOScreenAd {
public:
    static constexpr const char* kImageExistKey = "DUVOSCREENAD_IMG_EXIST";
    static constexpr const char* kTodayKey = "DUVOSCREENAD_TODAY_STRING";
    static constexpr const char* kLastModifiedKey = "ScreenAdLastModified";
    static constexpr const char* kFolderName = "ScreenAdFolder";
    static constexpr const char* kArchiveName = "DUVOSCREENAD_START_AD_MODEL";
    static constexpr const char* kImageName = "DUVOSCREENAD_START_AD_IMAGE";

    using TouchBlock = std::function<void(const AdModel&)>;

    static DUVOScreenAd& sharedInstance();

    void getStartWithTouchBlock(TouchBlock block);
    void checkResource();
    void requestAD();
    void showAD();
    void disMissADView();
    static bool isDateAvailableWithStart(std::int64_t start, std::int64_t end);
    bool saveModel(const AdModel& model);
    std::optional<std::string> lastModified();
    void storeLastModified(const std::optional<std::string>& modified);

    std::filesystem::path path() const;
    std::filesystem::path imagePath() const;
    std::optional<AdModel> model() const { return m_model; }
    std::shared_ptr<ui::Image> image() const { return m_image; }
    std::shared_ptr<ScreenAdView> adView() const { return m_adView; }
    // The saved advertisement as stored (its picture from the fixed file).
    std::optional<AdModel> readArchive(std::shared_ptr<ui::Image>* image) const;

    // Drops the view and the model (between tests).
    void reset();

private:
    DUVOScreenAd() = default;
    std::shared_ptr<ScreenAdView> makeAdView();
    void downloadImage(const std::string& url);

    std::optional<AdModel> m_model;
    std::shared_ptr<ui::Image> m_image;
    std::shared_ptr<ScreenAdView> m_adView;
    TouchBlock m_touchADModelBlock;
    unsigned long long m_generation = 0; // replies of an earlier reset are dropped
};
