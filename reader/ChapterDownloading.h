// ChapterDownloading is what the reading engine asks of the reader's download
// manager: the catalogue, a chapter's text and a printed book's information.
// The download manager registers itself with setShared(); until then nothing
// is registered and the engine simply finds no text to show.
// Every request ends in exactly one call of its handler or its fail block,
// whatever happens (refused, no network, failed, must be bought), so a caller
// that marks something as asked for can always clear the mark. Only a text
// already stored may answer before the call returns.
#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

class ChapterInfo;

class ChapterDownloading {
public:
    // The handler gets one object (the reply or the stored result); the fail
    // block a message and the reply dictionary.
    using Handler = std::function<void(const foundation::Value&)>;
    using Fail = std::function<void(const std::string& message, const foundation::Value& reply)>;

    virtual ~ChapterDownloading() = default;
    // Downloads and stores the book's catalogue, then calls the handler.
    virtual void downloadBookCatalog(const std::string& bookId, Handler hander, Fail fail, bool showHud) = 0;
    // Downloads and stores a chapter's text; without a record it fails.
    virtual void chapterContent(const std::shared_ptr<ChapterInfo>& chapter, Handler hander, Fail fail) = 0;
    // A printed book's information reply; also posts its purchase request.
    virtual void getBookInfo(const std::string& bookId, Handler handler, Fail fail) = 0;

    // The registered download manager, or nullptr. Main thread.
    static ChapterDownloading* shared() { return sharedSlot(); }
    static void setShared(ChapterDownloading* manager) { sharedSlot() = manager; }

private:
    static ChapterDownloading*& sharedSlot()
    {
        static ChapterDownloading* manager = nullptr;
        return manager;
    }
};
