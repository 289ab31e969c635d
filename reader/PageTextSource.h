// PageTextSource is what pagination reads of the open book. ChapterManager is
// the app's source; tests and benchmarks give their own.
#pragma once

#include "bookdata/BookType.h"
#include "reader/LocalTextSlicer.h"

#include <cstdint>
#include <optional>
#include <string>

class PageTextSource {
public:
    virtual ~PageTextSource() = default;
    virtual std::optional<std::u16string> readChapterContent() = 0;
    // A local text file's pages carry no title.
    virtual BookType bookType() const = 0;
    virtual std::optional<std::string> currentChapterName() = 0;
    virtual std::uint32_t txtMarkId() const = 0;
    // Where the current slice starts in the whole text: pages store their
    // positions in the whole text.
    virtual std::int64_t currentSliceStart() { return LocalTextSlicer::plainSliceStart(txtMarkId()); }
    virtual void persistentOffset(std::int64_t offset) = 0;
};
