// LocalTextFile reads a local text file a slice at a time and never holds its
// whole text. One scan decodes and normalises the file from its start and
// notes where each slice starts and, once a chunk, a point from which
// decoding can start again; a slice is decoded from the nearest such point.
// The text, its slices and their offsets are exactly those of reading the
// whole file at once (ChapterTextFormat): the first of UTF-8, GB18030 and
// UTF-16 that takes every byte, else two spaces, normalised. Which encoding
// that is, is sure only once the scan has read the whole file; until then
// slices come from the first one that takes the bytes read so far, and
// staleTextHandedOut() tells when one of them was not the file's after all.
// Safe to use from several threads: the scan may go on in the background
// while slices are read elsewhere.
#pragma once

#include "reader/LocalTextDecoder.h"
#include "reader/LocalTextNormaliser.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class LocalTextFile {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    // Scanned when the file is opened, so a file this small is known whole
    // from the start.
    static constexpr std::uint64_t kOpeningScanBytes = 256 * 1024;

    explicit LocalTextFile(const std::filesystem::path& path, std::size_t chunkBytes = kChunkBytes,
        std::uint64_t openingScanBytes = kOpeningScanBytes);
    ~LocalTextFile();
    LocalTextFile(const LocalTextFile&) = delete;
    LocalTextFile& operator=(const LocalTextFile&) = delete;

    // The units of slice `slice`; nothing for one before the first or at or
    // past the end. Scans as far as the slice's end.
    std::optional<std::u16string> slice(std::int64_t slice);
    // Where slice `slice` starts in the whole text; nothing past the end.
    std::optional<std::int64_t> sliceStart(std::int64_t slice);
    bool hasSlice(std::int64_t slice) { return sliceStart(slice).has_value(); }
    // The slice holding the unit at `offset`; nothing at or past the end.
    std::optional<std::int64_t> sliceContaining(std::int64_t offset);
    // These two scan the whole file first.
    std::int64_t length();
    std::int64_t sliceCount();
    // The length once the scan is done, until then a guess from the units per
    // byte read so far: for showing progress, never for positions.
    std::int64_t estimatedLength();

    // One chunk more of the scan; false once the whole file is scanned.
    bool scanStep();
    bool scanned();
    // Whether a slice handed out came from an encoding the file turned out
    // not to be in, so its pages must be read again.
    bool staleTextHandedOut();

private:
    enum class Attempt { Utf8, Gb18030, Utf16, Undecodable };
    struct RestartPoint {
        std::uint64_t byte = 0;
        std::int64_t unit = 0;
        LocalTextNormaliser normaliser;
    };

    void startAttempt(Attempt attempt);
    void step();
    void scanWhile(const std::function<bool()>& condition);
    std::uint64_t sourceSize() const;
    // Bytes from the file, or from the two spaces an undecodable file reads
    // as; nothing on a read error.
    std::optional<std::size_t> readAt(std::uint64_t byte, std::string& buffer, std::size_t size) const;

    mutable std::mutex m_mutex;
    int m_fd = -1;
    std::uint64_t m_fileSize = 0;
    const std::size_t m_chunkBytes;

    Attempt m_attempt = Attempt::Utf8;
    LocalTextDecoder::Encoding m_encoding = LocalTextDecoder::Encoding::Utf8;
    std::uint64_t m_startByte = 0; // after a byte-order mark
    std::unique_ptr<LocalTextDecoder> m_decoder;
    LocalTextNormaliser m_normaliser;
    std::uint64_t m_byte = 0; // the next byte the scan reads
    std::int64_t m_units = 0; // normalised units so far
    char16_t m_previousUnit = 0;
    std::int64_t m_nextCut = 0;
    std::vector<std::int64_t> m_sliceStarts;
    std::vector<RestartPoint> m_restarts;
    bool m_done = false;
    bool m_handedOut = false;
    bool m_stale = false;
    std::string m_scanBytes;
    std::string m_sliceBytes;
    std::unique_ptr<char16_t[]> m_units16; // a chunk's units, for the scan and for slices
};
