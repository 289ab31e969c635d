// Shared set-up of the book-service request tests: the stand-in, a signed-in
// user, and helpers that send a request through a client and wait for it.
#pragma once

#include "account/DUVOApplication.h"
#include "bookdata/CurrentBookContext.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "platform/net/Reachability.h"
#include "shell/Commons.h"
#include "tests/support/BookServiceFixture.h"

#include <gtest/gtest.h>

class BookServiceRequestTest : public testsupport::BookServiceFixture {
protected:
    static constexpr std::int64_t kPassid = 123;
    static constexpr const char* kPhone = "13800000000";

    void SetUp() override
    {
        BookServiceFixture::SetUp();
        User user;
        user.passid = kPassid;
        user.is_auto_register = 1;
        user.phone = kPhone;
        user.token = "user-token";
        DUVOApplication::sharedApplication().setUser(std::make_shared<User>(user));
        noNetworkNotices = std::make_shared<int>(0);
        Commons::setNoNetworkNotice([count = noNetworkNotices] { ++*count; });
        // The stand-in on loopback is the whole network here, whatever interfaces the machine has.
        net::Reachability::setOverride(true);
    }

    void TearDown() override
    {
        BookServiceFixture::TearDown();
        DUVOApplication::sharedApplication().setUser(nullptr);
        CurrentBookContext::setBookTypeProvider(nullptr);
        net::Reachability::reset();
        Commons::setNoNetworkNotice(nullptr);
        DUVONetworkAPIClient::sharedClient().setTimeoutInterval(DUVONetworkAPIClient::kDefaultTimeoutSeconds);
        DUVOMKNetworkAPIClient::sharedClient().setTimeoutInterval(
            DUVOMKNetworkAPIClient::kDefaultTimeoutSeconds);
    }

    static void setBookType(long type)
    {
        CurrentBookContext::setBookTypeProvider([type] { return type; });
    }

    // A reply slot a block fills in. Blocks hold it, not the test's stack, so
    // a reply that comes after the test gave up writes nowhere harmful.
    using ReplySlot = std::shared_ptr<std::shared_ptr<DUVOResponse>>;
    static ReplySlot replySlot() { return std::make_shared<std::shared_ptr<DUVOResponse>>(); }
    static DUVONetworkAPIClient::ResponseBlock fill(const ReplySlot& slot)
    {
        return [slot](std::shared_ptr<DUVOResponse> response) { *slot = std::move(response); };
    }

    // Starts through the shared client (or the per-request one); the slot gets the reply.
    static ReplySlot start(const DUVORequest::Pointer& request, bool perRequestClient = false)
    {
        auto slot = replySlot();
        if (perRequestClient)
            DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(request, fill(slot));
        else
            DUVONetworkAPIClient::sharedClient().startPublicRequest(request, fill(slot));
        return slot;
    }

    // Sends and waits for the reply.
    std::shared_ptr<DUVOResponse> send(const DUVORequest::Pointer& request, bool perRequestClient = false)
    {
        auto slot = start(request, perRequestClient);
        waitFor([slot] { return *slot != nullptr; });
        return *slot;
    }

    struct Downloaded {
        std::shared_ptr<DUVOResponse> reply;
        std::filesystem::path file;
    };

    Downloaded download(const DUVODownloadRequest::Pointer& request)
    {
        auto result = std::make_shared<Downloaded>();
        DUVONetworkAPIClient::startDownloadRequest(
            request, [result](std::shared_ptr<DUVOResponse> response, std::filesystem::path file) {
                *result = { std::move(response), std::move(file) };
            });
        waitFor([result] { return result->reply != nullptr; });
        return *result;
    }

    // How often the no-network notice ran in this test.
    std::shared_ptr<int> noNetworkNotices;
};
