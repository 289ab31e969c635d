/*
 * Lets a calling thread block until a book can be found by name. addBook subscribes to the
 * manager's notification first, then asks for the book, then alternates between looking it up and
 * sleeping until the next post or the deadline.
 */
#include "wifitransfer/WifiBookShelf.h"

#include "bookdata/BookInfo.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "bookdata/RecordAccess.h"

#include "platform/foundation/NotificationCenter.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace WifiBookShelf {

bool hasBook(const std::string& name)
{
    auto context = RCCoreDataManager::temporaryChildContext();
    bool found = false;
    context->performBlockAndWait([&] {
        auto fetch = records::request(BookInfo::kEntityName, "bookName = %@ and bookType = 2", { name });
        found = records::first<BookInfo>(*context, fetch) != nullptr;
    });
    return found;
}

bool addBook(const std::string& name, std::chrono::milliseconds timeout)
{
    struct Signal {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned posts = 0;
    };
    // Shared with the handler, so a post still being delivered when addBook returns has a live
    // mutex to lock.
    auto signal = std::make_shared<Signal>();
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        RCBookInfoManager::kAddNewBookSuccessedNotification, [signal](const foundation::Notification&) {
            std::lock_guard lock(signal->mutex);
            ++signal->posts;
            signal->changed.notify_all();
        });
    RCBookInfoManager::createWifiTranformTxtBookWithBookName(name);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    unsigned seen = 0;
    // Every shelf change posts; look again after each until the book is there.
    while (!hasBook(name)) {
        std::unique_lock lock(signal->mutex);
        // A count rather than a flag: a post that lands while hasBook runs makes posts exceed
        // seen, so this wait returns at once. On timeout one last lookup decides.
        if (!signal->changed.wait_until(lock, deadline, [&] { return signal->posts > seen; }))
            return hasBook(name);
        seen = signal->posts;
    }
    return true;
}

} // namespace WifiBookShelf
