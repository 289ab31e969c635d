#pragma once

// DUVOResponse wraps one book-service reply: the parsed envelope with its
// "status", "code" and "message" taken out, or the transport error of a request
// that failed. Only the two clients make replies; callers test retCode == 1 for
// ordinary requests and an empty error() for downloads.

#include "account/User.h"
#include "account/UserBalance.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpError.h"
#include "shell/AdModel.h"

#include <cstdint>
#include <optional>
#include <string>

class DUVOResponse {
public:
    // An empty reply: retCode 0, no data. Downloads answer with this.
    DUVOResponse() = default;
    // Maps a parsed reply; a null value (a failed request) gives retCode -1.
    explicit DUVOResponse(const foundation::Value& mateData);

    // The data when it is a dictionary / a text / an array, else nothing.
    const foundation::Value* objectData() const;
    std::optional<std::string> stringData() const;
    const foundation::Value* arrayData() const;

    // Made from the "data" member of objectData().
    User user() const;
    AdModel adModel() const;

    std::int32_t retCode() const { return m_retCode; }
    void setRetCode(std::int32_t code) { m_retCode = code; }
    std::int32_t errorCode() const { return m_errorCode; }
    void setErrorCode(std::int32_t code)
    {
        m_errorCode = code;
        m_numericErrorCode = code;
    }
    // The reply's "code" when it came as a whole JSON number in range; nothing
    // for a reply without one, or with a text or another value as its code,
    // where errorCode() still reads 0 (or a text's leading number).
    std::optional<std::int32_t> numericErrorCode() const { return m_numericErrorCode; }
    // The reply's "message" as it came: nothing when absent, a JSON null when
    // the service sent null, normally a text (callers show only a text).
    const std::optional<foundation::Value>& desc() const { return m_desc; }
    // The reply's "message" when it is a text.
    std::optional<std::string> descText() const;
    const std::optional<net::HttpError>& error() const { return m_error; }
    void setError(std::optional<net::HttpError> error) { m_error = std::move(error); }
    double timestamp() const { return m_timestamp; }
    void setTimestamp(double timestamp) { m_timestamp = timestamp; }
    // What a balance in this reply answers: the account and the moment its
    // request was sent (UserBalance). A reply no request asked for is asked
    // for nothing, and its balance is never taken.
    const UserBalance::Asked& balanceAsked() const { return m_balanceAsked; }
    void setBalanceAsked(const UserBalance::Asked& asked) { m_balanceAsked = asked; }

private:
    foundation::Value m_data;
    std::int32_t m_retCode = 0;
    std::int32_t m_errorCode = 0;
    std::optional<std::int32_t> m_numericErrorCode;
    std::optional<foundation::Value> m_desc;
    std::optional<net::HttpError> m_error;
    double m_timestamp = 0;
    UserBalance::Asked m_balanceAsked;
};
