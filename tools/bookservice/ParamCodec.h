#pragma once

// ParamCodec reads the "param" value the app sends: percent-escapes, Base64,
// then XOR with the key derived from the key text, then JSON. The key text is
// the same setting the app's encoder uses, so both ends always agree.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace bookservice {

class ParamCodec {
public:
    // Nothing when any step fails (bad escape, bad Base64, not JSON).
    static std::optional<foundation::Value> decode(std::string_view param);
    // The plain (unescaped) form, for tests that need a value the app would send.
    static std::string encodePlain(const foundation::Value& params);

private:
    static std::string xorKey();
};

} // namespace bookservice
