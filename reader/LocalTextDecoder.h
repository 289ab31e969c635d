// LocalTextDecoder turns the bytes of a local text file into UTF-16, a chunk
// at a time, in one of the encodings a local text file may be in. It takes
// exactly what decoding the whole file at once takes (strict UTF-8, GB18030
// as ICU reads it, UTF-16 without unpaired surrogates) and yields the same
// units; a character split across two chunks is held and decoded whole.
// Byte-order marks are the caller's: it starts decoding after them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct UConverter;

class LocalTextDecoder {
public:
    enum class Encoding { Utf8, Gb18030, Utf16LittleEndian, Utf16BigEndian };

    explicit LocalTextDecoder(Encoding encoding);
    ~LocalTextDecoder();
    LocalTextDecoder(const LocalTextDecoder&) = delete;
    LocalTextDecoder& operator=(const LocalTextDecoder&) = delete;

    // Room the units of `bytes` bytes need: no encoding here makes more units
    // than bytes, but for a character held from the chunk before.
    static constexpr std::size_t maxUnits(std::size_t bytes) { return bytes + 8; }
    // Writes the units of `bytes` to `out`, which has room for
    // maxUnits(bytes.size()), and answers how many; `last` ends the stream, so
    // a character left open there fails. Nothing on bytes the encoding does
    // not take; after a failure the decoder is spent.
    std::optional<std::size_t> decode(std::string_view bytes, bool last, char16_t* out);
    // Bytes taken but held for a character that is not complete yet.
    std::size_t pendingBytes() const;

private:
    std::optional<std::size_t> decodeUtf8(std::string_view bytes, bool last, char16_t* out);
    std::optional<std::size_t> decodeGb18030(std::string_view bytes, bool last, char16_t* out);
    std::optional<std::size_t> decodeUtf16(std::string_view bytes, bool last, char16_t* out);

    Encoding m_encoding;
    UConverter* m_converter = nullptr;
    std::string m_held; // the start of a character split by a chunk's end
    bool m_failed = false;
};
