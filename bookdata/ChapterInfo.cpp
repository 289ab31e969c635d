/*
 * Formats a chapter's identity for diagnostics, with the object's address to tell apart records
 * that share the same IDs and "(null)" for unset values.
 */
#include "bookdata/ChapterInfo.h"

#include <cstdio>

std::string ChapterInfo::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    auto text = [](const std::optional<std::string>& value) { return value.value_or("(null)"); };
    return "<ChapterInfo: " + std::string(address) + ", bookID: " + text(bookID())
        + ", chapterID: " + text(chapterID()) + ", chapterTitle: " + text(chapterTitle()) + ">";
}
