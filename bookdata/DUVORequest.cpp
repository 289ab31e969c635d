/*
 * Stores what a client later turns into an exchange, and makes shared instances through GET and
 * POST factories that differ in the method and in whether parameters are given. request() is a
 * separate way out for senders that use the path as a full address: it ignores the stored method
 * and parameters. Construction and later changes both set the parameters through setParamDic,
 * which keeps them an object.
 */
#include "bookdata/DUVORequest.h"

#include "platform/foundation/Settings.h"
#include "shell/BuildNumber.h"

DUVORequest::DUVORequest(std::string path, const foundation::Value& paramDic, std::string method)
    : m_path(std::move(path))
    , m_method(std::move(method))
{
    setParamDic(paramDic);
}

void DUVORequest::setParamDic(const foundation::Value& paramDic)
{
    // Null, an array or a plain value becomes an empty object, so form encoding can rely on key
    // and value pairs.
    m_paramDic = paramDic.is_object() ? paramDic : foundation::Value::object();
}

DUVORequest::Pointer DUVORequest::getRequestWithPath(const std::string& path)
{
    return std::make_shared<DUVORequest>(path, foundation::Value(), kMethodGet);
}

DUVORequest::Pointer DUVORequest::getRequestWithPath(
    const std::string& path, const foundation::Value& paramDic)
{
    return std::make_shared<DUVORequest>(path, paramDic, kMethodGet);
}

DUVORequest::Pointer DUVORequest::postRequestWithPath(const std::string& path)
{
    return std::make_shared<DUVORequest>(path, foundation::Value(), kMethodPost);
}

DUVORequest::Pointer DUVORequest::postRequestWithPath(
    const std::string& path, const foundation::Value& paramDic)
{
    return std::make_shared<DUVORequest>(path, paramDic, kMethodPost);
}

std::string DUVORequest::defaultUserAgent()
{
    return std::string(kUserAgentProduct) + " webviewversion/" + BuildNumber::current();
}

std::string DUVORequest::userAgent()
{
    m_userAgent = defaultUserAgent();
    return m_userAgent;
}

net::HttpRequest DUVORequest::request()
{
    net::HttpRequest request;
    request.method = kMethodGet;
    request.url = m_path;
    request.setHeader("User-Agent", userAgent());
    return request;
}
