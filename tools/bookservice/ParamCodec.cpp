/*
 * Undoes and applies the wrapping of the "param" value: each decode step hands its result to the
 * next and the first failure ends the chain with nothing, while encoding does the XOR before the
 * Base64 step.
 */
#include "tools/bookservice/ParamCodec.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"

namespace bookservice {

namespace {

    // One function serves both directions, since XOR with the same key twice gives the input back.
    // With a 32-character key, bytes 0 and 32 both use key[0].
    std::string scramble(std::string_view bytes, const std::string& key)
    {
        std::string out(bytes);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
        return out;
    }

} // namespace

std::string ParamCodec::xorKey()
{
    return foundation::Crypto::md5Hex(
        foundation::Settings::shared().string(foundation::Settings::kParamKeyText));
}

std::optional<foundation::Value> ParamCodec::decode(std::string_view param)
{
    auto unescaped = foundation::PercentEscape::unescape(param);
    if (!unescaped)
        return std::nullopt;
    auto bytes = foundation::Crypto::base64Decode(*unescaped);
    if (!bytes)
        return std::nullopt;
    auto value = foundation::Value::parse(scramble(*bytes, xorKey()), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::string ParamCodec::encodePlain(const foundation::Value& params)
{
    return foundation::Crypto::base64Encode(scramble(params.dump(), xorKey()));
}

} // namespace bookservice
