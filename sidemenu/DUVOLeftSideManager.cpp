/*
 * Decides which rows the side menu shows and keeps the service's rows in the store. A reply is
 * compared with the version that was sent, sorted, filtered into the shown rows and then stored;
 * its version goes to the user defaults only from the completion of that write. Without service
 * rows the built-in ones are shown and the store is emptied. Rows pass through storedForm() when
 * written and currentForm() when read, so the store holds paths where callers see full addresses.
 */
#include "sidemenu/DUVOLeftSideManager.h"

#include "account/DUVOApplication.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "bookdata/RecordAccess.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"

#include <algorithm>

using foundation::Value;

namespace {

// An empty completion is dropped, so callers may pass nullptr. Otherwise the call is queued, and
// never runs inside the function that reports the result.
void onMain(DUVOLeftSideManager::Completion completion, bool success)
{
    if (completion)
        foundation::Queue::main().async(
            [completion = std::move(completion), success] { completion(success); });
}

// The book service's address without its closing "/".
std::string serviceRoot()
{
    std::string root = DUVONetworkAPIClient::baseURL();
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

// A row's link and icon address, as it is stored.
DUVOLeftSideCellModel storedForm(DUVOLeftSideCellModel row)
{
    row.link = DUVOLeftSideManager::storedAddress(row.link);
    row.image = DUVOLeftSideManager::storedAddress(row.image);
    return row;
}

// Undoes storedForm() with the root the service has now; a page number such as "4" passes through
// both unchanged.
DUVOLeftSideCellModel currentForm(DUVOLeftSideCellModel row)
{
    row.link = DUVOLeftSideManager::currentAddress(row.link);
    row.image = DUVOLeftSideManager::currentAddress(row.image);
    return row;
}

} // namespace

std::string DUVOLeftSideManager::storedAddress(const std::string& address)
{
    // With a root R, "R/a/b" is stored as "/a/b". "Rx/a" stays whole, because the character after
    // the root has to be "/".
    const std::string root = serviceRoot();
    if (!root.empty() && address.size() > root.size() && address.compare(0, root.size(), root) == 0
        && address[root.size()] == '/')
        return address.substr(root.size());
    return address;
}

std::string DUVOLeftSideManager::currentAddress(const std::string& stored)
{
    // "/a/b" gets the root back, while "//x/a" names a host of its own and stays as it is.
    if (stored.size() > 1 && stored[0] == '/' && stored[1] != '/')
        return serviceRoot() + stored;
    return stored;
}

// The texts follow the member order of the struct, from order_num to remind. The reading-records
// row carries param "1", so applying these rows turns reading-record sync off.
DUVOLeftSideManager::Rows DUVOLeftSideManager::defaultMenuInfo()
{
    return sortMenuInfo({
        { "1", "VIP免费书单", "1", "4", "sidebar_list_freereading_icon", "VIP会员专享书单，长期更新", "0",
            "0" },
        { "2", "阅读记录", "1", "7", "sidebar_list_recently_read_icon", "读过的书都能在这找到哦", "1", "0" },
        { "3", "手机绑定", "1", "5", "sidebar_list_phone_binding_icon",
            "绑定手机号奖励<icon>200</icon>阅读币", "2", "0" },
        { "5", "问题反馈", "1", "8", "sidebar_list_feedback_icon", "有问题就来找客服MM吐槽吧", "2", "0" },
    });
}

DUVOLeftSideManager::Rows DUVOLeftSideManager::readMenuInfo() const
{
    Rows rows;
    for (const auto& info :
        records::fetchAll<store::Object>(records::mainContext(), store::FetchRequest(kEntityName)))
        rows.push_back(currentForm(DUVOLeftSideCellModel::initWithMenuInfo(*info)));
    return rows.empty() ? defaultMenuInfo() : sortMenuInfo(std::move(rows));
}

void DUVOLeftSideManager::requestMenuFromNet()
{
    // The version is captured when the request goes out and travels with the reply, so the
    // comparison uses what the service was really asked.
    const std::string sent = lastModified();
    std::weak_ptr<DUVOLeftSideManager> weak = weak_from_this();
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getLeftSideMenuInfo(sent), [weak, sent](std::shared_ptr<DUVOResponse> response) {
            // A reply that fails, or comes after the manager is gone, leaves the rows, the store
            // and the version untouched.
            auto self = weak.lock();
            if (!self || !response || response->retCode() != 1 || !response->objectData())
                return;
            self->applyReply(*response->objectData(), sent);
        });
}

void DUVOLeftSideManager::applyReply(const Value& reply, const std::string& sentModified)
{
    // A "data" member that isn't an array ends here; a missing one goes on and counts like an
    // empty array, which brings the built-in rows back.
    const Value* data = foundation::ValueReading::member(reply, "data");
    if (data && !data->is_array())
        return;
    const auto modifiedValue = foundation::ValueReading::member(reply, "modified");
    const std::string modified
        = modifiedValue ? foundation::ValueReading::textValue(*modifiedValue).value_or("") : std::string();
    // The same version means nothing changed. If no version was sent, the reply is applied even
    // when it names none.
    if (!sentModified.empty() && sentModified == modified)
        return;
    Rows rows;
    const bool fromServer = data && !data->empty();
    if (fromServer) {
        for (const auto& row : *data)
            rows.push_back(DUVOLeftSideCellModel::fromValue(row));
        rows = sortMenuInfo(std::move(rows));
    } else {
        rows = defaultMenuInfo();
    }
    // The sync flag and the store take the full rows; only the shown ones are filtered. A row
    // hidden from this user thus stays stored, and shows again once the filter lets it through.
    initSyncRecentReadFlagWithModels(rows);
    setCurrentCellInfos(m_rowFilter ? m_rowFilter(rows) : rows);
    // Built-in rows are never stored: an empty store reads as them.
    persistMenuInfo(
        fromServer ? rows : Rows(), [modifiedValue = modifiedValue != nullptr, modified](bool saved) {
            // A reply without "modified" leaves the kept version alone.
            if (saved && modifiedValue)
                storeLastModified(modified);
        });
}

// Without a link 7 row the flag keeps its value; with several, the last one decides. The flag is
// set before the post, so listeners read the new value.
void DUVOLeftSideManager::initSyncRecentReadFlagWithModels(const Rows& rows)
{
    for (const auto& row : rows) {
        if (row.linkValue() != LinkRecentRead)
            continue;
        auto& session = DUVOApplication::sharedApplication();
        if (row.paramValue() == 2) {
            session.setSyncRecentRead(true);
            foundation::NotificationCenter::defaultCenter().post(kSyncRecentReadFlagDidChangeNotification);
        } else {
            session.setSyncRecentRead(false);
        }
    }
}

void DUVOLeftSideManager::persistMenuInfo(const Rows& rows, Completion completion)
{
    records::write(
        [rows](store::Context& context) {
            // Deleting and inserting share one write, so a failed save doesn't leave half a menu.
            // The rows are captured by copy because the write may run after the caller's list is
            // gone; an empty list just clears the store.
            records::deleteAll(context, store::FetchRequest(kEntityName));
            for (const auto& row : rows) {
                if (auto info = context.insertObject(kEntityName))
                    storedForm(row).copyInto(*info);
            }
        },
        [completion = std::move(completion)](bool saved) { onMain(completion, saved); });
}

void DUVOLeftSideManager::removeMenuInfo(Completion completion)
{
    persistMenuInfo({}, std::move(completion));
}

void DUVOLeftSideManager::updateMenuInfoWithModel(const DUVOLeftSideCellModel& row, Completion completion)
{
    if (row.order_num.empty())
        return;
    // Set by the write and read by its completion. Both outlive this call, so the flag can't be a
    // local variable.
    auto found = std::make_shared<bool>(false);
    records::write(
        [row, found](store::Context& context) {
            auto info = records::first<store::Object>(
                context, records::request(kEntityName, "order_num = %@", { Value(row.order_num) }));
            if (!info)
                return;
            *found = true;
            storedForm(row).copyInto(*info);
        },
        [found, completion = std::move(completion)](bool saved) {
            if (*found)
                onMain(completion, saved);
        });
}

std::optional<DUVOLeftSideCellModel> DUVOLeftSideManager::queryMenuInfo(const std::string& orderNum)
{
    if (orderNum.empty())
        return std::nullopt;
    auto info = records::first<store::Object>(
        records::mainContext(), records::request(kEntityName, "order_num = %@", { Value(orderNum) }));
    if (!info)
        return std::nullopt;
    return currentForm(DUVOLeftSideCellModel::initWithMenuInfo(*info));
}

DUVOLeftSideManager::Rows DUVOLeftSideManager::sortMenuInfo(Rows rows)
{
    // Numbers are compared, not texts, so "10" comes after "9". Rows with equal numbers keep their
    // order, and a text without a number counts as 0.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return DUVOLeftSideCellModel::integerOf(a.order_num) < DUVOLeftSideCellModel::integerOf(b.order_num);
    });
    return rows;
}

std::string DUVOLeftSideManager::lastModified()
{
    return foundation::UserDefaults::standard().stringForKey(kLastModifiedKey).value_or("");
}

void DUVOLeftSideManager::storeLastModified(const std::optional<std::string>& modified)
{
    if (!modified)
        return;
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setString(kLastModifiedKey, *modified);
    if (!defaults.synchronize())
        foundation::Log::warning("LeftSideLastModified was not written");
}

void DUVOLeftSideManager::setCurrentCellInfos(Rows rows)
{
    // Both members change before the observer runs, so it already reads the new rows.
    m_currentCellInfos = std::move(rows);
    m_hasCurrentCellInfos = true;
    if (m_observer)
        m_observer();
}
