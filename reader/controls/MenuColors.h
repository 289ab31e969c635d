// The colours the reading menu's bars and sheets, and the settings pages
// opened from it, have in common.
#pragma once

#include "platform/ui/Color.h"

// The dark bars and the options sheet behind them.
inline const ui::Color kMenuBarColor = ui::Color::rgb(38, 38, 38);
inline const ui::Color kMenuSliderTint = ui::Color::rgb(237, 148, 75);
// The settings pages' table background and row titles.
inline const ui::Color kSettingsTableColor = ui::Color::rgb(240, 240, 240);
inline const ui::Color kSettingsTitleColor = ui::Color::rgb(51, 51, 51);
