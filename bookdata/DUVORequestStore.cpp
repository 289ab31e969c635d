// Builders of the store pages, search, splash advertisement, side menu,
// reading-taste and VIP endpoints.
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVORequestParams.h"

#include "shell/Commons.h"

using foundation::Value;
using namespace DUVORequestParams;

namespace {

// The store pages and the search address share this dictionary: the session's two numbers and the
// device text. It is built for each address, so a changed user shows in the next page.
Value pageParams()
{
    Value params = numberIds(currentSession());
    params["uuid"] = Commons::idfaString();
    return params;
}

// One session copy serves both steps, so the ids and the phone belong to the same user. Without a
// phone the key stays, with a null value.
Value phoneParams()
{
    const Session session = currentSession();
    Value params = numberIds(session);
    params["phone"] = text(session.phone);
    return params;
}

// Returns a bare HTTP request with the full address instead of a DUVORequest. The base is joined
// without a separator, so it must end with its own slash before "app/".
net::HttpRequest pageRequest(const std::string& path)
{
    net::HttpRequest request;
    request.url = DUVONetworkAPIClient::baseURL() + path + escaped(pageParams());
    return request;
}

std::string trimmedBlanks(const std::string& text)
{
    // Only spaces and tabs count as blanks; a line break at either end is kept. A text of nothing
    // but blanks becomes empty.
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    // The last search cannot fail, since a non-blank was found above. For "  ab " start is 2 and
    // the last non-blank is at 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::string versionAndModified(const DUVORequest::OptionalText& modified)
{
    // A missing "modified" is sent as an empty value, so the key is present in each case. Both
    // values are escaped separately because they stand directly in the query, outside "param".
    return "&version=" + queryComponent(buildNumber())
        + "&sys=ios&modified=" + queryComponent(modified.value_or(""));
}

} // namespace

net::HttpRequest DUVORequest::bookStoreRequset()
{
    return pageRequest("app/index.php?c=preference&a=index&param=");
}

net::HttpRequest DUVORequest::bookRankRequset() { return pageRequest("app/index.php/c/rank/param="); }

net::HttpRequest DUVORequest::bookCategoryRequset()
{
    return pageRequest("app/index.php/c/bookStore/a/category/param=");
}

std::string DUVORequest::urlWithSearchKeyWord(const std::string& keyword)
{
    // Blanks are trimmed before escaping; afterwards a space would no longer be a plain space for
    // the trimming to find.
    return DUVONetworkAPIClient::baseURL() + "app/index.php?c=search&keyword="
        + queryComponent(trimmedBlanks(keyword)) + "&param=" + escaped(pageParams());
}

// The keyword is escaped but not trimmed, so blanks typed at its ends are sent, unlike in
// urlWithSearchKeyWord. No session values go along.
DUVORequest::Pointer DUVORequest::searchAssociation(const std::string& keyword)
{
    return getRequestWithPath("/app/index.php?c=book&a=su&wd=" + queryComponent(keyword));
}

DUVORequest::Pointer DUVORequest::searchHotWords()
{
    return getRequestWithPath("/app/index.php?c=search&a=hotWords");
}

DUVORequest::Pointer DUVORequest::requestScreenAdInfo(const OptionalText& modified)
{
    return getRequestWithPath("/app/index.php?c=version&a=screen" + versionAndModified(modified));
}

DUVORequest::Pointer DUVORequest::getLeftSideMenuInfo(const OptionalText& modified)
{
    return getRequestWithPath("app/index.php?c=version&a=menu" + versionAndModified(modified));
}

DUVORequest::Pointer DUVORequest::getScore()
{
    return getRequestWithPath("/app/index.php?c=preference&a=getScore");
}

DUVORequest::Pointer DUVORequest::updateTagWithPtag(const OptionalText& ptag)
{
    Value params = numberIds(currentSession());
    // A missing or empty tag leaves the key out, and the request is still sent with the session's
    // values alone.
    if (ptag && !ptag->empty())
        params["ptag"] = *ptag;
    return getRequestWithPath("/app/index.php?c=preference&a=ajaxUpdateTag&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::uploadGuideChoose(long choice)
{
    Value params = numberIds(currentSession());
    switch (choice) {
    case 0:
        params["type"] = "notDefine";
        break;
    case 1:
        params["type"] = "boy";
        break;
    case 2:
        params["type"] = "girl";
        break;
    default:
        // Any other choice, such as 3 or -1, keeps the "type" key with a null value; the request
        // is built all the same.
        params["type"] = nullptr;
        break;
    }
    return getRequestWithPath("/app/index.php?c=preference&a=apiChooseType&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::getFreeListDataWithPage(long page)
{
    // Page and privilege stand in the query itself, and only the user's values and phone are
    // encoded into "param".
    return getRequestWithPath("app/index.php?c=vip&a=freebook&p=" + std::to_string(page)
        + "&privilege=1&param=" + escaped(phoneParams()));
}

DUVORequest::Pointer DUVORequest::bindingPhoneInfo()
{
    return getRequestWithPath("app/index.php?c=award&a=canBindPhone&param=" + escaped(phoneParams()));
}

DUVORequest::Pointer DUVORequest::bindingPhoneReward()
{
    return getRequestWithPath("app/index.php?c=award&a=bindPhone&param=" + escaped(phoneParams()));
}

// Sends the same dictionary as the two phone-binding requests; the address alone tells them apart.
DUVORequest::Pointer DUVORequest::freeExperienceVIP()
{
    return getRequestWithPath("app/index.php?c=vip&a=apiTrial&param=" + escaped(phoneParams()));
}
