// BookServiceHttpTest sends requests to the stand-in book service over real
// HTTP, their "param" scrambled by the app's own encoder, as the app sends them.
#pragma once

#include "bookdata/RCBookManager.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpClient.h"
#include "tests/support/BookServiceFixture.h"

#include <memory>
#include <optional>
#include <string>

class BookServiceHttpTest : public testsupport::BookServiceFixture {
protected:
    net::HttpResponse get(const std::string& target)
    {
        net::HttpRequest request;
        request.url = service().baseUrl() + target;
        // The block holds the slot, so a late reply never writes into a finished test.
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        m_client.start(request, [result](net::HttpResponse response) { *result = std::move(response); });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }));
        return result->value_or(net::HttpResponse {});
    }

    // The "param" value of an index.php request.
    static std::string param(const foundation::Value& params)
    {
        return net::formEscape(RCBookManager::defaultManager().getPostDataNotURLWithParams(params));
    }

    net::HttpClient m_client;
};
