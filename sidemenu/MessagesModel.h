// MessagesModel makes the four feedback requests of the book service: the
// common questions with their answers, the user's own messages with the
// customer-service replies, sending a message and marking the replies read.
// FeedBackMessage is one list item; MessageResponseVo one parsed list reply.
// The model shows nothing: every request ends in exactly one of its blocks,
// on the main queue, and the pages tell the user. Each page owns one model.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One item of a list; every field may be missing.
struct FeedBackMessage {
    std::optional<std::string> feedbackId; // "id"
    std::optional<std::string> feedback; // "content": the question or the user's message
    std::optional<std::string> feedback_time; // "add_time"
    std::optional<std::string> reply; // "reply": an HTML fragment
    std::optional<std::string> reply_time; // "reply_time"
    std::optional<std::string> sts; // kept, not shown
    std::optional<std::string> mobileid; // kept, not shown
    std::optional<std::string> ip; // never filled
    std::optional<std::string> area; // "nickname": the sender's name

    // An item from a list element; an element that is not an object gives an empty item.
    static FeedBackMessage fromDictionary(const foundation::Value& item);
};

struct MessageResponseVo {
    bool isSuccess = false;
    std::optional<std::string> error;
    std::vector<FeedBackMessage> dataArray;
    std::int32_t totalCount = 0; // data."pageSize"
    std::int32_t totalPage = 0; // data."totalPage"

    // "status" read as an integer (the text "1" counts); the items of data."list" in order.
    static MessageResponseVo initWithDic(const foundation::Value& reply);
};

class MessagesModel {
public:
    // Why a list did not come: no network (the request client has told the
    // user already), a time-out, or any other failure (refused, bad reply).
    enum class ListFailure { NoNetwork, TimedOut, Failed };
    using ListSuccess = std::function<void(
        std::vector<FeedBackMessage> items, std::int32_t totalCount, std::int32_t totalPage)>;
    using ListFail = std::function<void(ListFailure failure)>;
    using Success = std::function<void()>;
    // The service's "message", or nothing (a failed transport, no network).
    using Fail = std::function<void(std::optional<std::string> desc, bool noNetwork)>;

    static constexpr const char* kFirstPage = "1";

    // The common questions (page as text, from "1").
    void getMessagesWithIndex(const std::string& page, ListSuccess success, ListFail fail);
    // The user's messages with their replies.
    void getMyMessagesWithIndex(const std::string& page, ListSuccess success, ListFail fail);
    void getCustomQuestionWithIndex(const std::string& page, ListSuccess success, ListFail fail);
    // True: the user's messages; false: the common questions' path.
    void getMessagesWithIndex(
        const std::string& page, bool feedBackByCustomService, ListSuccess success, ListFail fail);
    void sendMessage(const std::string& text, Success success, Fail fail);
    void updateReadRecordToServerSuccess(Success success, Fail fail);
};
