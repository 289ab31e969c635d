// Chapter files in GB18030: the streaming decoder, fed in chunks, must agree
// with the one-shot decoder on the text and on where the first bad byte is.
// The first input byte picks the chunk size.
#include "platform/foundation/Gb18030.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] % 16 + 1;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    auto whole = foundation::Gb18030::decode(bytes);
    foundation::Gb18030Decoder decoder;
    std::string text;
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size(); at += chunk)
        ok = decoder.feed(bytes.substr(at, chunk), text);
    if (ok)
        decoder.finish(text);
    if (decoder.errorOffset() != whole.errorOffset)
        std::abort();
    if (whole.ok() && text != whole.text)
        std::abort();
    if (whole.ok() && foundation::Gb18030::decode(foundation::Gb18030::encode(whole.text)).text != whole.text)
        std::abort();
    return 0;
}
