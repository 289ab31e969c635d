// Small readers of book-service replies shared by the download manager's files.
#pragma once

#include "bookdata/BookType.h"
#include "bookdata/DUVOResponse.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace readingdownloads {

// The whole reply dictionary, or null.
inline const foundation::Value& replyOf(const DUVOResponse& response)
{
    static const foundation::Value none;
    const foundation::Value* data = response.objectData();
    return data ? *data : none;
}

// `key` at the top of an online novel's reply, under "data" for a printed book.
inline foundation::Value replyMember(const foundation::Value& reply, BookType type, const char* key)
{
    const foundation::Value* holder = nullptr;
    if (type == BookType::OnlineNovel)
        holder = &reply;
    else if (type == BookType::PrintedBook && reply.is_object() && reply.contains("data"))
        holder = &reply["data"];
    if (!holder || !holder->is_object() || !holder->contains(key))
        return foundation::Value();
    return (*holder)[key];
}

} // namespace readingdownloads
