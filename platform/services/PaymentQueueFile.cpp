#include "platform/services/PaymentQueueFile.h"

#include "platform/foundation/ValueReading.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace services {

using foundation::Value;
using foundation::ValueReading;

namespace {

    constexpr const char* kUnfinishedKey = "unfinished";

    // Builds the document as it is read and keeps every entry of the
    // "unfinished" list whose object was closed, so a parse error (a file cut
    // short) loses only what follows the last whole entry.
    class Salvage : public nlohmann::json_sax<Value> {
    public:
        std::vector<Value> entries;
        bool strays = false; // something in the list that is no entry
        // The document's shape, the queue's own when both hold: an object
        // whose (last) "unfinished" member is a list.
        bool objectDocument = false;
        bool hasList = false;

        bool null() override { return add(Value()); }
        bool boolean(bool value) override { return add(Value(value)); }
        bool number_integer(number_integer_t value) override { return add(Value(value)); }
        bool number_unsigned(number_unsigned_t value) override { return add(Value(value)); }
        bool number_float(number_float_t value, const string_t&) override { return add(Value(value)); }
        bool string(string_t& value) override { return add(Value(value)); }
        bool binary(binary_t&) override { return add(Value()); }
        bool start_object(std::size_t) override { return open(Value::object()); }
        bool start_array(std::size_t) override { return open(Value::array()); }
        bool key(string_t& name) override
        {
            m_keys.back() = name;
            return true;
        }
        bool end_object() override { return close(); }
        bool end_array() override { return close(); }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
        {
            return false;
        }

    private:
        // Depth 1 is the document, 2 a list under one of its keys, 3 an entry.
        bool inUnfinishedList() const
        {
            return m_stack.size() == 2 && m_stack[1].is_array() && m_keys[0] == kUnfinishedKey;
        }
        // Notes the shape of a value that starts at depth 0 or 1.
        void noteShape(const Value& value)
        {
            if (m_stack.empty())
                objectDocument = value.is_object();
            else if (m_stack.size() == 1 && m_stack[0].is_object() && m_keys[0] == kUnfinishedKey)
                hasList = value.is_array();
        }
        bool open(Value container)
        {
            noteShape(container);
            m_stack.push_back(std::move(container));
            m_keys.emplace_back();
            return true;
        }
        bool close()
        {
            Value done = std::move(m_stack.back());
            m_stack.pop_back();
            m_keys.pop_back();
            if (inUnfinishedList()) {
                if (done.is_object())
                    entries.push_back(std::move(done));
                else
                    strays = true;
                return true;
            }
            if (m_stack.size() > 2)
                return add(std::move(done)); // only the entries' own members are kept whole
            return true;
        }
        bool add(Value value)
        {
            noteShape(value);
            if (inUnfinishedList())
                strays = true;
            if (m_stack.size() < 3)
                return true; // the document's own scalars are not needed
            Value& top = m_stack.back();
            if (top.is_array())
                top.push_back(std::move(value));
            else
                top[m_keys.back()] = std::move(value);
            return true;
        }

        std::vector<Value> m_stack;
        std::vector<std::string> m_keys;
    };

    Value toValue(const PaymentTransaction& transaction)
    {
        return Value { { "id", transaction.transactionIdentifier },
            { "product", transaction.productIdentifier }, { "account", transaction.applicationUsername },
            { "state", static_cast<int>(transaction.transactionState) },
            { "date", transaction.transactionDate } };
    }

    // A whole entry of a paid transaction, or nothing.
    std::optional<PaymentTransaction> fromValue(const Value& value)
    {
        PaymentTransaction transaction;
        transaction.transactionIdentifier = ValueReading::textForKey(value, "id").value_or("");
        transaction.productIdentifier = ValueReading::textForKey(value, "product").value_or("");
        transaction.applicationUsername = ValueReading::textForKey(value, "account").value_or("");
        const Value* state = ValueReading::member(value, "state");
        const Value* date = ValueReading::member(value, "date");
        if (transaction.transactionIdentifier.empty() || transaction.productIdentifier.empty() || !state
            || !state->is_number_integer()
            || state->get<long long>() != static_cast<int>(TransactionState::Purchased))
            return std::nullopt;
        transaction.transactionState = TransactionState::Purchased;
        transaction.transactionDate = date && date->is_number() ? date->get<double>() : 0;
        return transaction;
    }

} // namespace

namespace {

    PaymentQueueFile::Contents contentsOf(const Salvage& salvage, bool whole)
    {
        PaymentQueueFile::Contents contents;
        // A whole document must be the queue's own: an object with a list.
        contents.damaged = !whole || salvage.strays || !salvage.objectDocument || !salvage.hasList;
        // A set of the ids seen, so a queue of any size is read in linear time.
        std::unordered_set<std::string> seen;
        for (const auto& entry : salvage.entries) {
            auto transaction = fromValue(entry);
            if (!transaction) {
                contents.damaged = true;
                continue;
            }
            if (seen.insert(transaction->transactionIdentifier).second)
                contents.purchased.push_back(std::move(*transaction));
        }
        return contents;
    }

} // namespace

PaymentQueueFile::Contents PaymentQueueFile::parse(std::string_view text)
{
    Salvage salvage;
    const bool whole = Value::sax_parse(text, &salvage, nlohmann::detail::input_format_t::json, true);
    return contentsOf(salvage, whole);
}

PaymentQueueFile::Contents PaymentQueueFile::parse(std::istream& stream)
{
    Salvage salvage;
    const bool whole = Value::sax_parse(stream, &salvage, nlohmann::detail::input_format_t::json, true);
    return contentsOf(salvage, whole);
}

std::string PaymentQueueFile::serialize(const std::vector<PaymentTransaction>& purchased)
{
    Value list = Value::array();
    for (const auto& transaction : purchased)
        list.push_back(toValue(transaction));
    return Value { { kUnfinishedKey, list } }.dump();
}

} // namespace services
