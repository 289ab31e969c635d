#pragma once

// DUVORequest describes one book-service request: a path relative to the
// service's base address (query included), a method and form parameters. The
// static builders below make every request the app sends; they only build and
// never touch the network. A builder answers nullptr where a request cannot be
// made (an unknown book type, an empty required text).

#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"

#include <memory>
#include <optional>
#include <string>

class DUVORequest {
public:
    using Pointer = std::shared_ptr<DUVORequest>;
    // A text argument that callers may leave out; it travels as JSON null.
    using OptionalText = std::optional<std::string>;

    static constexpr const char* kMethodGet = "GET";
    static constexpr const char* kMethodPost = "POST";
    static constexpr const char* kUserAgentProduct = "zivozevazidod";

    DUVORequest(std::string path, const foundation::Value& paramDic, std::string method);
    virtual ~DUVORequest() = default;

    static Pointer getRequestWithPath(const std::string& path);
    static Pointer getRequestWithPath(const std::string& path, const foundation::Value& paramDic);
    static Pointer postRequestWithPath(const std::string& path);
    static Pointer postRequestWithPath(const std::string& path, const foundation::Value& paramDic);

    const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }
    double timestamp() const { return m_timestamp; }
    void setTimestamp(double timestamp) { m_timestamp = timestamp; }
    // Always an object; setting null leaves it empty.
    const foundation::Value& paramDic() const { return m_paramDic; }
    void setParamDic(const foundation::Value& paramDic);
    const std::string& method() const { return m_method; }
    void setMethod(std::string method) { m_method = std::move(method); }

    // "zivozevazidod webviewversion/" and the build number; computed on every read.
    std::string userAgent();
    void setUserAgent(std::string userAgent) { m_userAgent = std::move(userAgent); }
    static std::string defaultUserAgent();
    // A GET of `path` taken as an address, carrying the User-Agent.
    virtual net::HttpRequest request();

    // ---- Reading endpoints ----
    static Pointer getDefaultData();
    static Pointer getBookInfoWithBookID(const OptionalText& bookId, long bookType);
    static Pointer getTushuInfoWithBookID(const OptionalText& bookId);
    static long currentBooktype();
    static Pointer updateChapterWithBookID(
        const OptionalText& bookId, const OptionalText& chapterId, long beginIndex);
    static Pointer getBatchChapterDownloadInfoWithBookId(
        const OptionalText& bookId, const OptionalText& chapterId, long chapterCount);
    static Pointer getChapterContentWithBookID(const OptionalText& bookId, const OptionalText& chapterId);
    static Pointer getChapterContentInfoWithBookID(const OptionalText& bookId, const OptionalText& chapterId);
    static Pointer purchaseTushuWithBookID(const OptionalText& bookId);
    static Pointer deleteCloudBookWithDeruRavaIDs(const OptionalText& urlIds, const OptionalText& tushuIds);
    static Pointer updateDownloadToCloudShelf(const OptionalText& bookId);
    static Pointer markBookReadWithBookId(const OptionalText& bookId);
    static Pointer updateBookNumberToServer();
    static Pointer getRecentReadRecordWithPage(long page);
    static Pointer uploadRecentReadRecordHistory(const OptionalText& history);
    static Pointer getRecentReadRecordWithBookID(const OptionalText& bookId);
    static Pointer deleteRecentReadRecord();

    // ---- Account, service and store endpoints ----
    static Pointer autoRegister();
    static Pointer autoLogin();
    static Pointer accountkavoLoginUserId(const OptionalText& userName, const OptionalText& password);
    static Pointer qqLogin(const OptionalText& accessToken);
    static Pointer accountkavoRegisterUsername(
        const OptionalText& userName, const OptionalText& password, const OptionalText& checkCode);
    static Pointer editNickName(const OptionalText& nickName);
    static Pointer editGender(long gender);
    static Pointer syncUserInfoWithCookie(const OptionalText& cookie);
    static Pointer updateUserCurrency();

    static Pointer feedBackListFromPage(const OptionalText& page);
    static Pointer getCustomQuestionPage(const OptionalText& page);
    static Pointer feedBackByCustomServiceListFromPage(const OptionalText& page);
    static Pointer feedBackOfMyContent(const OptionalText& content);
    static Pointer feedBackRecordUpdate();

    static Pointer postPayDataToServer(const OptionalText& receipt, const OptionalText& transactionIdentifier,
        const OptionalText& productIdentifier);

    // Store pages: absolute addresses on the book service.
    static net::HttpRequest bookStoreRequset();
    static net::HttpRequest bookRankRequset();
    static net::HttpRequest bookCategoryRequset();
    static std::string urlWithSearchKeyWord(const std::string& keyword);
    static Pointer searchAssociation(const std::string& keyword);
    static Pointer searchHotWords();

    static Pointer requestScreenAdInfo(const OptionalText& modified);
    static Pointer getLeftSideMenuInfo(const OptionalText& modified);

    static Pointer getScore();
    static Pointer updateTagWithPtag(const OptionalText& ptag);
    static Pointer uploadGuideChoose(long choice);

    static Pointer getFreeListDataWithPage(long page);
    static Pointer bindingPhoneInfo();
    static Pointer bindingPhoneReward();
    static Pointer freeExperienceVIP();

private:
    std::string m_path;
    double m_timestamp = 0;
    foundation::Value m_paramDic = foundation::Value::object();
    std::string m_userAgent;
    std::string m_method;
};
