/*
 * Answers the record pages by laying out what the shop holds for the pass id in the request. The
 * buy and recharge pages settle on a month or year, falling back to the current one when the query
 * gives none they accept, then keep the matching records and add up a total. The detail page looks
 * one purchase up by id, and the printed-book page lists its purchases unfiltered. Periods are
 * compared as text cut from each record's time, so they depend on the form "yyyy-MM-dd HH:mm".
 */
#include "tools/bookservice/RecordRoutes.h"

#include "platform/foundation/ValueReading.h"
#include "tools/bookservice/BookData.h"
#include "tools/bookservice/PurchaseRoutes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using foundation::Value;
using foundation::ValueReading;

namespace bookservice {

namespace {

    // "yyyyMM" or "yyyy" of the service's own clock.
    std::string recordToday(const char* format)
    {
        std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local {};
        localtime_r(&now, &local);
        // Room for the six characters of "yyyyMM" and the terminator; strftime leaves the buffer
        // unspecified when a longer format does not fit.
        char text[16];
        std::strftime(text, sizeof text, format, &local);
        return text;
    }

    bool recordDigits(const std::string& text, std::size_t length)
    {
        // The length check also turns away an empty text, which would pass the digit search alone.
        return text.size() == length && text.find_first_not_of("0123456789") == std::string::npos;
    }

    std::string recordEscaped(const std::string& text)
    {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        // The unsigned type keeps bytes above 127 valid for isalnum and the two table indexes
        // within 0 to 15. A space, 0x20, gives 2 and 0, so "%20"; a UTF-8 character becomes one
        // such group per byte.
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }

    // "2015年3月" of "201503".
    std::string recordMonthHeading(const std::string& key)
    {
        // Needs a key of six digits, since stoi throws on other text. Going through a number drops
        // the leading zero: "03" becomes 3.
        return key.substr(0, 4) + "年" + std::to_string(std::stoi(key.substr(4, 2))) + "月";
    }

    // The record's "yyyyMM" ("2015-03-04 09:00" -> "201503").
    std::string recordMonthOf(const Value& record)
    {
        std::string time = BookData::fieldText(record, "time");
        // Offset 5 skips the dash after the year. A time too short to hold a month gives "", which
        // equals no six-digit key, so the record drops out of every month.
        return time.size() >= 7 ? time.substr(0, 4) + time.substr(5, 2) : "";
    }

    // The user's purchases of one kind ("novel" or "printed"), newest first.
    Value boughtList(PurchaseShop& shop, const RecordedRequest& request, const char* kind)
    {
        const std::string passid = BookData::paramText(request, "passid");
        Value list = Value::array();
        // Without a user the list stays empty, and the pages are still laid out.
        if (passid.empty() || passid == "0")
            return list;
        // Kept in a local because purchases() returns by value: rbegin and rend must come from the
        // same object.
        const Value all = shop.purchases(passid);
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (ValueReading::textForKey(*it, "kind").value_or("") == kind)
                list.push_back(*it);
        }
        return list;
    }

    Answer buyRecords(const BookData& files, PurchaseShop& shop, const RecordedRequest& request)
    {
        std::string key = request.queryValue("m");
        // The digit check comes first, so stoi sees two digits only. "201513" passes it but fails
        // the range, and the current month is shown instead.
        if (!recordDigits(key, 6) || std::stoi(key.substr(4, 2)) < 1 || std::stoi(key.substr(4, 2)) > 12)
            key = recordToday("%Y%m");
        // The query value arrives decoded, so it is escaped again before going into a link, where
        // a raw "&" would end the parameter early.
        const std::string param = recordEscaped(request.queryValue("param"));
        Value items = Value::array();
        long long total = 0;
        for (const auto& record : boughtList(shop, request, "novel")) {
            if (recordMonthOf(record) != key)
                continue;
            Value item = record;
            // A detail's address ends with its month, which the app replaces to show another month.
            item["link"] = "/app/index.php?c=user&a=recordInfo&id=" + BookData::fieldText(record, "id")
                + "&param=" + param + "&m=" + key;
            // Added after the month filter, so the total covers just the records listed.
            total += ValueReading::integerForKey(record, "coins");
            items.push_back(std::move(item));
        }
        return files.layoutPage("records", "record", "购买记录",
            Value { { "heading", recordMonthHeading(key) }, { "items", items }, { "total", total } });
    }

    Answer recordInfo(const BookData& files, PurchaseShop& shop, const RecordedRequest& request)
    {
        const std::string id = request.queryValue("id");
        std::string key = request.queryValue("m");
        if (!recordDigits(key, 6))
            key = recordToday("%Y%m");
        // The month serves the heading alone; the record is found by id whatever month it was
        // bought in.
        Value values { { "heading", recordMonthHeading(key) } };
        // Searching the user's own purchases means another user's id finds nothing, and "item" is
        // then left unset.
        for (const auto& record : boughtList(shop, request, "novel")) {
            if (BookData::fieldText(record, "id") == id)
                values["item"] = record;
        }
        return files.layoutPage("records", "recordinfo", "购买详情", values);
    }

    // The user's own recharges of the year, newest first; nobody else's.
    Answer paymentRecords(const BookData& files, PurchaseShop& shop, const RecordedRequest& request)
    {
        std::string year = request.queryValue("y");
        if (!recordDigits(year, 4))
            year = recordToday("%Y");
        std::vector<Value> own;
        const std::string passid = BookData::paramText(request, "passid");
        if (!passid.empty() && passid != "0") {
            const Value all = shop.recharges(passid);
            // Copied in reverse, so that equal times already stand newest first when the stable
            // sort keeps their order.
            own.assign(all.rbegin(), all.rend());
        }
        // Times are "yyyy-MM-dd HH:mm", so their text order is their date order; a
        // later credit of the same minute stays above an earlier one.
        std::stable_sort(own.begin(), own.end(), [](const Value& a, const Value& b) {
            return BookData::fieldText(a, "time") > BookData::fieldText(b, "time");
        });
        Value items = Value::array();
        long long total = 0;
        for (const auto& record : own) {
            if (BookData::fieldText(record, "time").substr(0, 4) != year)
                continue;
            // atoll takes the leading whole number and gives 0 for a price without one, so such a
            // record is listed without failing the page.
            total += std::atoll(BookData::fieldText(record, "price").c_str());
            items.push_back(record);
        }
        return files.layoutPage("records", "payment", "充值记录",
            Value { { "heading", year + "年" }, { "items", items }, { "total", total } });
    }

} // namespace

void addRecordRoutes(BookData& data, std::shared_ptr<PurchaseShop> shop)
{
    // Shared by the handlers, which outlive this call; the captured pointers keep both the files
    // and the shop alive.
    auto files = std::make_shared<BookData>(data.folder());
    data.addRoute("user.record",
        [files, shop](const RecordedRequest& request) { return buyRecords(*files, *shop, request); });
    data.addRoute("user.recordInfo",
        [files, shop](const RecordedRequest& request) { return recordInfo(*files, *shop, request); });
    data.addRoute("user.tsrecord", [files, shop](const RecordedRequest& request) {
        return files->layoutPage("records", "tsrecord", "图书购买记录",
            Value { { "items", boughtList(*shop, request, "printed") } });
    });
    data.addRoute("user.payment",
        [files, shop](const RecordedRequest& request) { return paymentRecords(*files, *shop, request); });
}

} // namespace bookservice
