/*
 * Serves a paged list of free books and grants each pass id one trial of fixed length. Both routes
 * and the returned filler share one Trials object, whose map is guarded by its mutex and mirrored
 * in a kept file. The kept file is read once, before the first route is added; after that the map
 * is the authority and the file is rewritten on each grant. A grant made by the trial route
 * therefore shows at once in the list's flag and in the user records the filler completes.
 */
#include "tools/bookservice/VipRoutes.h"

#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/ValueReading.h"
#include "tools/bookservice/BookData.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

using foundation::Value;
using foundation::ValueReading;

namespace bookservice {

namespace {

    constexpr long long kTrialSeconds = 7 * 24 * 3600;

    // Kept in "<state>-vip.json" as {"trials": {"<passid>": end}}, so a
    // restarted service still knows who had the trial.
    struct Trials {
        std::mutex mutex;
        std::map<std::string, long long> granted; // pass id -> end of the trial
        std::filesystem::path file;

        // Takes no lock, so it must run before a route or the filler can reach the map. Entries
        // whose end is not an integer are skipped and the rest still load.
        void load()
        {
            const Value saved = BookData::readKept(file);
            if (const Value* all = ValueReading::member(saved, "trials"); all && all->is_object())
                for (const auto& [passid, end] : all->items())
                    if (end.is_number_integer())
                        granted[passid] = end.get<long long>();
        }
        // Under `mutex`.
        void save() const
        {
            // Writes the whole map each time, so the file needs no merging with what it held
            // before.
            Value all = Value::object();
            for (const auto& [passid, end] : granted)
                all[passid] = end;
            BookData::writeKept(file, Value { { "trials", all } });
        }
    };

    // A missing or empty pass id becomes "0", the value the trial route refuses as not logged in.
    std::string vipPassid(const RecordedRequest& request)
    {
        std::string passid = BookData::paramText(request, "passid");
        return passid.empty() ? "0" : passid;
    }

    int vipPage(const std::string& text)
    {
        // The six-digit cap keeps std::stoi from throwing on overflow. "007" gives 7, while "0",
        // "-2" and "1234567" all give 1.
        if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
            return 1;
        return std::max(1, std::stoi(text));
    }

} // namespace

UserInfoFiller addVipRoutes(BookData& data)
{
    auto files = std::make_shared<BookData>(data.folder());
    auto trials = std::make_shared<Trials>();
    trials->file = data.keptFile("vip");
    trials->load();
    data.addRoute("vip.freebook", [files, trials](const RecordedRequest& request) {
        auto list = files->readJson(files->folder() / "vip" / "freebook.json");
        if (!list)
            return BookData::failure(404, "没有书单");
        const Value* books = ValueReading::member(*list, "books");
        const int count = books && books->is_array() ? static_cast<int>(books->size()) : 0;
        // At least 1, because the size divides the count below.
        const int size = std::max<int>(1, static_cast<int>(ValueReading::integerForKey(*list, "pageSize")));
        const int page = vipPage(request.queryValue("p"));
        Value shown = Value::array();
        std::string host = request.header("Host");
        if (host.empty())
            host = "127.0.0.1";
        // With 25 books and a size of 10, page 3 shows indexes 20 to 24 and page 4 shows nothing.
        // A null `books` leaves count at 0, so it is never dereferenced.
        for (int i = (page - 1) * size; i < std::min(count, page * size); ++i) {
            Value book = (*books)[static_cast<std::size_t>(i)];
            // A book without a cover of its own gets one drawn from its title by the cover route.
            if (ValueReading::textForKey(book, "image").value_or("").empty())
                book["image"] = "http://" + host + "/bookimg/public/vip/"
                    + foundation::PercentEscape::escape(ValueReading::textForKey(book, "title").value_or(""))
                    + ".png";
            shown.push_back(std::move(book));
        }
        bool hadTrial = false;
        {
            std::lock_guard lock(trials->mutex);
            // An entry counts even after its end has passed, since nothing erases entries.
            hadTrial = trials->granted.count(vipPassid(request)) > 0;
        }
        // The division rounds up: 25 books by 10 give (25 + 9) / 10 = 3 pages. An empty list still
        // reports one.
        return BookData::jsonAnswer(
            Value { { "status", 1 }, { "pageCount", std::max(1, (count + size - 1) / size) },
                { "data", shown }, { "vipTrial", hadTrial ? 1 : 0 },
                { "privilege", ValueReading::textForKey(*list, "privilege").value_or("") } });
    });
    data.addRoute("vip.apiTrial", [trials](const RecordedRequest& request) {
        const std::string passid = vipPassid(request);
        if (passid == "0" || ValueReading::integerForKey(request.param, "is_auto_register") != 0)
            return BookData::failure(50, "请先登录");
        // Held through the save, so two simultaneous requests for one pass id cannot both be
        // granted and the file matches the map.
        std::lock_guard lock(trials->mutex);
        const long long now = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        // emplace leaves an existing entry untouched, so a repeated request cannot extend the
        // first end.
        if (!trials->granted.emplace(passid, now + kTrialSeconds).second)
            return BookData::failure(1, "已经体验过VIP会员");
        trials->save();
        return BookData::jsonAnswer(Value { { "status", 1 }, { "message", "体验成功" } });
    });
    return [trials](const std::string& passid, Value& info) {
        std::lock_guard lock(trials->mutex);
        const auto trial = trials->granted.find(passid.empty() ? "0" : passid);
        if (trial == trials->granted.end())
            return;
        info["vip_status"] = 1;
        info["vip_expire_time"] = trial->second;
    };
}

} // namespace bookservice
