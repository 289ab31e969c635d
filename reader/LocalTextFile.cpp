/*
 * Scans a local text file chunk by chunk, trying UTF-8, then GB18030, then UTF-16, and falls back
 * to a fixed text when none of them fits. step() moves the scan on and records slice starts and
 * restart points; the public calls run it just as far as their answer needs. slice() then decodes
 * its range again with a decoder of its own, so the scan's position and state stay untouched. The
 * private methods expect m_mutex to be held, since m_units16 and the scan state are shared.
 */
#include "reader/LocalTextFile.h"

#include "platform/foundation/CharsetDetector.h"
#include "reader/ChapterTextFormat.h"
#include "reader/LocalTextSlicer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// The charset detector guesses a UTF-16 file's byte order from this much.
constexpr std::size_t kDetectorBytes = 64 * 1024;

} // namespace

// A chunk of 0 bytes would never move the scan on, hence the minimum. m_units16 is sized from
// m_chunkBytes, which must stay declared before it.
LocalTextFile::LocalTextFile(
    const std::filesystem::path& path, std::size_t chunkBytes, std::uint64_t openingScanBytes)
    : m_chunkBytes(std::max<std::size_t>(chunkBytes, 16))
    , m_units16(std::make_unique<char16_t[]>(LocalTextDecoder::maxUnits(m_chunkBytes)))
{
    std::lock_guard lock(m_mutex);
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info { };
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0)
        m_fileSize = static_cast<std::uint64_t>(info.st_size);
    startAttempt(m_fd >= 0 ? Attempt::Utf8 : Attempt::Undecodable);
    scanWhile([&] { return !m_done && m_byte < openingScanBytes; });
}

LocalTextFile::~LocalTextFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::uint64_t LocalTextFile::sourceSize() const
{
    return m_attempt == Attempt::Undecodable ? std::strlen(ChapterTextFormat::kUndecodableText) : m_fileSize;
}

std::optional<std::size_t> LocalTextFile::readAt(
    std::uint64_t byte, std::string& buffer, std::size_t size) const
{
    buffer.resize(size);
    if (m_attempt == Attempt::Undecodable) {
        const std::string_view text = ChapterTextFormat::kUndecodableText;
        const std::size_t count = byte < text.size() ? std::min(size, text.size() - byte) : 0;
        std::memcpy(buffer.data(), text.data() + byte, count);
        buffer.resize(count);
        return count;
    }
    std::size_t got = 0;
    // step() and slice() take less than a full chunk as the end of the text, so a short read has
    // to be continued here until size bytes are in or the file ends.
    while (got < size) {
        const ssize_t count = ::pread(m_fd, buffer.data() + got, size - got, static_cast<off_t>(byte + got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break; // the file shrank under us: what was there is what it holds
        got += static_cast<std::size_t>(count);
    }
    buffer.resize(got);
    return got;
}

void LocalTextFile::startAttempt(Attempt attempt)
{
    using Encoding = LocalTextDecoder::Encoding;
    if (attempt == Attempt::Utf16 && m_fileSize % 2)
        attempt = Attempt::Undecodable; // no UTF-16 file has an odd length
    m_attempt = attempt;
    m_startByte = 0;
    std::string head;
    switch (attempt) {
    case Attempt::Utf8:
        m_encoding = Encoding::Utf8;
        if (readAt(0, head, kUtf8ByteOrderMark.size()) && head == kUtf8ByteOrderMark)
            m_startByte = kUtf8ByteOrderMark.size();
        break;
    case Attempt::Gb18030:
        m_encoding = Encoding::Gb18030;
        break;
    case Attempt::Utf16:
        if (!readAt(0, head, kDetectorBytes)) {
            startAttempt(Attempt::Undecodable);
            return;
        }
        if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
            m_encoding = head[0] == '\xFF' ? Encoding::Utf16LittleEndian : Encoding::Utf16BigEndian;
            m_startByte = 2;
        } else {
            // Without a byte-order mark the detector's guess decides the order.
            auto guess = foundation::CharsetDetector::detect(head);
            m_encoding
                = guess && guess->name == "UTF-16LE" ? Encoding::Utf16LittleEndian : Encoding::Utf16BigEndian;
        }
        break;
    case Attempt::Undecodable:
        m_encoding = Encoding::Utf8;
        break;
    }
    // Text handed out under the attempt now given up may be wrong. The constructor's first call
    // finds m_handedOut false and so marks nothing.
    m_stale = m_stale || m_handedOut;
    m_decoder = std::make_unique<LocalTextDecoder>(m_encoding);
    m_normaliser = {};
    m_byte = m_startByte;
    m_units = 0;
    m_previousUnit = 0;
    m_nextCut = LocalTextSlicer::kSliceLength;
    // Slice 0 is known before anything is read, so back() in step() is valid, and an empty file
    // still has one slice, holding the leading tab.
    m_sliceStarts.assign(1, 0);
    m_restarts.clear();
    m_done = false;
}

void LocalTextFile::step()
{
    if (m_done)
        return;
    // A restart point needs a decoder that holds nothing: with two bytes of a three-byte character
    // pending, a fresh decoder starting at m_byte would meet the third alone. Slices there start
    // from an earlier point.
    if (m_decoder->pendingBytes() == 0 && (m_restarts.empty() || m_restarts.back().byte != m_byte))
        m_restarts.push_back({ m_byte, m_units, m_normaliser });
    const std::uint64_t size = sourceSize();
    const auto want
        = static_cast<std::size_t>(std::min<std::uint64_t>(m_chunkBytes, size - std::min(size, m_byte)));
    const auto got = readAt(m_byte, m_scanBytes, want);
    if (!got) {
        // An unreadable file reads as an undecodable one.
        startAttempt(Attempt::Undecodable);
        return;
    }
    // With 65536-byte chunks, a file of 100000 bytes ends on a short read of 34464, while one of
    // 131072 ends on a full chunk that only the size comparison recognises.
    const bool last = *got < m_chunkBytes || m_byte + *got == size;
    const auto decoded = m_decoder->decode(m_scanBytes, last, m_units16.get());
    if (!decoded) {
        startAttempt(m_attempt == Attempt::Utf8 ? Attempt::Gb18030
                : m_attempt == Attempt::Gb18030 ? Attempt::Utf16
                                                : Attempt::Undecodable);
        return;
    }
    m_byte += *got;
    m_normaliser.feed(m_units16.get(), *decoded, [this](char16_t unit) {
        // A cut is settled once the unit after it arrives, so 20000 units make one slice with no
        // empty one behind it. If units 19999 and 20000 are a surrogate pair, the next slice
        // starts at 19999 and the cut after it is due at 39999.
        if (m_units == m_nextCut) {
            const std::int64_t start
                = LocalTextSlicer::nextSliceStart(m_sliceStarts.back(), m_previousUnit, unit);
            m_sliceStarts.push_back(start);
            m_nextCut = start + LocalTextSlicer::kSliceLength;
        }
        m_previousUnit = unit;
        ++m_units;
    });
    m_done = last;
}

// The condition has to test m_done: step() does nothing after the end, and the loop would spin.
void LocalTextFile::scanWhile(const std::function<bool()>& condition)
{
    while (condition())
        step();
}

std::optional<std::u16string> LocalTextFile::slice(std::int64_t slice)
{
    std::lock_guard lock(m_mutex);
    if (slice < 0)
        return std::nullopt;
    // Slice 0 needs two entries, its own start and the next one's, unless the scan ends first;
    // then m_units is the end.
    scanWhile([&] { return !m_done && static_cast<std::int64_t>(m_sliceStarts.size()) <= slice + 1; });
    const auto count = static_cast<std::int64_t>(m_sliceStarts.size());
    if (slice >= count)
        return std::nullopt;
    const std::int64_t begin = m_sliceStarts[static_cast<std::size_t>(slice)];
    const std::int64_t end = slice + 1 < count ? m_sliceStarts[static_cast<std::size_t>(slice + 1)] : m_units;
    // Finds the last point at or before begin: with points at units 0, 30000 and 60000 and begin
    // 40000, the search stops at 60000 and steps back to 30000. The 10000 units between are
    // decoded and dropped.
    auto restart = std::upper_bound(m_restarts.begin(), m_restarts.end(), begin,
        [](std::int64_t unit, const RestartPoint& point) { return unit < point.unit; });
    if (restart != m_restarts.begin())
        --restart;
    RestartPoint from = restart != m_restarts.end() ? *restart : RestartPoint { m_startByte, 0, {} };

    LocalTextDecoder decoder(m_encoding);
    // The point may lie inside white space being skipped after a line break; the copied flags go
    // on skipping it as the scan did.
    LocalTextNormaliser normaliser = from.normaliser;
    std::int64_t position = from.unit;
    std::uint64_t byte = from.byte;
    std::string& bytes = m_sliceBytes;
    std::u16string text;
    text.reserve(static_cast<std::size_t>(end - begin));
    const std::uint64_t size = sourceSize();
    while (position < end) {
        const auto want
            = static_cast<std::size_t>(std::min<std::uint64_t>(m_chunkBytes, size - std::min(size, byte)));
        const auto got = readAt(byte, bytes, want);
        if (!got)
            break;
        const bool last = *got < m_chunkBytes || byte + *got == size;
        // The scan has read these bytes already; whatever follows the slice's
        // end may still fail, after the slice is whole.
        const auto decoded = decoder.decode(bytes, last, m_units16.get());
        byte += *got;
        normaliser.feed(m_units16.get(), decoded.value_or(0), [&](char16_t unit) {
            if (position >= begin && position < end)
                text.push_back(unit);
            ++position;
        });
        if (last || !decoded)
            break;
    }
    m_handedOut = true;
    return text;
}

std::optional<std::int64_t> LocalTextFile::sliceStart(std::int64_t slice)
{
    std::lock_guard lock(m_mutex);
    if (slice < 0)
        return std::nullopt;
    scanWhile([&] { return !m_done && static_cast<std::int64_t>(m_sliceStarts.size()) <= slice; });
    if (slice >= static_cast<std::int64_t>(m_sliceStarts.size()))
        return std::nullopt;
    return m_sliceStarts[static_cast<std::size_t>(slice)];
}

std::optional<std::int64_t> LocalTextFile::sliceContaining(std::int64_t offset)
{
    std::lock_guard lock(m_mutex);
    if (offset < 0)
        return std::nullopt;
    // A cut moved back before a surrogate pair is known once the pair's
    // second unit is: scan one unit past the offset.
    scanWhile([&] { return !m_done && m_units <= offset + 1; });
    if (offset >= m_units)
        return std::nullopt;
    // With starts 0, 20000 and 40000, offset 20000 finds 40000 at index 2, and one less gives
    // slice 1.
    auto after = std::upper_bound(m_sliceStarts.begin(), m_sliceStarts.end(), offset);
    return static_cast<std::int64_t>(after - m_sliceStarts.begin()) - 1;
}

std::int64_t LocalTextFile::length()
{
    std::lock_guard lock(m_mutex);
    scanWhile([&] { return !m_done; });
    return m_units;
}

std::int64_t LocalTextFile::sliceCount()
{
    std::lock_guard lock(m_mutex);
    scanWhile([&] { return !m_done; });
    return static_cast<std::int64_t>(m_sliceStarts.size());
}

std::int64_t LocalTextFile::estimatedLength()
{
    std::lock_guard lock(m_mutex);
    // A byte-order mark gives no units, so it is not counted. If 1000 bytes gave 500 units and
    // 3000 are left, the answer is 500 + 1500 = 2000.
    const std::uint64_t read = m_byte - m_startByte;
    if (m_done || read == 0)
        return m_units;
    const double perByte = static_cast<double>(m_units) / static_cast<double>(read);
    return m_units + static_cast<std::int64_t>(perByte * static_cast<double>(sourceSize() - m_byte));
}

bool LocalTextFile::scanStep()
{
    std::lock_guard lock(m_mutex);
    step();
    return !m_done;
}

bool LocalTextFile::scanned()
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

// False is final only once the scan is done: a later chunk may still rule the encoding out.
bool LocalTextFile::staleTextHandedOut()
{
    std::lock_guard lock(m_mutex);
    return m_stale;
}
