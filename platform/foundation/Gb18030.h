// Gb18030 converts between UTF-8 text and GB18030 bytes, the encoding of
// chapter files on disk. Undecodable bytes are reported as an error value with
// their offset, never replaced silently, so callers can tell a damaged file.
// Gb18030Decoder decodes a file chunk by chunk; a character split across two
// chunks is carried over and decoded whole.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct UConverter;

namespace foundation {

struct TextDecodeResult {
    std::string text; // UTF-8; what was decoded up to an error
    std::optional<std::size_t> errorOffset; // byte offset of the first bad input

    bool ok() const { return !errorOffset; }
};

class Gb18030 {
public:
    // Every Unicode character has a GB18030 form; malformed UTF-8 input is
    // written as the GB18030 form of U+FFFD.
    static std::string encode(std::string_view utf8);
    static TextDecodeResult decode(std::string_view bytes);
};

class Gb18030Decoder {
public:
    Gb18030Decoder();
    ~Gb18030Decoder();
    Gb18030Decoder(const Gb18030Decoder&) = delete;
    Gb18030Decoder& operator=(const Gb18030Decoder&) = delete;

    // Appends the UTF-8 of `chunk` to `out`; false (and errorOffset() set, in
    // bytes since the first chunk) on undecodable input. After a failure every
    // call fails.
    bool feed(std::string_view chunk, std::string& out);
    // Ends the stream; false when it ends inside a character.
    bool finish(std::string& out);
    std::optional<std::size_t> errorOffset() const { return m_errorOffset; }

private:
    bool convert(std::string_view chunk, bool flush, std::string& out);

    UConverter* m_converter = nullptr;
    std::size_t m_consumed = 0;
    std::optional<std::size_t> m_errorOffset;
};

} // namespace foundation
