/*
 * Turns the feedback calls into requests of the shared network client, and their replies into a
 * success or a fail call. The list calls meet in startList, which checks the response's retCode,
 * then parses the body with MessageResponseVo::initWithDic and checks its status. Sending and
 * marking read meet in startAction, which goes by retCode alone. The callbacks are moved into the
 * client's handler and tested before use, so a caller may leave one empty.
 */
#include "sidemenu/MessagesModel.h"

#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "platform/foundation/ValueReading.h"
#include "platform/net/HttpError.h"

#include <memory>
#include <utility>

namespace {

// A text field of an item: a text as it is, a number as its decimal text, anything else nothing.
std::optional<std::string> textOf(const foundation::Value& item, const char* key)
{
    const auto found = item.find(key);
    if (found == item.end())
        return std::nullopt;
    if (found->is_string())
        return found->get<std::string>();
    // An id sent as the number 42 or as the text "42" comes out the same.
    if (found->is_number_integer())
        return std::to_string(found->get<std::int64_t>());
    if (found->is_number())
        return found->dump();
    return std::nullopt;
}

// An integer the service may send as a number or as text; 0 otherwise.
std::int32_t integerOf(const foundation::Value& value)
{
    return foundation::exactInteger<std::int32_t>(value, foundation::IntegerText::Leading).value_or(0);
}

bool noNetwork(const DUVOResponse& response)
{
    return response.error() && response.error()->code == DUVOMKNetworkAPIClient::kNotReachableErrorCode;
}

void startList(
    const DUVORequest::Pointer& request, MessagesModel::ListSuccess success, MessagesModel::ListFail fail)
{
    // A null request fails at once, before this call returns, so the caller's state must be ready
    // by then.
    if (!request) {
        if (fail)
            fail(MessagesModel::ListFailure::Failed);
        return;
    }
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(request,
        [success = std::move(success), fail = std::move(fail)](std::shared_ptr<DUVOResponse> response) {
            if (!response || response->retCode() != 1) {
                // Failed covers what the tests below do not name, such as a null response, which
                // has no error to read.
                auto failure = MessagesModel::ListFailure::Failed;
                if (response && noNetwork(*response))
                    failure = MessagesModel::ListFailure::NoNetwork;
                else if (response && response->error() && response->error()->code == net::kErrorTimedOut)
                    failure = MessagesModel::ListFailure::TimedOut;
                if (fail)
                    fail(failure);
                return;
            }
            const foundation::Value* reply = response->objectData();
            // A null body is replaced by an empty Value so that initWithDic still has something to
            // refer to.
            MessageResponseVo vo = MessageResponseVo::initWithDic(reply ? *reply : foundation::Value());
            if (vo.isSuccess) {
                if (success)
                    success(std::move(vo.dataArray), vo.totalCount, vo.totalPage);
            } else if (fail) {
                // The service's text in vo.error stops here: ListFailure carries a reason but no
                // words.
                fail(MessagesModel::ListFailure::Failed);
            }
        });
}

void startAction(
    const DUVORequest::Pointer& request, MessagesModel::Success success, MessagesModel::Fail fail)
{
    if (!request) {
        if (fail)
            fail(std::nullopt, false);
        return;
    }
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(request,
        [success = std::move(success), fail = std::move(fail)](std::shared_ptr<DUVOResponse> response) {
            if (response && response->retCode() == 1) {
                if (success)
                    success();
                return;
            }
            // A null response gives no text and noNetwork false, so it reads as an ordinary
            // failure.
            if (fail)
                fail(response ? response->descText() : std::nullopt, response && noNetwork(*response));
        });
}

} // namespace

FeedBackMessage FeedBackMessage::fromDictionary(const foundation::Value& item)
{
    FeedBackMessage message;
    if (!item.is_object())
        return message;
    // Each field is read on its own, so a missing or oddly typed one leaves only itself empty.
    message.feedbackId = textOf(item, "id");
    message.feedback = textOf(item, "content");
    message.feedback_time = textOf(item, "add_time");
    message.reply = textOf(item, "reply");
    message.reply_time = textOf(item, "reply_time");
    message.sts = textOf(item, "sts");
    message.mobileid = textOf(item, "mobileid");
    message.area = textOf(item, "nickname");
    return message;
}

MessageResponseVo MessageResponseVo::initWithDic(const foundation::Value& reply)
{
    MessageResponseVo vo;
    if (!reply.is_object())
        return vo;
    const auto status = reply.find("status");
    vo.isSuccess = status != reply.end() && integerOf(*status) == 1;
    if (!vo.isSuccess) {
        vo.error = textOf(reply, "msg");
        return vo;
    }
    const auto data = reply.find("data");
    // isSuccess is already true here, so a status of 1 without data gives startList a successful
    // empty page with totals of 0.
    if (data == reply.end() || !data->is_object())
        return vo;
    // FeedbackPaging ignores this number and works from totalPage and the items received.
    if (const auto size = data->find("pageSize"); size != data->end())
        vo.totalCount = integerOf(*size);
    if (const auto pages = data->find("totalPage"); pages != data->end())
        vo.totalPage = integerOf(*pages);
    // Elements that are not objects are dropped, so dataArray can be shorter than the list sent,
    // and FeedbackPaging counts dataArray.
    if (const auto list = data->find("list"); list != data->end() && list->is_array())
        for (const auto& item : *list)
            if (item.is_object())
                vo.dataArray.push_back(FeedBackMessage::fromDictionary(item));
    return vo;
}

// This overload goes to the custom-question request and does not pass through the overload with
// the flag, although they share a name.
void MessagesModel::getMessagesWithIndex(const std::string& page, ListSuccess success, ListFail fail)
{
    getCustomQuestionWithIndex(page, std::move(success), std::move(fail));
}

void MessagesModel::getMyMessagesWithIndex(const std::string& page, ListSuccess success, ListFail fail)
{
    getMessagesWithIndex(page, true, std::move(success), std::move(fail));
}

void MessagesModel::getCustomQuestionWithIndex(const std::string& page, ListSuccess success, ListFail fail)
{
    startList(DUVORequest::getCustomQuestionPage(page), std::move(success), std::move(fail));
}

// The flag picks between two requests; the one for false is separate from the request
// getCustomQuestionWithIndex makes.
void MessagesModel::getMessagesWithIndex(
    const std::string& page, bool feedBackByCustomService, ListSuccess success, ListFail fail)
{
    startList(feedBackByCustomService ? DUVORequest::feedBackByCustomServiceListFromPage(page)
                                      : DUVORequest::feedBackListFromPage(page),
        std::move(success), std::move(fail));
}

// The text goes into the request as given; an empty one is not filtered here.
void MessagesModel::sendMessage(const std::string& text, Success success, Fail fail)
{
    startAction(DUVORequest::feedBackOfMyContent(text), std::move(success), std::move(fail));
}

void MessagesModel::updateReadRecordToServerSuccess(Success success, Fail fail)
{
    startAction(DUVORequest::feedBackRecordUpdate(), std::move(success), std::move(fail));
}
