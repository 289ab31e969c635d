#pragma once

// PurchaseShop sells the books under data/purchases/ for reading coins, as the
// book service does: each user (by pass id) has a balance and a VIP flag,
// chapters of a VIP novel are free or priced, a printed book is sold only
// whole (its chapters answer 10010 until it is bought), and batches of
// chapters are priced and delivered as packages. The package a book is added
// to the shelf with holds only what the user may read: the free chapters and
// those bought (a bought printed book whole). Buying deducts coins only
// when the balance covers the price; a refusal changes nothing. Balances and
// purchases live in a state file (when one is given) written after every
// change, so a restarted service carries on where it stopped. Recharges are
// credited by transaction id, once each (the ledger is kept in the same file). Requests for
// any other book are answered from the data folder as before.
//
// data/purchases/shop.json: {"default": {"currency", "vip"}, "vip_percent",
//   "message_short", "message_whole"}; novels/<id>/ and printed/<id>/ as in
//   the data folder. State file: {"users": {"<passid>": {"currency", "vip",
//   "chapters": {"<book>": [chapter ids]}, "printed": [book ids],
//   "bought": [purchases, as purchases() answers them],
//   "recharged": [recharges, as recharges() answers them]}}}.

#include "tools/bookservice/BookData.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace bookservice {

class PurchaseShop {
public:
    PurchaseShop(std::filesystem::path dataFolder, std::filesystem::path stateFile);

    // Registers the routes it answers on `data`; answers the shop they share.
    static std::shared_ptr<PurchaseShop> addRoutes(BookData& data);

    Answer bookInfo(const RecordedRequest& request);
    Answer printedInfo(const RecordedRequest& request);
    Answer catalogue(const RecordedRequest& request);
    Answer chapterContent(const RecordedRequest& request);
    Answer printedContent(const RecordedRequest& request);
    Answer buyPrinted(const RecordedRequest& request);
    Answer printedPackage(const RecordedRequest& request);
    Answer novelPackage(const RecordedRequest& request);
    Answer batchInfo(const RecordedRequest& request);
    Answer batchPackage(const RecordedRequest& request);

    // Credits the coins of a paid transaction to the user, once: a
    // transaction already in the ledger changes nothing. Answers the balance
    // after it and whether this call credited. A recharge passes its record
    // ({"title", "price", "way"}), which is written down, dated, for the
    // user's recharge records.
    struct Credit {
        long long currency = 0;
        bool credited = false;
    };
    Credit creditOnce(const std::string& passid, const std::string& transactionId, long long coins,
        const foundation::Value& recharge = {});
    // The user's recharges, oldest first: {"id", "time", "title", "price", "way"}.
    foundation::Value recharges(const std::string& passid);
    long long balance(const std::string& passid);
    // What the user bought, oldest first: {"id", "time" ("yyyy-MM-dd HH:mm"),
    // "book", "chapter", "coins", "kind" ("novel" or "printed")}.
    foundation::Value purchases(const std::string& passid);
    // Transaction id -> coins credited for it, over every user.
    std::map<std::string, long long> ledger();

    // Whether the request names a book this shop sells.
    bool sellsNovel(const RecordedRequest& request) const;
    bool sellsPrinted(const RecordedRequest& request) const;

private:
    struct State;

    std::filesystem::path m_data;
    std::filesystem::path m_stateFile;
    BookData m_files;
    std::mutex m_mutex;
    std::shared_ptr<State> m_state;
};

} // namespace bookservice
