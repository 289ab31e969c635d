// Model is the app's object-store model: the ten entities with their typed
// attributes and defaults, and the record class of each. Entities and
// attributes may be added (the file is migrated in place on the next start);
// renaming or retyping one would make the existing file unopenable.
#pragma once

#include "platform/store/Model.h"

#include <memory>

class Model {
public:
    // Raised with every change of the entities below.
    static constexpr int kVersion = 1;
    static constexpr const char* kBookInfo = "BookInfo";
    static constexpr const char* kChapterInfo = "ChapterInfo";
    static constexpr const char* kWeightActionRecord = "WeightActionRecord";
    static constexpr const char* kReaderSetting = "ReaderSetting";
    static constexpr const char* kRecentReadList = "RecentReadList";
    static constexpr const char* kUserInfo = "UserInfo";
    static constexpr const char* kLeftSideMenuInfo = "LeftSideMenuInfo";
    static constexpr const char* kSearchHistory = "SearchHistory";
    static constexpr const char* kRechargeOrder = "RechargeOrder";
    static constexpr const char* kBookmark = "Bookmark";

    // The one model of the process, built on first use.
    static std::shared_ptr<const store::Model> shared();
};
