/*
 * Moves a menu row between a service reply, a store object and the struct by walking the names in
 * kFields and reaching the matching member through field(). A new column therefore needs an entry
 * in both lists. The two readers at the end turn a row's texts into numbers and flags.
 */
#include "sidemenu/DUVOLeftSideCellModel.h"

#include "platform/foundation/ValueReading.h"

#include <cctype>

std::string& DUVOLeftSideCellModel::field(std::size_t index)
{
    // Must keep the order of kFields (index 3 is link in both), and the index must stay below 8.
    std::string* fields[] = { &order_num, &title, &type, &link, &image, &desc, &param, &remind };
    return *fields[index];
}

const std::string& DUVOLeftSideCellModel::field(std::size_t index) const
{
    // The cast is harmless: the other overload only picks a member and writes nothing.
    return const_cast<DUVOLeftSideCellModel*>(this)->field(index);
}

DUVOLeftSideCellModel DUVOLeftSideCellModel::fromValue(const foundation::Value& row)
{
    DUVOLeftSideCellModel model;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const auto* value = foundation::ValueReading::member(row, kFields[i]);
        if (value && (value->is_string() || value->is_number()))
            model.field(i) = foundation::ValueReading::textValue(*value).value_or("");
    }
    return model;
}

DUVOLeftSideCellModel DUVOLeftSideCellModel::initWithMenuInfo(const store::Object& info)
{
    DUVOLeftSideCellModel model;
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        model.field(i) = info.stringValue(kFields[i]).value_or("");
    return model;
}

void DUVOLeftSideCellModel::copyInto(store::Object& info) const
{
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        info.setValue(kFields[i], field(i));
}

std::int64_t DUVOLeftSideCellModel::integerOf(const std::string& text)
{
    return foundation::ValueReading::integerValue(foundation::Value(text));
}

// " -05" skips the blank, the sign and the zero and stops at "5", so it is true; "000" runs off
// the end and is false.
bool DUVOLeftSideCellModel::boolOf(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}
