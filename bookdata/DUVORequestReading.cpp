// Builders of the reading endpoints: shelf, book information, chapters and
// their texts and prices, cloud-shelf marks and the server reading history.
#include "bookdata/CurrentBookContext.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVORequestParams.h"
#include "bookdata/RCBookInfoManager.h"
#include "shell/Commons.h"

using foundation::Value;
using namespace DUVORequestParams;

namespace {

// These two values choose the endpoint family, "c=book" or "c=tushu", and with it the key names; a
// builder that tests them answers a null request for any other type.
constexpr long kOnlineNovel = 0;
constexpr long kPrintedBook = 1;

// The chapter-text request of the current book type, buying ("1") or only asking the price ("0").
DUVORequest::Pointer chapterContent(
    const DUVORequest::OptionalText& bookId, const DUVORequest::OptionalText& chapterId, const char* buy)
{
    // The type comes from the book now open, not from the bookId argument, so the caller must ask
    // for a chapter of the current book.
    const long type = DUVORequest::currentBooktype();
    const Session session = currentSession();
    Value params = Value::object();
    std::string path;
    if (type == kOnlineNovel) {
        params["book_id"] = text(bookId);
        // The two endpoints name the same three values differently: "is_buy" and "chapter_id"
        // here, "has_buy" and "chapterId" for a printed book. A key copied from one branch to the
        // other would not match its endpoint.
        params["is_buy"] = buy;
        params["chapter_id"] = text(chapterId);
        path = "app/index.php?c=book&a=getChapterContent&param=";
    } else if (type == kPrintedBook) {
        params["id"] = text(bookId);
        params["has_buy"] = buy;
        params["chapterId"] = text(chapterId);
        path = "app/index.php?c=tushu&a=content&param=";
    } else {
        return nullptr;
    }
    // Both types share these two, sent as decimal texts; updateChapterWithBookID sends the same
    // values as numbers.
    params["is_auto_register"] = decimalText(session.isAutoRegister);
    params["passid"] = decimalText(session.passid);
    return DUVORequest::getRequestWithPath(path + escaped(params));
}

} // namespace

// Read anew at each call, so a builder follows a change of the current book without being told.
long DUVORequest::currentBooktype() { return CurrentBookContext::bookType(); }

// Sends only the session's two numbers. With no user both are 0, and the request is still built.
DUVORequest::Pointer DUVORequest::getDefaultData()
{
    return getRequestWithPath(
        "app/index.php?c=bookShelf&a=sync&param=" + escaped(numberIds(currentSession())));
}

// The caller names the type here, so this also works for a book that is not the current one. A
// type other than 0 or 1 gives a null request.
DUVORequest::Pointer DUVORequest::getBookInfoWithBookID(const OptionalText& bookId, long bookType)
{
    Value params = Value::object();
    std::string path;
    if (bookType == kOnlineNovel) {
        params["book_id"] = text(bookId);
        path = "app/index.php?c=book&a=getInfo&param=";
    } else if (bookType == kPrintedBook) {
        params["id"] = text(bookId);
        path = "app/index.php?c=tushu&a=info&param=";
    } else {
        return nullptr;
    }
    // Only this number of the session is sent; the passid is not part of this request.
    params["is_auto_register"] = currentSession().isAutoRegister;
    return getRequestWithPath(path + escaped(params));
}

// Asks the same endpoint as getBookInfoWithBookID does for type 1, but sends the passid too and
// needs no type, so it does not answer null for want of one.
DUVORequest::Pointer DUVORequest::getTushuInfoWithBookID(const OptionalText& bookId)
{
    const Session session = currentSession();
    Value params { { "id", text(bookId) }, { "passid", session.passid },
        { "is_auto_register", session.isAutoRegister } };
    return getRequestWithPath("app/index.php?c=tushu&a=info&param=" + escaped(params));
}

// Like chapterContent, this follows the current book's type and gives a null request for an
// unknown one. The third argument is accepted but has no effect on the request.
DUVORequest::Pointer DUVORequest::updateChapterWithBookID(
    const OptionalText& bookId, const OptionalText& chapterId, long /*beginIndex*/)
{
    const long type = currentBooktype();
    const Session session = currentSession();
    Value params = Value::object();
    std::string path;
    if (type == kOnlineNovel) {
        params["book_id"] = text(bookId);
        path = "app/index.php?c=book&a=getChapter&param=";
    } else if (type == kPrintedBook) {
        params["id"] = text(bookId);
        path = "app/index.php?c=tushu&a=chapter&param=";
    } else {
        return nullptr;
    }
    // The chapter id has the same key for both types here, unlike in chapterContent, so it can be
    // set after the branch.
    params["chapter_id"] = text(chapterId);
    params["passid"] = session.passid;
    params["is_auto_register"] = session.isAutoRegister;
    return getRequestWithPath(path + escaped(params));
}

// Takes the same book, chapter and count as getBatchChapterDownloadWithBookId, adds a fixed
// "channel", and is an ordinary request whose reply is not stored as the package file.
DUVORequest::Pointer DUVORequest::getBatchChapterDownloadInfoWithBookId(
    const OptionalText& bookId, const OptionalText& chapterId, long chapterCount)
{
    const Session session = currentSession();
    Value params { { "book_id", text(bookId) }, { "chapter_id", text(chapterId) }, { "count", chapterCount },
        { "channel", "default" }, { "is_auto_register", decimalText(session.isAutoRegister) },
        { "passid", decimalText(session.passid) } };
    return getRequestWithPath("app/index.php?c=book&a=downloadBatchChapters&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::getChapterContentWithBookID(
    const OptionalText& bookId, const OptionalText& chapterId)
{
    // "1" makes this the buying form: building and sending it is not a mere read. To learn the
    // price first, use getChapterContentInfoWithBookID, which differs only in this flag.
    return chapterContent(bookId, chapterId, "1");
}

DUVORequest::Pointer DUVORequest::getChapterContentInfoWithBookID(
    const OptionalText& bookId, const OptionalText& chapterId)
{
    return chapterContent(bookId, chapterId, "0");
}

// The book is bought by its id alone; no price goes along with the request.
DUVORequest::Pointer DUVORequest::purchaseTushuWithBookID(const OptionalText& bookId)
{
    const Session session = currentSession();
    Value params { { "id", text(bookId) }, { "passid", session.passid },
        { "is_auto_register", session.isAutoRegister } };
    return getRequestWithPath("app/index.php?c=tushu&a=buy&param=" + escaped(params));
}

// Either list may be left out: its key is then sent with a null value, so the request has the same
// four keys whichever list is given.
DUVORequest::Pointer DUVORequest::deleteCloudBookWithDeruRavaIDs(
    const OptionalText& urlIds, const OptionalText& tushuIds)
{
    const Session session = currentSession();
    Value params { { "url_id", text(urlIds) }, { "tushu_id", text(tushuIds) }, { "passid", session.passid },
        { "is_auto_register", session.isAutoRegister } };
    // Encoded once and used twice, so the address and the posted body carry exactly the same text.
    const std::string value = plain(params);
    return postRequestWithPath(
        "app/index.php?c=bookShelf&a=delete&param=" + value, Value { { "param", value } });
}

DUVORequest::Pointer DUVORequest::updateDownloadToCloudShelf(const OptionalText& bookId)
{
    const Session session = currentSession();
    Value params { { "passid", session.passid }, { "is_auto_register", session.isAutoRegister },
        { "book_id", text(bookId) }, { "time", decimalText(nowSeconds()) } };
    // "time" is the moment of building, sent as a decimal text, so a request that waits before it
    // is sent carries the earlier time.
    return getRequestWithPath("/app/index.php?c=favorite&a=add&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::getRecentReadRecordWithPage(long page)
{
    const Session session = currentSession();
    Value params { { "is_auto_register", session.isAutoRegister }, { "passid", session.passid } };
    // The page stands outside the encoded dictionary as its own query value: page 2 ends the
    // address with "&p=2". It is passed on without a range check.
    return getRequestWithPath(
        "/app/index.php?c=history&a=download&param=" + escaped(params) + "&p=" + std::to_string(page));
}

// The history travels only in the posted body; the address carries no parameters of its own.
DUVORequest::Pointer DUVORequest::uploadRecentReadRecordHistory(const OptionalText& history)
{
    // A missing and an empty history both give a null request, so nothing is posted when there is
    // nothing to upload. The test also makes reading *history below valid.
    if (!history || history->empty())
        return nullptr;
    const Session session = currentSession();
    Value params { { "is_auto_register", session.isAutoRegister }, { "passid", session.passid },
        { "history", *history }, { "uuid", Commons::idfaString() } };
    return postRequestWithPath("/app/index.php?c=history&a=upload", Value { { "param", escaped(params) } });
}

DUVORequest::Pointer DUVORequest::getRecentReadRecordWithBookID(const OptionalText& bookId)
{
    // Unlike most builders here, which send a missing id as null, this one refuses a missing or
    // empty id with a null request.
    if (!bookId || bookId->empty())
        return nullptr;
    const Session session = currentSession();
    // "modified" is a JSON number here, while updateDownloadToCloudShelf sends its time as a text.
    // The book's key is "bookId", not the "book_id" of the other endpoints.
    Value params { { "is_auto_register", session.isAutoRegister }, { "passid", session.passid },
        { "bookId", *bookId }, { "modified", nowSeconds() } };
    return getRequestWithPath("/app/index.php?c=history&a=diff&param=" + escaped(params));
}

// Takes no book id: the request names only the user.
DUVORequest::Pointer DUVORequest::deleteRecentReadRecord()
{
    const Session session = currentSession();
    Value params { { "is_auto_register", session.isAutoRegister }, { "passid", session.passid } };
    return getRequestWithPath("/app/index.php?c=history&a=clear&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::markBookReadWithBookId(const OptionalText& bookId)
{
    Value params = numberIds(currentSession());
    // The service is told the book's url_id, not its bookId, so the id must first be looked up
    // among the stored books. When no book is found or it has no url_id, the key is left out
    // rather than sent as null.
    if (auto book = RCBookInfoManager::getBookInfoByBookID(bookId)) {
        if (auto urlId = book->url_id())
            params["url_id"] = *urlId;
    }
    return getRequestWithPath("/app/index.php?c=favorite&a=update&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::updateBookNumberToServer()
{
    const Session session = currentSession();
    // The count goes out as a text, so 12 stored books give "original" as "12"; "local" is a fixed
    // "0".
    Value params { { "is_auto_register", session.isAutoRegister }, { "passid", session.passid },
        { "original", std::to_string(RCBookInfoManager::getAllBooksCount()) }, { "local", "0" } };
    return postRequestWithPath("/app/index.php?c=bookShelf&a=log", Value { { "param", escaped(params) } });
}
