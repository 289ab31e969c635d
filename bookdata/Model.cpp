/*
 * Builds the schema that the object store works with: small helpers turn names into typed
 * attribute descriptions, build() gathers those into entities, and Model::shared() hands out the
 * one result. BookInfo, ChapterInfo and WeightActionRecord come with a factory for their own
 * record class; the remaining entities are added without one. No record is read or written here.
 * Attributes are addressed by these names, so their spelling belongs to the stored format, odd as
 * some of it looks.
 */
#include "bookdata/Model.h"

#include "bookdata/BookInfo.h"
#include "bookdata/ChapterInfo.h"
#include "bookdata/WeightActionRecord.h"

namespace {

using store::Attribute;
using store::AttributeType;

Attribute text(const char* name) { return { name, AttributeType::String }; }
// A default of nullptr means that no default is given, which keeps "never set" apart from 0:
// number("word") has none, while number("fontsize", 18) starts at 18.
Attribute number(const char* name, store::Value defaultValue = nullptr)
{
    return { name, AttributeType::Integer, std::move(defaultValue) };
}
Attribute real(const char* name, store::Value defaultValue = nullptr)
{
    return { name, AttributeType::Double, std::move(defaultValue) };
}
Attribute flag(const char* name, store::Value defaultValue = nullptr)
{
    return { name, AttributeType::Boolean, std::move(defaultValue) };
}
Attribute date(const char* name) { return { name, AttributeType::Date }; }
// The nullptr is the absent default; the two flags after it set a key apart from text(). A key may
// still be null in a record, since local text books are inserted without a bookID.
Attribute key(const char* name) { return { name, AttributeType::String, nullptr, true, true }; }
// A value whose old copies must not outlive it in the store's files.
Attribute secret(const char* name) { return { name, AttributeType::String, nullptr, true, false, true }; }

// Wraps the construction of a Record in a callable, so that the entity can carry it without the
// store knowing the class. Record needs a constructor that takes a store::Entity.
template <class Record> store::ObjectFactory recordClass()
{
    return [](const store::Entity& entity) { return std::make_shared<Record>(entity); };
}

// Called once, from shared(). The model can be changed only in here, because shared() passes it on
// as const.
std::shared_ptr<store::Model> build()
{
    auto model = std::make_shared<store::Model>();
    model->setVersion(Model::kVersion);
    // The spellings is_New and publich_company differ from the is_new and publish_company keys of
    // the service's dictionaries; RCBookInfoManager maps between the two.
    model->addEntity(store::Entity(Model::kBookInfo,
        { key("bookID"), text("url_id"), text("bookName"), text("bookAuthor"), text("bookCategoryName"),
            text("image_link"), text("comment"), text("tag"), text("ptag"), number("word"), number("over"),
            number("vip"), number("autoBuy"), number("is_New"), number("bookType"), number("sourceType"),
            number("readingLocation"), date("bookAddTime"), date("bookOpenTime"), text("currency"),
            text("price"), text("price_ebook"), number("has_buy"), number("has_chapter"), text("isbn"),
            text("publich_company"), text("publish_date"), text("translator"),
            // Nothing writes is_local; the cloud-shelf reads select 0, so 0 is the default.
            number("is_local", 0), number("is_fav"), text("currentChapterID"), text("bookCategoryID") },
        recordClass<BookInfo>()));
    // update_time is an integer but read_time is a date, so a value of one can't simply be copied
    // to the other.
    model->addEntity(store::Entity(Model::kChapterInfo,
        { key("bookID"), text("chapterID"), text("chapterTitle"), number("index_id"), number("words"),
            number("is_vip"), text("price"), number("buy"), number("update_time"), date("read_time"),
            number("offset"), number("pageNumber"), number("is_download") },
        recordClass<ChapterInfo>()));
    // Without a key attribute: the rows are events, and an upload sums their weight per ptag.
    model->addEntity(store::Entity(Model::kWeightActionRecord,
        { date("addtime"), text("bookID"), text("bookName"), number("count"), text("ptag"), text("string1"),
            text("string2"), text("string3"), number("weight"), text("chapterID") },
        recordClass<WeightActionRecord>()));
    // Defaults of a new user's reader settings: a middle font size, medium
    // spacing, day theme with the first background, no dimming, page curl.
    model->addEntity(store::Entity(Model::kReaderSetting,
        { number("passid"), number("fontsize", 18), number("rowspace", 1), number("theme", 0),
            number("backgroundColor", 0), real("brightness", 0.0), number("pagemode", 0),
            flag("alwaysbright", false) }));
    // The time is a plain real here, not a date attribute as in the other entities.
    model->addEntity(store::Entity(Model::kRecentReadList,
        { key("bookID"), text("chapterID"), text("urlID"), text("bookName"), real("timestamp"),
            flag("upload"), text("string1"), text("string2"), text("string3") }));
    // cookie and token are declared with secret() instead of text(); a new attribute holding a
    // credential belongs there as well.
    model->addEntity(store::Entity(Model::kUserInfo,
        { number("checkin"), secret("cookie"), number("currency_give"), number("currency_recharge"),
            number("currency_total"), text("email"), text("exp"), number("gender"),
            number("is_auto_register"), number("is_payment"), number("message"), text("nickname"),
            number("passid"), text("phone"), number("propmt"), number("reg_time"), number("status"),
            secret("token"), text("username"), text("uuid"), text("vip_expire_time"), number("vip_status"),
            number("phone_reward"), text("string1"), text("string2"), text("string3"), number("number1"),
            number("number2"), number("number3") }));
    // order_num is a text, so sorting by it in text order puts "10" before "2".
    model->addEntity(store::Entity(Model::kLeftSideMenuInfo,
        { text("order_num"), text("title"), text("type"), text("link"), text("image"), text("desc"),
            text("param"), text("remind") }));
    model->addEntity(store::Entity(Model::kSearchHistory,
        { date("createDate"), text("keyword"), text("string1"), text("string2"), text("string3"),
            text("title") }));
    // success starts as false instead of null, so a new order reads as not yet successful.
    model->addEntity(store::Entity(Model::kRechargeOrder,
        { text("productIdentifier"), text("transationIdentifier"), text("recipt"), flag("success", false),
            text("other1"), text("other2"), text("other3") }));
    // The to-one "folder" is kept as the row id of the folder it points at.
    model->addEntity(store::Entity(Model::kBookmark,
        { text("cid"), text("title"), text("url"), text("index"), text("remark"), text("string1"),
            text("string2"), text("string3"), date("createDate"), number("folder") }));
    return model;
}

} // namespace

std::shared_ptr<const store::Model> Model::shared()
{
    // A function-local static is initialised once even when several threads make the first call
    // together; later calls only copy the pointer.
    static const std::shared_ptr<const store::Model> model = build();
    return model;
}
