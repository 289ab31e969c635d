/*
 * Turns reading and buying events into weighted records and reports their sums per tag to the book
 * service. The two weights come from refreshScore(), pass through saveScore() into the user
 * defaults and are loaded from there by readScore(). Events go to WeightRecordManager with the
 * weight held at that moment. uploadTag() takes a snapshot, sends its sums as text and has the
 * snapshot's rows taken off once the service accepts them.
 */
#include "bookdata/PersonalityWeightManager.h"

#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"

#include <cmath>

using foundation::Value;

PersonalityWeightManager& PersonalityWeightManager::defaultManager()
{
    // The handlers below capture this, which holds because the single instance lives until the
    // process exits.
    static PersonalityWeightManager manager;
    return manager;
}

std::int64_t PersonalityWeightManager::integerWeight(const Value& weight)
{
    // A weight that can't be read as a 64-bit integer counts as 0; the event is passed on all the
    // same.
    return foundation::checkedInteger<std::int64_t>(weight).value_or(0);
}

void PersonalityWeightManager::readChapterWithBookID(
    const Text& bookId, const Text& chapterId, const Text& ptag)
{
    WeightRecordManager::readChapterWithBookID(bookId, chapterId, ptag, integerWeight(m_readingWeight));
}

void PersonalityWeightManager::buyChapterWithBookID(
    const Text& bookId, const Text& chapterId, const Text& ptag)
{
    WeightRecordManager::buyChapterWithBookID(bookId, chapterId, ptag, integerWeight(m_buyWeight));
}

void PersonalityWeightManager::batchBuyWithBookID(
    const Text& bookId, std::uint32_t chapterCount, const Text& ptag)
{
    // Passes the weight of one bought chapter next to the count; nothing is multiplied here.
    WeightRecordManager::batchBuyWithBookID(bookId, chapterCount, ptag, integerWeight(m_buyWeight));
}

void PersonalityWeightManager::resetRecord() { WeightRecordManager::resetRecord(); }

// Keeps the order of the sums it is given. A tag "a" with weight 3 followed by a null tag with
// weight 5 becomes "a,3;(null),5".
std::string PersonalityWeightManager::textFromSums(const std::optional<Value>& sums)
{
    std::string text;
    if (!sums || !sums->is_array())
        return text;
    auto asText = [](const Value& value) {
        // Strings are taken directly because dump() would put quotes around them. A missing member
        // arrives as null through the default of value().
        if (value.is_string())
            return value.get<std::string>();
        return value.is_null() ? std::string("(null)") : value.dump();
    };
    for (std::size_t i = 0; i < sums->size(); ++i) {
        const Value& pair = (*sums)[i];
        text += asText(pair.value(WeightActionRecord::kPtag, Value())) + ","
            + asText(pair.value(WeightActionRecord::kWeight, Value()));
        if (i + 1 < sums->size())
            text += ";";
    }
    return text;
}

void PersonalityWeightManager::composePtag(std::function<void(std::string)> handler)
{
    WeightRecordManager::getGroupedRecordWithFinishHandler(
        [handler = std::move(handler)](std::optional<Value> sums) {
            if (handler)
                handler(textFromSums(sums));
        });
}

void PersonalityWeightManager::uploadTag()
{
    // A second upload while one is out would sum rows the first has not taken
    // off yet, and both would be subtracted: the rows wait for the next one.
    if (m_uploading)
        return;
    // Set before the snapshot is requested, so that a call made while the snapshot is still being
    // taken is turned away too.
    m_uploading = true;
    WeightRecordManager::takeSnapshotWithFinishHandler([this](WeightRecordManager::Snapshot snapshot) {
        // The text has to be built before the snapshot is moved into the reply handler.
        std::string text = textFromSums(snapshot.sums);
        auto request = DUVORequest::updateTagWithPtag(text);
        DUVONetworkAPIClient::sharedClient().startPublicRequest(
            request, [this, snapshot = std::move(snapshot)](std::shared_ptr<DUVOResponse> response) {
                // The subtraction is queued on the writer queue before the
                // next upload can take its snapshot there.
                if (response && response->retCode() == 1)
                    WeightRecordManager::resetRecordsInSnapshot(snapshot);
                // Cleared for a missing or refused reply as well; otherwise no later upload could
                // start.
                m_uploading = false;
            });
    });
}

void PersonalityWeightManager::uploadLastDayTag()
{
    auto& defaults = foundation::UserDefaults::standard();
    auto now = foundation::Date::now();
    auto last = defaults.dateForKey(kUploadTagRefreshTimeKey);
    // The absolute value covers a clock that was set back: a stored time 90000 seconds ahead of
    // now also leads to an upload.
    if (!last || std::fabs(now.timeIntervalSince(*last)) >= kUploadIntervalSeconds)
        uploadTag();
    defaults.setDate(kUploadTagRefreshTimeKey, now);
}

void PersonalityWeightManager::refreshScore()
{
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getScore(), [this](std::shared_ptr<DUVOResponse> response) {
            if (!response || response->retCode() != 1)
                return;
            const Value* reply = response->objectData();
            if (reply && reply->contains("data") && (*reply)["data"].is_array())
                saveScore((*reply)["data"]);
        });
}

void PersonalityWeightManager::saveScore(const Value& score)
{
    // Position 0 is the reading weight and position 1 the buying weight. A shorter array is
    // dropped here, before it can replace a stored score.
    if (!score.is_array() || score.size() < 2)
        return;
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setArray(kPersonalityWeightScoreKey, score);
    readScore();
}

void PersonalityWeightManager::readScore()
{
    auto score = foundation::UserDefaults::standard().arrayForKey(kPersonalityWeightScoreKey);
    if (!score || score->size() < 2)
        return;
    // Each position is checked on its own: [3, "x"] sets the reading weight to 3 and leaves the
    // buying weight as it was.
    if ((*score)[0].is_number())
        m_readingWeight = (*score)[0];
    if ((*score)[1].is_number())
        m_buyWeight = (*score)[1];
}
