// The statistics client's reply models. A reply is JSON or, when the bytes
// were not JSON, text; only a JSON object whose "code" has the integer value
// 111 is a success. A JSON reply that is not an object cannot be read at all:
// initWithResponseObject says so, and the exchange logs it.
#pragma once

#include "platform/foundation/Value.h"

#include <string>
#include <variant>

class RCSuperResponseModel {
public:
    // Parsed JSON, or the bytes as text.
    using ResponseObject = std::variant<foundation::Value, std::string>;
    static constexpr int kSuccessCode = 111;

    virtual ~RCSuperResponseModel() = default;

    // Reads the reply; false when it is JSON but no dictionary. A text reply
    // is read (as no success).
    [[nodiscard]] bool initWithResponseObject(const ResponseObject& response);
    static constexpr const char* kNotADictionary = "the reply is not a dictionary";
    bool isSuccess() const { return m_isSuccess; }
    const std::string& msg() const { return m_msg; }

    // The points schedule in a reply's "data": stored only for "nai_type" 1 or 2.
    static void analysisFieldData(const foundation::Value& data);

protected:
    virtual void analysisDataForDictionary(const foundation::Value& reply) = 0;

private:
    bool m_isSuccess = false;
    std::string m_msg;
};

// Keeps the service time "st" as "integralServiceNowTime".
class RCResponseSessionModel : public RCSuperResponseModel {
protected:
    void analysisDataForDictionary(const foundation::Value& reply) override;
};

// Keeps "is_pay" in assistant mode and, with points on, the schedule.
class RCSendDataResponseModel : public RCSuperResponseModel {
protected:
    void analysisDataForDictionary(const foundation::Value& reply) override;
};

class RCSendIntegralNewDataResponseModel : public RCSuperResponseModel {
protected:
    void analysisDataForDictionary(const foundation::Value& reply) override;
};

class RCSendIntegralActivateDataResponseModel : public RCSuperResponseModel {
protected:
    void analysisDataForDictionary(const foundation::Value& reply) override;
};
