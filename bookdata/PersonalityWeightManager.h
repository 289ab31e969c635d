// PersonalityWeightManager holds the weights of a read and a bought chapter as
// the book service scores them, records reading and buying events with them,
// and uploads the weights summed per tag about once a day. An accepted upload
// deletes only the rows it summed; rows recorded meanwhile wait for the next one.
// One upload runs at a time. Main queue only.
#pragma once

#include "bookdata/WeightRecordManager.h"

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class PersonalityWeightManager {
public:
    static constexpr const char* kPersonalityWeightScoreKey = "PersonalityWeightScore";
    static constexpr const char* kUploadTagRefreshTimeKey = "UploadTagRefreshTime";
    static constexpr double kUploadIntervalSeconds = 86400;

    using Text = std::optional<std::string>;

    static PersonalityWeightManager& defaultManager();

    // Number values as the service sent them; 0 until a score was saved in this run.
    const foundation::Value& readingWeight() const { return m_readingWeight; }
    void setReadingWeight(foundation::Value weight) { m_readingWeight = std::move(weight); }
    const foundation::Value& buyWeight() const { return m_buyWeight; }
    void setBuyWeight(foundation::Value weight) { m_buyWeight = std::move(weight); }

    void readChapterWithBookID(const Text& bookId, const Text& chapterId, const Text& ptag);
    void buyChapterWithBookID(const Text& bookId, const Text& chapterId, const Text& ptag);
    void batchBuyWithBookID(const Text& bookId, std::uint32_t chapterCount, const Text& ptag);
    void resetRecord();

    // "tag,sum;tag,sum" in ascending text order of the tag; "" without rows.
    void composePtag(std::function<void(std::string)> handler);
    static std::string textFromSums(const std::optional<foundation::Value>& sums);
    // Does nothing while an earlier upload waits for its reply.
    void uploadTag();
    bool isUploading() const { return m_uploading; }
    // Uploads at the first call and then only 24 hours or more after the call before.
    void uploadLastDayTag();

    void refreshScore();
    void saveScore(const foundation::Value& score);
    void readScore();

private:
    PersonalityWeightManager() = default;
    static std::int64_t integerWeight(const foundation::Value& weight);

    foundation::Value m_readingWeight = 0;
    foundation::Value m_buyWeight = 0;
    bool m_uploading = false;
};
