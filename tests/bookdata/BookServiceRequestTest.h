// Shared set-up of the book-service request tests: the stand-in, a signed-in
// user, and helpers that send a request through a client and wait for it.
#pragma once

#include "account/DUVOApplication.h"
#include "app/APNotificationCenter.h"
#include "bookdata/CurrentBookContext.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "platform/net/Reachability.h"
#include "tests/support/BookServiceFixture.h"

#include <gtest/gtest.h>

// The signed-in user, book type provider, reachability override and client time-outs belong to the
// whole process, not to the fixture object, so SetUp installs what a request needs and TearDown
// puts it back. Tests start requests with send() or download(), which turn a callback into a
// returned value by waiting for it.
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
        APNotificationCenter::hideLoading();
        // The stand-in on loopback is the whole network here, whatever interfaces the machine has.
        net::Reachability::setOverride(true);
    }

    void TearDown() override
    {
        BookServiceFixture::TearDown();
        DUVOApplication::sharedApplication().setUser(nullptr);
        CurrentBookContext::setBookTypeProvider(nullptr);
        net::Reachability::reset();
        APNotificationCenter::hideLoading();
        // A test may have changed either client's limit, and both clients are shared, so both go
        // back to their defaults.
        DUVONetworkAPIClient::sharedClient().setTimeoutInterval(DUVONetworkAPIClient::kDefaultTimeoutSeconds);
        DUVOMKNetworkAPIClient::sharedClient().setTimeoutInterval(
            DUVOMKNetworkAPIClient::kDefaultTimeoutSeconds);
    }

    static void setBookType(long type)
    {
        // The type is captured by value because the provider is called after this function has
        // returned; TearDown removes it.
        CurrentBookContext::setBookTypeProvider([type] { return type; });
    }

    // Sends through the shared client (or the per-request one) and waits for the reply.
    std::shared_ptr<DUVOResponse> send(const DUVORequest::Pointer& request, bool perRequestClient = false)
    {
        // Null means that no reply has come, which is what the wait below tests, so callers assert
        // on the result before reading it. The block may run before startPublicRequest returns, as
        // it does without a network; the wait then finds the reply already set.
        std::shared_ptr<DUVOResponse> reply;
        auto block = [&reply](std::shared_ptr<DUVOResponse> response) { reply = std::move(response); };
        if (perRequestClient)
            DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(request, block);
        else
            DUVONetworkAPIClient::sharedClient().startPublicRequest(request, block);
        waitFor([&reply] { return reply != nullptr; });
        return reply;
    }

    struct Downloaded {
        std::shared_ptr<DUVOResponse> reply;
        std::filesystem::path file;
    };

    Downloaded download(const DUVODownloadRequest::Pointer& request)
    {
        Downloaded result;
        // A flag of its own marks the end, so a callback with a null response or an empty path
        // still ends the wait.
        bool done = false;
        DUVONetworkAPIClient::startDownloadRequest(
            request, [&](std::shared_ptr<DUVOResponse> response, std::filesystem::path file) {
                result = { std::move(response), std::move(file) };
                done = true;
            });
        waitFor([&done] { return done; });
        return result;
    }
};
