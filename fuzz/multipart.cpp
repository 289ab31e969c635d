// A multipart/form-data body as the upload server streams it in. The first
// line is the Content-Type, the next byte the chunk size; the rest is the
// body. The parts, their headers and data must come out the same whatever the
// chunking, as when the body arrives at once.
#include "platform/net/MultipartParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// Writes down what the parser hands out, and checks its order.
class Recorder : public net::MultipartParser::Delegate {
public:
    std::string events;
    bool inPart = false;

    void partBegan(const net::MultipartParser::Headers& headers) override
    {
        check(!inPart);
        inPart = true;
        events += "<";
        for (const auto& [name, value] : headers)
            events += name + ":" + value + "\n";
        if (auto disposition = net::MultipartParser::header(headers, "content-disposition")) {
            events += net::MultipartParser::dispositionParameter(*disposition, "name").value_or("-");
            events += net::MultipartParser::dispositionParameter(*disposition, "filename").value_or("-");
        }
        events += "|";
    }
    void partData(std::span<const char> data) override
    {
        check(inPart);
        events.append(data.data(), data.size());
    }
    void partEnded(const net::MultipartParser::Headers&) override
    {
        check(inPart);
        inPart = false;
        events += ">";
    }
};

struct Outcome {
    std::string events;
    bool complete = false;
    bool failed = false;
};

Outcome parse(const std::string& boundary, std::string_view body, std::size_t chunk)
{
    Recorder recorder;
    net::MultipartParser parser(boundary, recorder);
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        auto piece = body.substr(at, chunk);
        parser.feed({ piece.data(), piece.size() });
    }
    Outcome outcome;
    outcome.complete = parser.finish();
    outcome.failed = parser.failed();
    outcome.events = std::move(recorder.events);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto lineEnd = input.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd + 1 >= input.size())
        return 0;
    auto boundary = net::MultipartParser::boundaryFromContentType(input.substr(0, lineEnd));
    if (!boundary || boundary->empty())
        return 0;
    const std::size_t chunk = static_cast<unsigned char>(input[lineEnd + 1]) + 1;
    std::string_view body = input.substr(lineEnd + 2);

    Outcome whole = parse(*boundary, body, std::max<std::size_t>(body.size(), 1));
    Outcome chunked = parse(*boundary, body, chunk);
    Outcome bytes = parse(*boundary, body, 1);
    check(whole.complete == chunked.complete && whole.complete == bytes.complete);
    check(whole.failed == chunked.failed && whole.failed == bytes.failed);
    // A malformed body stops where it is found, which need not be at the same
    // data for every chunking; a well-formed one gives the same parts.
    if (!whole.failed)
        check(whole.events == chunked.events && whole.events == bytes.events);
    return 0;
}
