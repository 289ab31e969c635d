// The statistics client's request models: the address of each exchange and,
// for the data posts, the report dictionary, signed and encoded into the three
// form fields "data", "project" and "sign". A model keeps the report it was
// built from, so a confirmed post can take exactly those records off the files.
#pragma once

#include "platform/foundation/Value.h"

#include <string>

class RCSuperRequestModel {
public:
    virtual ~RCSuperRequestModel() = default;

    const std::string& reqeustURL() const { return m_url; }
    // The form fields of a data post (empty for the session request).
    const foundation::Value& reqeustParam() const { return m_param; }
    // The report before encoding: header, body and action.
    const foundation::Value& report() const { return m_report; }

    // {"data", "project", "sign"} of a report dictionary.
    static foundation::Value signAndEncode(const foundation::Value& params);
    // "<service>/index.php?" or, in assistant mode, "<service>/ios/?_c=log&".
    static std::string baseURL();

protected:
    std::string m_url;
    foundation::Value m_param = foundation::Value::object();
    foundation::Value m_report = foundation::Value::object();
    // Logs the report with the application key left out.
    static void logReport(const char* prefix, const foundation::Value& report);
};

class RCRequestSessionModel : public RCSuperRequestModel {
public:
    RCRequestSessionModel();
};

// Building it moves the new click counts into the old-count file.
class RCSendDataRequestModel : public RCSuperRequestModel {
public:
    RCSendDataRequestModel();
};

class RCSendIntegralNewDataRequestModel : public RCSuperRequestModel {
public:
    RCSendIntegralNewDataRequestModel();
};

class RCSendIntegralActivateDataRequestModel : public RCSuperRequestModel {
public:
    RCSendIntegralActivateDataRequestModel();
};
