// The side menu's routes. The menu is data/app/menu.json ({"modified", "data"});
// the common questions are data/app/faq.json (an array of {"id", "content",
// "reply", "add_time", "reply_time"}), 20 a page. Per pass id the service
// keeps a nickname, and the feedback messages, each answered at once by
// customer service and counted unread until the app marks them read, dated
// by the service's clock when they arrive. All of it is kept in
// "<state>-members.json" beside the state file (in memory without one).
#include "tools/bookservice/SideMenuRoutes.h"

#include "tools/bookservice/BookData.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using foundation::Value;

namespace bookservice {

namespace {

    constexpr int kPageSize = 20;

    // What is kept for one pass id; the default values describe a user who has done nothing yet.
    struct Member {
        std::string nickname;
        // An array from the start, so a member without messages is listed and saved as [] and not
        // as null.
        Value messages = Value::array();
        // Grows by one with each feedback message and falls back to 0 when the app marks them
        // read; "app.ajaxUserInfo" reports it as "message".
        int unread = 0;
    };

    struct SideMenuState {
        std::mutex mutex;
        std::map<std::string, Member> members;
        // One counter for the messages of all members. It is saved with them, so ids are not
        // handed out again after a restart.
        int nextId = 1;
        std::filesystem::path file;

        // Called before any route is registered, so it needs no lock.
        void load()
        {
            const Value saved = BookData::readKept(file);
            // A saved counter of 0 or less is raised to 1. It is read before the members, so it is
            // kept even when their part is missing.
            nextId = std::max(1, saved.value("nextId", 1));
            const auto all = saved.find("members");
            if (all == saved.end() || !all->is_object())
                return;
            for (const auto& [passid, kept] : all->items()) {
                if (!kept.is_object())
                    continue;
                Member& member = members[passid];
                member.nickname = kept.value("nickname", "");
                if (const auto messages = kept.find("messages");
                    messages != kept.end() && messages->is_array())
                    member.messages = *messages;
                member.unread = kept.value("unread", 0);
            }
        }
        // Under `mutex`, after each change.
        void save() const
        {
            Value all = Value::object();
            for (const auto& [passid, member] : members)
                all[passid] = Value { { "nickname", member.nickname }, { "messages", member.messages },
                    { "unread", member.unread } };
            BookData::writeKept(file, Value { { "nextId", nextId }, { "members", all } });
        }
    };

    // Tries the request's parameter, then the form field. Requests with neither share the one
    // member "0", so the result is never empty.
    std::string passidOf(const RecordedRequest& request)
    {
        std::string passid = BookData::paramText(request, "passid");
        if (passid.empty())
            passid = request.formValue("passid");
        return passid.empty() ? "0" : passid;
    }

    // The numeric form for replies only; members stay keyed by the text. Up to 15 digits are
    // accepted, which always fits a long long; anything else, such as "a12", becomes 0.
    long long numberOf(const std::string& passid)
    {
        if (passid.empty() || passid.size() > 15
            || passid.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return std::stoll(passid);
    }

    // At most six digits are read, so neither stoi nor the later multiplication by the page size
    // can overflow an int. Empty, non-numeric and zero pages all mean page 1.
    int pageOf(const std::string& text)
    {
        if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
            return 1;
        return std::max(1, std::stoi(text));
    }

    // One page of a list, as the service pages its lists.
    Answer listPage(const Value& all, int page)
    {
        const int count = static_cast<int>(all.size());
        // Rounds up, 41 entries making 3 pages, and reports one page even for an empty list.
        const int totalPage = std::max(1, (count + kPageSize - 1) / kPageSize);
        Value list = Value::array();
        // For page 3 of 41 entries this runs over index 40 alone; a page past the end yields an
        // empty list.
        for (int i = (page - 1) * kPageSize; i < std::min(count, page * kPageSize); ++i)
            list.push_back(all[static_cast<std::size_t>(i)]);
        return BookData::jsonAnswer(Value { { "status", 1 }, { "msg", "" },
            { "data", Value { { "pageSize", kPageSize }, { "totalPage", totalPage }, { "list", list } } } });
    }

    // The service's local time, as it dates a message when it arrives.
    std::string timeNow()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        // Fills our own struct, whereas localtime would use a buffer shared between threads.
        localtime_r(&now, &local);
        char text[32];
        // The result takes 19 characters and a terminator, well within the 32 bytes.
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return text;
    }

} // namespace

// Fillers pass both ways: the one given adds to this area's user record, the one returned adds the
// nickname to records built elsewhere. The returned one shares ownership of the state and may be
// kept after this call.
UserInfoFiller addSideMenuRoutes(BookData& data, UserInfoFiller fillUserInfo)
{
    const BookData* folder = &data;
    auto state = std::make_shared<SideMenuState>();
    state->file = data.keptFile("members");
    state->load();

    data.addRoute("version.menu", [folder](const RecordedRequest& request) {
        if (auto menu = folder->readJson(folder->folder() / "app" / "menu.json")) {
            Value reply = *menu;
            reply["status"] = 1;
            // "{{base}}" in a link stands for this service's own address.
            const std::string base = "http://" + request.header("Host");
            // By reference, so that links are changed inside `reply`, a copy of what was read from
            // the file.
            for (auto& row : reply["data"]) {
                std::string link = BookData::fieldText(row, "link");
                // Only the first placeholder in a link is replaced, 8 being its length; links
                // without one stay as they are.
                if (auto at = link.find("{{base}}"); at != std::string::npos)
                    row["link"] = link.replace(at, 8, base);
            }
            return BookData::jsonAnswer(reply);
        }
        return BookData::jsonAnswer(Value { { "status", 1 }, { "data", Value::array() }, { "modified", 0 } });
    });

    data.addRoute("app.ajaxUserInfo", [state, fillUserInfo](const RecordedRequest& request) {
        const std::string passid = passidOf(request);
        Value info;
        {
            // The lock ends with this block, before the filler is called. The mutex is not
            // recursive, so a filler that came back to this state while it was held would
            // deadlock.
            std::lock_guard lock(state->mutex);
            const Member& member = state->members[passid];
            // Starting values; the filler runs afterwards on the same object and may overwrite
            // them.
            info = Value { { "passid", numberOf(passid) }, { "currency_total", 500 },
                { "nickname", member.nickname.empty() ? "读者" + passid : member.nickname },
                { "vip_expire_time", 0 }, { "vip_status", 0 }, { "checkin", 0 }, { "phone_reward", 1 },
                { "message", member.unread } };
        }
        // Without a filler the std::function is empty, and calling it would throw.
        if (fillUserInfo)
            fillUserInfo(passid, info);
        return BookData::jsonAnswer(Value { { "status", 1 }, { "data", info } });
    });

    data.addRoute("login.modifyUserInfo", [state](const RecordedRequest& request) {
        const std::string passid = passidOf(request);
        const std::string nickname = BookData::paramText(request, "nickname");
        if (nickname.empty())
            return BookData::failure(41, "昵称不能为空");
        // Counts bytes, not characters: at three UTF-8 bytes each, 20 Chinese characters just fit.
        if (nickname.size() > 60)
            return BookData::failure(42, "昵称太长了");
        std::lock_guard lock(state->mutex);
        state->members[passid].nickname = nickname;
        state->save();
        // The user name is the account's and stays as it is.
        return BookData::jsonAnswer(Value { { "status", 1 }, { "code", 0 }, { "message", "" },
            { "data",
                Value { { "passid", numberOf(passid) }, { "nickname", nickname },
                    { "is_auto_register", 0 } } } });
    });

    data.addRoute("version.notification", [folder](const RecordedRequest& request) {
        const auto faq = folder->readJson(folder->folder() / "app" / "faq.json");
        // A file that is absent or holds no array gives an empty first page, not an error.
        return listPage(faq && faq->is_array() ? *faq : Value::array(), pageOf(request.queryValue("page")));
    });

    data.addRoute("version.userNotification", [state](const RecordedRequest& request) {
        const std::string passid = passidOf(request);
        std::lock_guard lock(state->mutex);
        // Messages are paged in the order they were sent, oldest first.
        return listPage(state->members[passid].messages, pageOf(BookData::paramText(request, "page")));
    });

    data.addRoute("version.feedback", [state](const RecordedRequest& request) {
        const std::string content = request.formValue("content");
        // Checked before the lock and the counter, so a refused message uses up no id.
        if (request.method != "POST" || content.empty())
            return BookData::failure(31, "内容为空");
        const std::string passid = passidOf(request);
        std::lock_guard lock(state->mutex);
        Member& member = state->members[passid];
        // Taken under the lock, so two messages sent at once cannot get the same id.
        const int id = state->nextId++;
        // Customer service answers at once, so both carry the time of sending.
        const std::string sent = timeNow();
        // The nickname is copied into the message, so a later change does not rename earlier ones.
        member.messages.push_back(Value { { "id", std::to_string(id) }, { "content", content },
            { "add_time", sent }, { "nickname", member.nickname.empty() ? "读者" + passid : member.nickname },
            { "reply", "<p>您好，我们已收到您的反馈，<b>谢谢</b>您的支持！</p>" }, { "reply_time", sent },
            { "sts", "1" }, { "mobileid", "" } });
        ++member.unread;
        state->save();
        return BookData::jsonAnswer(Value { { "status", 1 }, { "code", 0 }, { "message", "发送成功" } });
    });

    data.addRoute("version.updateUserNotification", [state](const RecordedRequest& request) {
        const std::string passid = passidOf(request);
        std::lock_guard lock(state->mutex);
        // Clears the count in one go; the messages themselves stay listed.
        state->members[passid].unread = 0;
        state->save();
        return BookData::jsonAnswer(Value { { "status", 1 }, { "code", 0 }, { "message", "" } });
    });

    // A record the service answers elsewhere (a login) carries the nickname the user chose.
    return [state](const std::string& passid, Value& info) {
        std::lock_guard lock(state->mutex);
        // Uses find, not operator[], so that a lookup creates no member. Without a chosen nickname
        // the record keeps the one it came with.
        const auto member = state->members.find(passid);
        if (member != state->members.end() && !member->second.nickname.empty())
            info["nickname"] = member->second.nickname;
    };
}

} // namespace bookservice
