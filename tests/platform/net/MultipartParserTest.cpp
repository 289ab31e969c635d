/*
 * Feeds multipart bodies to the parser in pieces of different sizes and checks what its delegate
 * hears. Recorder turns the callbacks into a list of parts: one begins a part, the next ones
 * append data to the latest part, and the last marks it ended. The bodies are filled with text
 * that almost matches the delimiter, because a delimiter can be cut anywhere between two feeds.
 * The remaining tests cover truncated and malformed input and the two static readers for the
 * boundary and the disposition parameters.
 */
#include "platform/net/MultipartParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using net::MultipartParser;

namespace {

struct Recorder : MultipartParser::Delegate {
    struct Part {
        std::string fileName;
        std::string data;
        bool ended = false;
    };
    std::vector<Part> parts;
    // A part without a disposition, or without a filename in it, is recorded with an empty name.
    // The lookup is lower-case while the bodies write "Content-Disposition", so names come out
    // only if case is ignored.
    void partBegan(const MultipartParser::Headers& headers) override
    {
        auto disposition = MultipartParser::header(headers, "content-disposition");
        parts.push_back(
            { disposition ? MultipartParser::dispositionParameter(*disposition, "filename").value_or("") : "",
                "", false });
    }
    // Relies on partBegan having come first: back() on an empty vector is undefined.
    void partData(std::span<const char> data) override { parts.back().data.append(data.data(), data.size()); }
    void partEnded(const MultipartParser::Headers&) override { parts.back().ended = true; }
};

// The first part holds three false starts of "\r\n--XyZ" and ends in a line break of its own,
// which must survive beside the one that belongs to the delimiter. The second part is empty: its
// delimiter follows the blank line directly.
const std::string kBody = "preamble to ignore\r\n--XyZ\r\n"
                          "Content-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
                          "Content-Type: text/plain\r\n\r\n"
                          "line one\r\n--XyYnot a delimiter\r\n-\r\n--Xy\r\r\n"
                          "\r\n--XyZ\r\n"
                          "Content-Disposition: form-data; name=\"file\"; filename=\"b;c.txt\"\r\n\r\n"
                          "\r\n--XyZ--\r\nepilogue";

} // namespace

TEST(MultipartParserTest, partsComeOutTheSameWhereverTheBodyIsSplit)
{
    for (std::size_t chunk : { std::size_t(1), std::size_t(2), std::size_t(7), kBody.size() }) {
        // With single bytes, the first feed takes every length from 0 to the whole body. With the
        // other sizes the step is the body's length, so first is just 0 (all in pieces) or the
        // full size (all at once).
        for (std::size_t first = 0; first <= kBody.size(); first += (chunk == 1 ? 1 : kBody.size())) {
            Recorder recorder;
            MultipartParser parser("XyZ", recorder);
            // When first is 0 this feeds an empty span, which must change nothing.
            parser.feed({ kBody.data(), first });
            for (std::size_t at = first; at < kBody.size(); at += chunk)
                parser.feed({ kBody.data() + at, std::min(chunk, kBody.size() - at) });
            ASSERT_TRUE(parser.finish()) << chunk << "/" << first;
            ASSERT_EQ(recorder.parts.size(), 2u);
            EXPECT_EQ(recorder.parts[0].fileName, "a.txt");
            EXPECT_EQ(recorder.parts[0].data, "line one\r\n--XyYnot a delimiter\r\n-\r\n--Xy\r\r\n");
            EXPECT_EQ(recorder.parts[1].fileName, "b;c.txt");
            EXPECT_EQ(recorder.parts[1].data, "");
            EXPECT_TRUE(recorder.parts[0].ended && recorder.parts[1].ended);
        }
    }
}

TEST(MultipartParserTest, aLongPartEndsAtItsDelimiterWhereverItFallsAmongNearMisses)
{
    // Near misses share the delimiter's first and last bytes or its start.
    const char* pieces[] = { "abc", "\r\n--XyY", "\r\n-+XyZ", "\r12345Z", "\r\n--Xy\r", "\r" };
    std::string filler;
    // i * 7 % 6 equals i % 6, so the pieces come in order and repeat every 32 bytes. The loop runs
    // until there are at least 700 bytes, enough for the longest substr() below.
    for (int i = 0; filler.size() < 700; ++i)
        filler += pieces[i * 7 % 6];
    // A real delimiter in the filler would end a part early and make the expected data wrong.
    ASSERT_EQ(filler.find("\r\n--XyZ"), std::string::npos);
    auto part = [](const char* name) {
        return "Content-Disposition: form-data; name=\"f\"; filename=\"" + std::string(name) + "\"\r\n\r\n";
    };
    const std::string second = filler.substr(0, 300);
    // Steps of 3 share no factor with the 32-byte pattern, so the true delimiter comes to follow
    // the filler at each of its 32 offsets.
    for (std::size_t length = 200; length <= 700; length += 3) {
        std::string first = filler.substr(0, length);
        std::string body
            = "--XyZ\r\n" + part("a") + first + "\r\n--XyZ\r\n" + part("b") + second + "\r\n--XyZ--\r\n";
        // Once whole, and once in pieces of 97 bytes, so that feeds end at varying places in the
        // delimiters and near misses.
        for (std::size_t chunk : { body.size(), std::size_t(97) }) {
            Recorder recorder;
            MultipartParser parser("XyZ", recorder);
            for (std::size_t at = 0; at < body.size(); at += chunk)
                parser.feed({ body.data() + at, std::min(chunk, body.size() - at) });
            ASSERT_TRUE(parser.finish()) << length << "/" << chunk;
            ASSERT_EQ(recorder.parts.size(), 2u);
            EXPECT_EQ(recorder.parts[0].data, first) << length << "/" << chunk;
            EXPECT_EQ(recorder.parts[1].data, second) << length << "/" << chunk;
        }
    }
}

TEST(MultipartParserTest, aBodyCutOffInsideAPartIsNotComplete)
{
    Recorder recorder;
    MultipartParser parser("XyZ", recorder);
    // Ends after "line ", five bytes into the first part's data.
    std::string cut = kBody.substr(0, kBody.find("line one") + 5);
    parser.feed({ cut.data(), cut.size() });
    EXPECT_TRUE(parser.isInPart());
    EXPECT_FALSE(parser.finish());
    ASSERT_EQ(recorder.parts.size(), 1u);
    // finish() must not close the part on its own, or a truncated upload would look like a whole
    // one.
    EXPECT_FALSE(recorder.parts[0].ended);
}

TEST(MultipartParserTest, malformedBodiesFail)
{
    // A header line without a colon, junk straight after the boundary, and a header that passes
    // the size limit without a line end. The explicit std::string gives the braces the single
    // element type they need.
    for (std::string body : {
             std::string("--XyZ\r\nno colon here\r\n\r\ndata\r\n--XyZ--"),
             std::string("--XyZjunk\r\n\r\n"),
             "--XyZ\r\nX: " + std::string(MultipartParser::kMaxHeaderBytes + 10, 'a'),
         }) {
        Recorder recorder;
        MultipartParser parser("XyZ", recorder);
        parser.feed({ body.data(), body.size() });
        EXPECT_TRUE(parser.failed()) << body.substr(0, 30);
        EXPECT_FALSE(parser.finish());
        // Each body goes wrong before its first header block is complete, so the delegate must not
        // have heard of a part.
        EXPECT_TRUE(recorder.parts.empty());
    }
}

TEST(MultipartParserTest, boundaryIsReadFromTheContentType)
{
    struct Case {
        const char* contentType;
        // nullopt when the type is not multipart/form-data or has no usable boundary; an empty
        // one, quoted or not, counts as none. Leading dashes belong to the value.
        std::optional<std::string> boundary;
    } cases[] = {
        { "multipart/form-data; boundary=----WebKitFormBoundaryA1", "----WebKitFormBoundaryA1" },
        { "multipart/form-data;boundary=abc", "abc" },
        { "multipart/form-data; charset=utf-8;  boundary = \"a b\" ", "a b" },
        { "Multipart/Form-Data; boundary=abc", "abc" },
        { "multipart/form-data", std::nullopt },
        { "multipart/form-data;", std::nullopt },
        { "multipart/form-data; charset=utf-8", std::nullopt },
        { "multipart/form-data; boundary=", std::nullopt },
        { "multipart/mixed; boundary=abc", std::nullopt },
        { "text/plain; boundary=abc", std::nullopt },
        { "multipart/form-data; boundary=\"\"", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MultipartParser::boundaryFromContentType(c.contentType), c.boundary) << c.contentType;
}

TEST(MultipartParserTest, dispositionParametersAreReadRaw)
{
    struct Case {
        const char* disposition;
        const char* parameter;
        // Raw means that a backslash stays as it is and a semicolon inside quotes does not end the
        // value. An unclosed quote gives nullopt, and "filename*" does not match "filename".
        std::optional<std::string> value;
    } cases[] = {
        { "form-data; name=\"file\"; filename=\"a.txt\"", "filename", "a.txt" },
        { "form-data; filename=\"a.txt\"; name=\"file\"", "name", "file" },
        { "form-data; name=\"f\"; filename=\"x;y=z.txt\"", "filename", "x;y=z.txt" },
        { "form-data; name=\"f\"; filename=\"a\\b\"", "filename", "a\\b" },
        { "form-data; name=\"f\"; filename=plain.txt", "filename", "plain.txt" },
        { "form-data; name=\"f\"", "filename", std::nullopt },
        { "form-data; name=\"f\"; filename=\"open", "filename", std::nullopt },
        { "form-data; name=\"f\"; filename*=UTF-8''x", "filename", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MultipartParser::dispositionParameter(c.disposition, c.parameter), c.value)
            << c.disposition;
}
