// Short names for the reader's shared managers, for the files that reach them
// on nearly every line.
#pragma once

#include "reader/ChapterManager.h"
#include "reader/PaginateManager.h"
#include "reader/controls/ReaderSettingManager.h"

inline ChapterManager& chapters() { return ChapterManager::shareChapterManager(); }
inline PaginateManager& paginator() { return PaginateManager::sharePaginateManager(); }
inline ReaderSettingManager& settings() { return ReaderSettingManager::shareUserDataManager(); }
