// SaveFailureAlert tells the user, once a store, that what they do is no
// longer kept: the store's file could not be written (a full disk, a folder
// made read-only while the app runs). The store only reports the failure
// (`RCCoreDataManager::setSaveFailureNotice`); the app installs this at start.
#pragma once

#include "bookdata/RCCoreDataManager.h"

class SaveFailureAlert {
public:
    static constexpr const char* kTitle = "无法保存数据";
    static constexpr const char* kAdvice
        = "此后的改动不会保存。请确认这个文件夹可以写入、磁盘还有空间，然后重新启动阅读器。";
    static constexpr const char* kButton = "确定";

    static void install();
    // An alert over the page on top: the file, what failed, and what to do.
    static void show(const RCCoreDataManager::SaveFailure& failure);
};
