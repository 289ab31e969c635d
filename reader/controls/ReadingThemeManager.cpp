/*
 * Turns the theme list into ready day themes and picks the one a page is painted with. The
 * constructor reads the list and passes it to storeThemeArray, which fills m_themeArray and
 * m_entries in the same order, so one position means the same theme in both. currentReadingTheme
 * reads the switch and the chosen position afresh at each call and answers a shared day theme, a
 * newly made night theme or nothing.
 */
#include "reader/controls/ReadingThemeManager.h"

#include "reader/controls/ReaderSettingManager.h"

#include "platform/foundation/Log.h"

#include <plist/plist.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The text of a string node when it is whole UTF-8 without a NUL inside.
// libplist aborts on reading a string with a NUL the usual way, so the
// length is looked at first.
std::optional<std::string> plistText(plist_t node)
{
    if (plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    // The pointer belongs to the node and is not freed here. The text is copied into a new string
    // before the tree is released.
    const char* text = plist_get_string_ptr(node, &length);
    if (!text || std::memchr(text, '\0', length))
        return std::nullopt;
    std::string_view view(text, length);
    // U8_NEXT moves i past one code point itself, so the loop has no step of its own. It sets c
    // below zero on an ill-formed sequence. An empty text skips the loop and comes back as an
    // empty string, not as nothing.
    for (size_t i = 0; i < view.size();) {
        UChar32 c;
        U8_NEXT(view.data(), i, view.size(), c);
        if (c < 0)
            return std::nullopt;
    }
    return std::string(view);
}

} // namespace

ReadingThemeManager& ReadingThemeManager::shareReadingThemeManager()
{
    // Built on the first call, which is when the theme list is read. A later change of the
    // environment variable affects only the background images looked up after it.
    static ReadingThemeManager manager;
    return manager;
}

ReadingThemeManager::ReadingThemeManager()
{
    storeThemeArray(readThemeList(resourcesDirectory() / kThemeListName));
}

fs::path ReadingThemeManager::resourcesDirectory()
{
    // A variable that is set but empty counts as unset.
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
    // root is still null when the bytes could not be parsed, and then there is no tree to free.
    if (!root)
        return entries;
    if (plist_get_node_type(root) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(root); ++i) {
            plist_t item = plist_array_get_item(root, i);
            // An item that is not a dictionary still gives an empty entry. The user's choice is a
            // position in this list, so dropping the second of three items would make choice 2
            // point past the end.
            foundation::Value entry = foundation::Value::object();
            if (plist_get_node_type(item) == PLIST_DICT) {
                // Only the keys a theme has are read: libplist has no safe way to
                // read a key with a NUL in it.
                for (const char* key : kThemeKeys) {
                    plist_t value = plist_dict_get_item(item, key);
                    if (!value)
                        continue;
                    if (auto text = plistText(value))
                        entry[key] = *text;
                    else
                        foundation::Log::warning("ReadingThemeManager: " + std::string(key) + " of theme "
                            + std::to_string(i) + " in " + path.filename().string() + " is damaged; skipped");
                }
            }
            entries.push_back(std::move(entry));
        }
    }
    // Releases the items and values too, since they are borrowed from root. By now their texts
    // have been copied into entries.
    plist_free(root);
    return entries;
}

std::shared_ptr<ui::Image> ReadingThemeManager::backgroundNamed(const std::string& name)
{
    // The "@2x" file is the one read, whatever the screen.
    fs::path path = resourcesDirectory() / "images" / (name + "@2x.png");
    std::error_code error;
    // With the error code, a folder that cannot be read gives false instead of throwing, so the
    // result is null as for a missing image.
    return fs::is_regular_file(path, error) ? ui::Image::fromFile(path) : nullptr;
}

void ReadingThemeManager::storeThemeArray(const foundation::Value& entries)
{
    m_themeArray.clear();
    // Anything but an array leaves both lists empty, and then no day choice finds a theme.
    m_entries = entries.is_array() ? entries : foundation::Value::array();
    // A missing key, a value that is not text and an entry that is not a dictionary all read as an
    // empty text, which the image steps below skip.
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
        // The size before the push is the position the theme is about to take: 0 for the first,
        // which drawsStretched relies on.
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
    // Starts as day and position 0, which stand when there is neither a provider nor a reader
    // setting.
    ReaderThemeSettings settings;
    if (m_settings) {
        settings = m_settings();
    } else if (auto setting = ReaderSettingManager::shareUserDataManager().readerSetting()) {
        settings = { setting->theme(), setting->backgroundColor() };
    }
    // Any value but 0 means night, and the background choice is then ignored.
    if (settings.theme != 0)
        return nightModeTheme();
    // A negative choice turns into a huge unsigned number, so the single comparison below rejects
    // -1 as well as a position past the end.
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
    // Decoded once: every page built at night asks for the theme.
    if (!m_nightBackground)
        m_nightBackground = backgroundNamed(kNightBackgroundImage);
    // Night themes share this image. If the file was not found the pointer is still null, and the
    // next call looks for it again.
    theme->backgroundImage = m_nightBackground;
    theme->batteryImage = ui::Image::named(kNightBatteryImage);
    theme->background = 0;
    theme->theme = 1;
    return theme;
}
