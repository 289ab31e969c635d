// A customer-service reply's HTML read into the text and spans the feedback
// pages show; the reply arrives as a JSON text, so only UTF-8 is fed. Besides
// the sanitizers it checks what the label relies on: the text is UTF-8 with
// no blank at either end, and the spans are in order, apart, not empty and
// inside the text as the label counts it.
#include "platform/foundation/Unicode.h"
#include "sidemenu/ReplyText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string html(reinterpret_cast<const char*>(data), size);
    if (!foundation::Unicode::isValidUtf8(html))
        return 0;
    const ReplyText reply = ReplyText::parse(html);
    if (!foundation::Unicode::isValidUtf8(reply.text))
        std::abort();
    if (!reply.text.empty() && (isBlank(reply.text.front()) || isBlank(reply.text.back())))
        std::abort();
    const auto units = static_cast<std::int64_t>(foundation::Unicode::toUtf16(reply.text).size());
    std::int64_t end = 0;
    for (const auto& span : reply.spans) {
        if (span.location < end || span.length <= 0 || span.location + span.length > units)
            std::abort();
        if (!span.bold && !span.strikethrough)
            std::abort();
        end = span.location + span.length;
    }
    return 0;
}
