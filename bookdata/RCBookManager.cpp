/*
 * Turns request parameters into text that can travel in a URL or form, and reads it back. Encoding
 * works in layers, JSON, XOR, Base64 and then percent escapes, and decodeData undoes them in
 * reverse order down to the JSON text. The manager holds no state here: the key text and signing
 * key come from the settings at each call.
 */
#include "bookdata/RCBookManager.h"

#include "account/DUVOApplication.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/DUVOJSON.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"

using foundation::Crypto;
using foundation::PercentEscape;
using foundation::Settings;

namespace {

// XOR with the key's bytes, cycling; its own inverse.
std::string scramble(std::string_view bytes, std::string_view key)
{
    std::string out(bytes);
    // The key must not be empty, as its length is the divisor; both callers check that first. With
    // a 32-character key, byte 32 meets key[0] again.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return out;
}

} // namespace

RCBookManager& RCBookManager::defaultManager()
{
    static RCBookManager manager;
    return manager;
}

std::string RCBookManager::xorKey()
{
    return Crypto::md5Hex(Settings::shared().string(BookServiceSettings::kParamKeyText));
}

std::string RCBookManager::encodeDataNotURLWithSrc(std::string_view src, std::string_view key)
{
    if (key.empty())
        return {};
    return Crypto::base64Encode(scramble(src, key));
}

std::string RCBookManager::encodeDataWithSrc(std::string_view src, std::string_view key)
{
    // Base64 text can contain +, / and =, which have their own meaning in a query string.
    return PercentEscape::escape(encodeDataNotURLWithSrc(src, key), PercentEscape::kQueryValueReserved);
}

std::string RCBookManager::getPostDataWithParams(const foundation::Value& params)
{
    return PercentEscape::escape(getPostDataNotURLWithParams(params), PercentEscape::kQueryValueReserved);
}

std::string RCBookManager::getPostDataNotURLWithParams(const foundation::Value& params)
{
    auto json = DUVOJSON::JSONString(params);
    if (!json) {
        foundation::Log::error("RCBookManager: request parameters cannot be written as JSON");
        return {};
    }
    return encodeDataNotURLWithSrc(*json, xorKey());
}

std::optional<std::string> RCBookManager::decodeData(std::string_view value, std::string_view key)
{
    if (key.empty())
        return std::nullopt;
    // Base64 has no percent sign, so a plain value has no escapes to undo.
    auto unescaped = PercentEscape::unescape(value);
    if (!unescaped)
        return std::nullopt;
    auto bytes = Crypto::base64Decode(*unescaped);
    if (!bytes)
        return std::nullopt;
    // A wrong key goes unnoticed here: the result is then other bytes, not nullopt.
    return scramble(*bytes, key);
}

std::optional<std::string> RCBookManager::access()
{
    auto token = DUVOApplication::sharedApplication().folivoToken();
    if (!token)
        return std::nullopt;
    return Crypto::md5Hex(*token + Settings::shared().string(BookServiceSettings::kAccessSigningKey));
}
