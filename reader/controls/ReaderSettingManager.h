// ReaderSettingManager owns the current user's ReaderSetting row: every reader
// view reads it from here, every control writes into that same row and saves
// it through persistentReaderSetting, and the day/night switch is made here.
// The row is cached until refreshReadingTheme (after a change of user) or
// setReaderSetting replaces it. Main queue only.
#pragma once

#include "reader/controls/ReaderSetting.h"

#include "platform/text/Font.h"

#include <memory>

class ReaderSettingManager {
public:
    static constexpr const char* kReadingModeChangedNotification = "ReaderSettingManagerReadingModeChanged";
    static constexpr const char* kTypeKey = "type";
    static constexpr const char* kTypeReaderSettingManager = "readerSettingManager";
    static constexpr const char* kTypeOptionViewController = "optionViewController";

    static ReaderSettingManager& shareUserDataManager();

    // The cached row; fetched (or created with the model's defaults) when none is cached.
    std::shared_ptr<ReaderSetting> readerSetting();
    void setReaderSetting(std::shared_ptr<ReaderSetting> setting);
    // Caches the row and saves the main-queue context after the current event.
    // The main thread never waits for a store another process holds locked:
    // the save is then tried again on the clock (RCCoreDataManager).
    void persistentReaderSetting(std::shared_ptr<ReaderSetting> setting);
    // The system font at the row's font size; made anew at every call.
    text::Font contentFont();
    // Inserts and saves a row for the current pass id; does not cache it.
    std::shared_ptr<ReaderSetting> createDefaultReadSetting();
    // Day to night or back, saved, then "ReaderSettingManagerReadingModeChanged".
    void changeReadingTheme();
    // Fetches the current user's row again and caches it.
    void refreshReadingTheme();

private:
    ReaderSettingManager() = default;
    std::shared_ptr<ReaderSetting> fetchCurrentUserSetting();

    std::shared_ptr<ReaderSetting> m_readerSetting;
};
