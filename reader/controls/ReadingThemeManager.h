// ReadingThemeManager loads the day themes from the theme list ("theme.plist"
// in the resources folder) once, and answers the theme to paint with from the
// reader's day/night switch and background choice. The list is never written.
#pragma once

#include "platform/foundation/Value.h"
#include "reader/controls/ReadingTheme.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// The two reader settings a theme depends on.
struct ReaderThemeSettings {
    long theme = 0; // 0 day, 1 night
    long backgroundColor = 0; // position in the theme list
};

class ReadingThemeManager {
public:
    static constexpr const char* kThemeListName = "theme.plist";
    static constexpr const char* kResourcesEnvironment = "READER_RESOURCES";
    static constexpr const char* kNightBackgroundImage = "bg_night";
    static constexpr const char* kNightBatteryImage = "read_battery_night";
    static constexpr const char* kTopBottomTitleColorKey = "topBottomTitleColor";
    static constexpr const char* kArticleColorKey = "articleColor";
    static constexpr const char* kBackgroundImageKey = "backgroundImage";
    static constexpr const char* kBatteryImageKey = "batteryImage";
    static constexpr const char* kOptionIconImageDayKey = "optionIconImageDay";
    static constexpr const char* kOptionIconImageNightKey = "optionIconImageNight";
    static constexpr const char* kThemeKeys[] = { kTopBottomTitleColorKey, kArticleColorKey,
        kBackgroundImageKey, kBatteryImageKey, kOptionIconImageDayKey, kOptionIconImageNightKey };

    static ReadingThemeManager& shareReadingThemeManager();
    // READER_RESOURCES when set, else the checkout's resources folder.
    static std::filesystem::path resourcesDirectory();
    // The theme list as JSON (an array of dictionaries of texts, one per
    // theme, with the theme keys above); an empty array when the file is
    // missing or not such a list. A value that is not whole text is left out
    // (and logged), keeping its theme in place.
    static foundation::Value readThemeList(const std::filesystem::path& path);

    // Replaces the list with one theme per entry, in order.
    void storeThemeArray(const foundation::Value& entries);
    // Nothing for a day background outside the list.
    std::shared_ptr<ReadingTheme> currentReadingTheme();
    std::shared_ptr<ReadingTheme> nightModeTheme() const;

    const std::vector<std::shared_ptr<ReadingTheme>>& themeArray() const { return m_themeArray; }
    void setThemeArray(std::vector<std::shared_ptr<ReadingTheme>> themes)
    {
        m_themeArray = std::move(themes);
    }
    // The raw entries, for the options panel's icons.
    const foundation::Value& themeEntries() const { return m_entries; }

    // Where the day/night switch and background choice come from;
    // ReaderSettingManager unless another source is set.
    void setSettingsProvider(std::function<ReaderThemeSettings()> provider)
    {
        m_settings = std::move(provider);
    }

private:
    ReadingThemeManager();
    static std::shared_ptr<ui::Image> backgroundNamed(const std::string& name);

    std::vector<std::shared_ptr<ReadingTheme>> m_themeArray;
    foundation::Value m_entries = foundation::Value::array();
    std::function<ReaderThemeSettings()> m_settings;
    mutable std::shared_ptr<ui::Image> m_nightBackground;
};
