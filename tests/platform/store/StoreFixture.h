// A small model and a store file in a fresh home, for the object-store tests.
#pragma once

#include "platform/store/Context.h"
#include "tests/support/TestHome.h"

namespace storetest {

// With the flag set, Item gains the attribute note and the model gains the entity Extra, while the
// version is left alone. Tests open one file with both forms to check migration.
inline std::shared_ptr<store::Model> itemModel(bool withNote = false)
{
    using store::AttributeType;
    auto model = std::make_shared<store::Model>();
    std::vector<store::Attribute> attributes = {
        { "name", AttributeType::String, nullptr, true, true },
        { "rank", AttributeType::Integer },
        { "score", AttributeType::Double },
        { "flag", AttributeType::Boolean, false },
        { "seen", AttributeType::Date },
        { "tag", AttributeType::String, "none" },
    };
    if (withNote)
        attributes.push_back({ "note", AttributeType::String, "empty" });
    model->addEntity(store::Entity("Item", attributes));
    if (withNote)
        model->addEntity(store::Entity("Extra", { { "label", AttributeType::String } }));
    return model;
}

// Each test gets a three-level stack over its own file: the main context saves into the root
// context, which sits on the coordinator. Tests may drop or replace these members to close the
// file or reopen it with another model.
class StoreTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        m_coordinator = store::Coordinator::open(file(), itemModel());
        ASSERT_TRUE(m_coordinator);
        m_root = store::Context::make(store::ConcurrencyType::PrivateQueue, m_coordinator);
        m_main = store::Context::make(store::ConcurrencyType::MainQueue, m_root);
    }
    void TearDown() override
    {
        // Released from the top of the stack down, so the store is closed before the base class
        // ends the test home.
        m_main.reset();
        m_root.reset();
        m_coordinator.reset();
        TestHome::TearDown();
    }

    std::filesystem::path file() const { return documents() / "Model.sqlite"; }

    // Inserts rows {name, rank, score} in one child save.
    void insertItems(const std::vector<std::tuple<std::string, int, double>>& rows)
    {
        auto child = store::Context::make(store::ConcurrencyType::PrivateQueue, m_main);
        // The block has finished when this call returns, so callers can fetch the rows at once.
        child->performBlockAndWait([&] {
            for (const auto& [name, rank, score] : rows) {
                auto item = child->insertObject("Item");
                item->setValue("name", name);
                item->setValue("rank", rank);
                item->setValue("score", score);
            }
            ASSERT_TRUE(child->save());
        });
    }

    // A missing name becomes "<nil>". A failed fetch gives an empty list, the same as a fetch
    // without matches.
    std::vector<std::string> names(const std::optional<std::vector<store::ObjectPtr>>& objects)
    {
        std::vector<std::string> result;
        if (objects) {
            for (const auto& object : *objects)
                result.push_back(object->stringValue("name").value_or("<nil>"));
        }
        return result;
    }

    std::shared_ptr<store::Coordinator> m_coordinator;
    store::ContextPtr m_root;
    store::ContextPtr m_main;
};

} // namespace storetest
