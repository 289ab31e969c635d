// MultipartParser reads a multipart/form-data body as it streams in, chunk by
// chunk, and hands each part's headers, data and end to its delegate without
// keeping the body: only an undecided tail shorter than a delimiter (or one
// part's header block) is held between chunks. A part has ended only when its
// closing delimiter was seen; finish() tells whether the body was complete.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

class MultipartParser {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void partBegan(const Headers& headers) = 0;
        virtual void partData(std::span<const char> data) = 0;
        virtual void partEnded(const Headers& headers) = 0;
    };

    // A header block longer than this is malformed.
    static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

    MultipartParser(std::string boundary, Delegate& delegate);

    // False once the body turned out malformed; later data is ignored.
    bool feed(std::span<const char> data);
    // True when the closing delimiter was seen and nothing was malformed.
    bool finish();
    bool isInPart() const { return m_state == State::Body; }
    bool failed() const { return m_state == State::Failed; }

    // The "boundary" parameter of a Content-Type whose type is
    // multipart/form-data; spaces around the parameters and quotes around the
    // value are allowed. Nothing for another type or without a boundary.
    static std::optional<std::string> boundaryFromContentType(std::string_view contentType);
    // The value of parameter `name` in a Content-Disposition header, unquoted.
    // A quoted value runs to the next quote: browsers percent-encode quotes
    // and line breaks in file names and leave backslashes as they are.
    static std::optional<std::string> dispositionParameter(
        std::string_view disposition, std::string_view name);
    // The value of header `name` (case-insensitive), if present.
    static std::optional<std::string> header(const Headers& headers, std::string_view name);

private:
    enum class State { Preamble, AfterDelimiter, Headers, Body, Epilogue, Failed };

    // Consumes a prefix of `data` and answers its length; what is left cannot
    // be decided before more data arrives.
    std::size_t process(std::string_view data);
    bool parseHeaders(std::string_view block);

    std::string m_delimiter; // "\r\n--" + boundary
    Delegate& m_delegate;
    State m_state = State::Preamble;
    bool m_atStart = true; // the first delimiter may open the body without a line break
    Headers m_headers;
    std::string m_pending;
};

} // namespace net
