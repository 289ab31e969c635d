#include "reader/controls/ReadingThemeManager.h"

#include "reader/controls/ReaderSettingManager.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

ReadingThemeManager& ReadingThemeManager::shareReadingThemeManager()
{
    static ReadingThemeManager manager;
    return manager;
}

ReadingThemeManager::ReadingThemeManager()
{
    storeThemeArray(readThemeList(resourcesDirectory() / kThemeListName));
}

fs::path ReadingThemeManager::resourcesDirectory()
{
    if (const char* overridden = std::getenv(kResourcesEnvironment); overridden && *overridden)
        return overridden;
    return READER_RESOURCES_DIR;
}

foundation::Value ReadingThemeManager::readThemeList(const fs::path& path)
{
    foundation::Value entries = foundation::Value::array();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return entries;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return entries;
    if (plist_get_node_type(root) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(root); ++i) {
            plist_t item = plist_array_get_item(root, i);
            foundation::Value entry = foundation::Value::object();
            if (plist_get_node_type(item) == PLIST_DICT) {
                plist_dict_iter iter = nullptr;
                plist_dict_new_iter(item, &iter);
                while (true) {
                    char* key = nullptr;
                    plist_t value = nullptr;
                    plist_dict_next_item(item, iter, &key, &value);
                    if (!key)
                        break;
                    if (value && plist_get_node_type(value) == PLIST_STRING) {
                        char* text = nullptr;
                        plist_get_string_val(value, &text);
                        if (text)
                            entry[key] = text;
                        std::free(text);
                    }
                    std::free(key);
                }
                std::free(iter);
            }
            entries.push_back(std::move(entry));
        }
    }
    plist_free(root);
    return entries;
}

std::shared_ptr<ui::Image> ReadingThemeManager::backgroundNamed(const std::string& name)
{
    // The "@2x" file is the one read, whatever the screen.
    fs::path path = resourcesDirectory() / "images" / (name + "@2x.png");
    std::error_code error;
    return fs::is_regular_file(path, error) ? ui::Image::fromFile(path) : nullptr;
}

void ReadingThemeManager::storeThemeArray(const foundation::Value& entries)
{
    m_themeArray.clear();
    m_entries = entries.is_array() ? entries : foundation::Value::array();
    auto text = [](const foundation::Value& entry, const char* key) {
        return entry.is_object() && entry.contains(key) && entry[key].is_string()
            ? entry[key].get<std::string>()
            : std::string();
    };
    for (const foundation::Value& entry : m_entries) {
        auto theme = std::make_shared<ReadingTheme>();
        theme->topBottomTitleColor = ui::Color::fromHex(text(entry, kTopBottomTitleColorKey));
        theme->articleColor = ui::Color::fromHex(text(entry, kArticleColorKey));
        std::string background = text(entry, kBackgroundImageKey);
        if (!background.empty())
            theme->backgroundImage = backgroundNamed(background);
        theme->background = static_cast<long>(m_themeArray.size());
        std::string battery = text(entry, kBatteryImageKey);
        if (!battery.empty())
            theme->batteryImage = ui::Image::named(battery);
        theme->theme = 0;
        m_themeArray.push_back(std::move(theme));
    }
}

std::shared_ptr<ReadingTheme> ReadingThemeManager::currentReadingTheme()
{
    ReaderThemeSettings settings;
    if (m_settings) {
        settings = m_settings();
    } else if (auto setting = ReaderSettingManager::shareUserDataManager().readerSetting()) {
        settings = { setting->theme(), setting->backgroundColor() };
    }
    if (settings.theme != 0)
        return nightModeTheme();
    auto index = static_cast<unsigned long>(settings.backgroundColor);
    if (index < m_themeArray.size())
        return m_themeArray[index];
    return nullptr;
}

std::shared_ptr<ReadingTheme> ReadingThemeManager::nightModeTheme() const
{
    auto theme = std::make_shared<ReadingTheme>();
    theme->topBottomTitleColor = ui::Color::rgb(105, 105, 105);
    theme->articleColor = ui::Color::rgb(105, 105, 105);
    theme->backgroundImage = backgroundNamed(kNightBackgroundImage);
    theme->batteryImage = ui::Image::named(kNightBatteryImage);
    theme->background = 0;
    theme->theme = 1;
    return theme;
}
