// A fresh home with its object store, the manual clock, the stand-in book
// service on loopback, and helpers to wait for store writes and to fetch
// addresses over HTTP.
#pragma once

#include "tests/bookdata/BookStoreTest.h"
#include "tests/support/BookServiceFixture.h"

#include "platform/net/HttpClient.h"

#include <memory>
#include <optional>
#include <string>

class StoreFixture : public testsupport::BookServiceFixture {
protected:
    void SetUp() override
    {
        BookServiceFixture::SetUp();
        RCCoreDataManager::defaultManager();
    }
    void TearDown() override
    {
        waitForStoreWriters();
        BookServiceFixture::TearDown();
    }

    net::HttpResponse get(const std::string& url)
    {
        net::HttpRequest request;
        request.url = url;
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        m_client.start(request, [result](net::HttpResponse response) { *result = std::move(response); });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }));
        return result->value_or(net::HttpResponse {});
    }

    // Requests the service saw for "<c>.<a>".
    int requestsFor(const std::string& c, const std::string& a)
    {
        int count = 0;
        for (const auto& request : service().requests())
            count += request.c == c && request.a == a;
        return count;
    }

    net::HttpClient m_client;
};
