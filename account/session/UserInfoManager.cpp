/*
 * Moves the user between a User record and its stored row. Two tables pair an attribute name with
 * a pointer to member, and both directions walk them, so a field missing from the tables is
 * neither loaded nor saved. Reads use the main context; a write collects its values first, then
 * finds or creates the row inside the block given to records::write.
 */
#include "account/session/UserInfoManager.h"

#include "bookdata/Model.h"
#include "bookdata/RecordAccess.h"

using foundation::Value;

namespace {

// Attribute and field pairs of the stored row.
struct NumberField {
    const char* attribute;
    std::int64_t User::*field;
};
struct TextField {
    const char* attribute;
    std::optional<std::string> User::*field;
};

// The strings are the keys of rows already stored, so renaming one loses its saved value. They
// need not match the field: "status" fills staus.
constexpr NumberField kNumbers[] = { { "checkin", &User::checkin }, { "currency_give", &User::currency_give },
    { "currency_recharge", &User::currency_recharge }, { "currency_total", &User::currency_total },
    { "gender", &User::gender }, { "is_auto_register", &User::is_auto_register },
    { "is_payment", &User::is_payment }, { "message", &User::message }, { "passid", &User::passid },
    { "propmt", &User::propmt }, { "reg_time", &User::reg_time }, { "status", &User::staus },
    { "vip_status", &User::vip_status }, { "phone_reward", &User::phone_reward } };

constexpr TextField kTexts[] = { { "cookie", &User::cookie }, { "email", &User::email },
    { "exp", &User::exp }, { "nickname", &User::nickname }, { "phone", &User::phone },
    { "token", &User::token }, { "username", &User::username }, { "uuid", &User::uuid },
    { "vip_expire_time", &User::vip_expire_time }, { "string1", &User::avatarURL } };

store::FetchRequest allRows() { return store::FetchRequest(Model::kUserInfo); }

} // namespace

std::shared_ptr<User> UserInfoManager::userInfo()
{
    auto rows = records::mainContext().fetch(allRows());
    if (!rows || rows->empty())
        return nullptr;
    const store::Object& row = *rows->front();
    auto user = std::make_shared<User>();
    // An attribute without a value reads as 0, the same as a stored 0.
    for (const auto& number : kNumbers)
        (*user).*number.field = row.integerValue(number.attribute).value_or(0);
    for (const auto& text : kTexts)
        (*user).*text.field = row.stringValue(text.attribute);
    return user;
}

void UserInfoManager::updateUser(const User& user, std::function<void(bool saved)> done)
{
    // The values are taken now: the caller may change the record again before the write runs.
    std::vector<std::pair<const char*, Value>> values;
    for (const auto& number : kNumbers)
        values.emplace_back(number.attribute, Value(user.*number.field));
    for (const auto& text : kTexts) {
        const auto& field = user.*text.field;
        // An unset text is written as null, not skipped, so a cookie cleared in the record doesn't
        // survive in the row.
        values.emplace_back(text.attribute, field ? Value(*field) : Value(nullptr));
    }
    records::write(
        [values = std::move(values)](store::Context& context) {
            auto rows = context.fetch(allRows());
            store::ObjectPtr row;
            if (rows && !rows->empty()) {
                row = rows->front();
                // Starts at 1 because the first row is kept: of three rows, 1 and 2 are deleted.
                for (std::size_t i = 1; i < rows->size(); ++i)
                    context.deleteObject((*rows)[i]);
            } else {
                row = context.insertObject(Model::kUserInfo);
            }
            if (!row)
                return;
            for (const auto& [attribute, value] : values)
                row->setValue(attribute, value);
        },
        std::move(done));
}
