/*
 * Runs a state machine over a body that arrives in pieces of any size. feed() gives bytes to
 * process(), which advances m_state, calls the delegate and answers how many bytes it has settled;
 * the rest waits in m_pending for the next chunk. Data passed to partData points into the caller's
 * chunk or into m_pending, so a delegate must copy what it wants to keep. Both delimiters and
 * header ends are looked for with find(), which takes a vector search for long input. The static
 * functions at the end read header values and use no parser state.
 */
#include "platform/net/MultipartParser.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace net {

namespace {

    // Bytes of new input joined to a held tail at a time; the rest of a chunk
    // is parsed where it lies, without copying.
    constexpr std::size_t kSlice = 4096;
    // Bounds the spaces and tabs accepted after a delimiter, and with them what an unfinished
    // delimiter line can hold back.
    constexpr std::size_t kMaxPadding = 64;

    std::string_view trim(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }

    std::size_t findByLibrary(std::string_view haystack, std::string_view needle)
    {
        const void* found = memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data())
                     : std::string_view::npos;
    }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MULTIPART_WIDE_SEARCH 1
    // An upload's chunks are searched for the delimiter once each. memmem's
    // shift table makes each step wait on the load before it, which cost a
    // fifth of an upload's time. This reads 128 aligned bytes a step looking
    // for the needle's first byte only; a step that has one looks again at
    // those positions for the needle's last byte too, and compares those in
    // full. The bytes before the first aligned one and the last ones go to
    // memmem. Needles of two bytes or more.
    __attribute__((target("avx2"))) std::size_t findWide(std::string_view haystack, std::string_view needle)
    {
        const std::size_t n = needle.size();
        const char* base = haystack.data();
        // Distance to the next 32-byte boundary, since the loads at p need aligned addresses: a
        // base ending in 0x05 gives 27, an aligned one 0.
        std::size_t i = static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(base) & 31);
        if (haystack.size() < i + 128 + n)
            return findByLibrary(haystack, needle);
        // Reaches n - 1 bytes past i, so a needle that starts before i and runs across it is found
        // here, while one starting at i is left to the loop.
        std::size_t head = findByLibrary(haystack.substr(0, i + n - 1), needle);
        if (head != std::string_view::npos)
            return head;
        const __m256i first = _mm256_set1_epi8(needle.front());
        const __m256i last = _mm256_set1_epi8(needle.back());
        auto at = [](const char* q) { return reinterpret_cast<const __m256i*>(q); };
        // The n - 1 extra bytes keep the unaligned load in bounds: at k = 96 it ends at p + 96 +
        // (n - 1) + 32, which is p + 128 + n - 1.
        for (; i + 128 + n - 1 <= haystack.size(); i += 128) {
            const char* p = base + i;
            __m256i low = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_load_si256(at(p)), first),
                _mm256_cmpeq_epi8(_mm256_load_si256(at(p + 32)), first));
            __m256i high = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_load_si256(at(p + 64)), first),
                _mm256_cmpeq_epi8(_mm256_load_si256(at(p + 96)), first));
            __m256i any = _mm256_or_si256(low, high);
            // testz answers 1 when the vector is all zero, meaning none of these 128 positions
            // holds the needle's first byte.
            if (_mm256_testz_si256(any, any))
                continue;
            for (std::size_t k = 0; k < 128; k += 32) {
                __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_load_si256(at(p + k)), first),
                    _mm256_cmpeq_epi8(_mm256_loadu_si256(at(p + k + n - 1)), last));
                // Each set bit is a position where both end bytes fit. Clearing the lowest bit
                // each time tries them in rising order (a mask of 10100 gives 2, then 4), so the
                // first full match is the leftmost one.
                for (auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(both)); mask != 0;
                     mask &= mask - 1) {
                    auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
                    // Both ends are known to match, so only the n - 2 bytes between them are
                    // compared. For a two-byte needle that length is 0 and memcmp answers 0.
                    if (std::memcmp(p + k + bit + 1, needle.data() + 1, n - 2) == 0)
                        return i + k + bit;
                }
            }
        }
        // Starts below i are ruled out by now, so the tail is searched from i and its result
        // shifted back to the whole haystack.
        std::size_t rest = findByLibrary(haystack.substr(i), needle);
        return rest == std::string_view::npos ? rest : i + rest;
    }
#endif

    std::size_t find(std::string_view haystack, std::string_view needle)
    {
#ifdef MULTIPART_WIDE_SEARCH
        // Asked once per process. findWide is compiled for AVX2 whatever the rest of the build
        // targets, so it must not run on a processor without it.
        static const bool wide = __builtin_cpu_supports("avx2");
        // The needle length matters for more than speed: with one byte, the n - 2 in findWide
        // would wrap around.
        if (wide && needle.size() >= 2 && haystack.size() >= 256)
            return findWide(haystack, needle);
#endif
        return findByLibrary(haystack, needle);
    }

} // namespace

// The delegate is kept by reference and must outlive the parser.
MultipartParser::MultipartParser(std::string boundary, Delegate& delegate)
    : m_delimiter("\r\n--" + boundary)
    , m_delegate(delegate)
{
}

bool MultipartParser::feed(std::span<const char> data)
{
    std::string_view input(data.data(), data.size());
    std::size_t offset = 0;
    while (offset < input.size() && m_state != State::Failed) {
        // With nothing held back, the chunk is parsed in place and only its undecided end is
        // copied.
        if (m_pending.empty()) {
            std::string_view rest = input.substr(offset);
            m_pending.assign(rest.substr(process(rest)));
            break;
        }
        std::size_t take = std::min(kSlice, input.size() - offset);
        m_pending.append(input.substr(offset, take));
        std::size_t consumed = process(m_pending);
        std::size_t left = m_pending.size() - consumed;
        // For example, 10 held bytes plus a slice of 4096 make 4106; if 4100 are consumed, 6 are
        // left, offset moves by 4090 and those 6 are read again in place. When left equals take,
        // offset stands still, but the emptied m_pending sends the next pass to the branch above,
        // so the loop still ends.
        if (left <= take) {
            // The undecided tail lies in the new input: parse on from there.
            offset += take - left;
            m_pending.clear();
        } else {
            // The undecided tail still begins in the older bytes, so it stays joined and the next
            // slice is added to it.
            m_pending.erase(0, consumed);
            offset += take;
        }
    }
    // What process() leaves undecided is a header block, part of a delimiter, or a delimiter's
    // padding. More than all three together counts as malformed.
    if (m_pending.size() > kMaxHeaderBytes + m_delimiter.size() + kMaxPadding)
        m_state = State::Failed;
    if (m_state == State::Failed)
        m_pending.clear();
    return m_state != State::Failed;
}

// Held bytes cannot complete a body, so they are dropped. Only Epilogue counts, which takes a
// delimiter followed by "--"; a part still open here gets no partEnded.
bool MultipartParser::finish()
{
    m_pending.clear();
    return m_state == State::Epilogue;
}

std::size_t MultipartParser::process(std::string_view data)
{
    std::size_t position = 0;
    // Each pass handles one state on the bytes from position on. A continue goes to the next state
    // with the rest; returning position holds that rest back until more data arrives.
    while (position < data.size()) {
        std::string_view rest = data.substr(position);
        switch (m_state) {
        case State::Preamble: {
            if (m_atStart) {
                std::string_view dashBoundary = std::string_view(m_delimiter).substr(2);
                // Input that ends inside the opening "--boundary" may still become a delimiter. It
                // is held whole, with m_atStart still set, so the test is repeated on the longer
                // input.
                if (rest.size() < dashBoundary.size() && dashBoundary.starts_with(rest))
                    return position;
                m_atStart = false;
                if (rest.starts_with(dashBoundary)) {
                    position += dashBoundary.size();
                    m_state = State::AfterDelimiter;
                    continue;
                }
            }
            std::size_t found = find(rest, m_delimiter);
            if (found == std::string_view::npos) {
                // Preamble text is discarded, except for the bytes that may start a split
                // delimiter: of a 12-byte delimiter at most 11 can have arrived without a match.
                std::size_t keep = std::min(rest.size(), m_delimiter.size() - 1);
                return position + rest.size() - keep;
            }
            position += found + m_delimiter.size();
            m_state = State::AfterDelimiter;
            continue;
        }
        case State::AfterDelimiter: {
            if (rest.size() < 2)
                return position;
            // This was the last delimiter. Reporting the whole input as consumed discards whatever
            // follows it.
            if (rest.starts_with("--")) {
                m_state = State::Epilogue;
                return data.size();
            }
            std::size_t padding = 0;
            while (padding < rest.size() && (rest[padding] == ' ' || rest[padding] == '\t'))
                ++padding;
            // Tested before the wait for more input below, so an endless run of spaces fails
            // instead of being held.
            if (padding > kMaxPadding) {
                m_state = State::Failed;
                return data.size();
            }
            // Both bytes of the line break must be there to judge it: after 3 spaces, 5 bytes are
            // needed.
            if (padding + 2 > rest.size())
                return position;
            if (rest.substr(padding, 2) != "\r\n") {
                m_state = State::Failed;
                return data.size();
            }
            position += padding + 2;
            m_state = State::Headers;
            continue;
        }
        case State::Headers: {
            std::string_view block;
            if (rest.size() < 2)
                return position;
            // A part without headers has its blank line right here. The search below would miss it
            // and run on into the part's data; block stays empty, which parseHeaders accepts.
            if (rest.starts_with("\r\n")) {
                position += 2;
            } else {
                std::size_t end = find(rest, "\r\n\r\n");
                if (end == std::string_view::npos) {
                    if (rest.size() > kMaxHeaderBytes)
                        m_state = State::Failed;
                    return m_state == State::Failed ? data.size() : position;
                }
                block = rest.substr(0, end);
                position += end + 4;
            }
            if (!parseHeaders(block)) {
                m_state = State::Failed;
                return data.size();
            }
            // The state changes before the delegate is called, so isInPart() is already true
            // inside partBegan and already false inside partEnded.
            m_state = State::Body;
            m_delegate.partBegan(m_headers);
            continue;
        }
        case State::Body: {
            std::size_t found = find(rest, m_delimiter);
            if (found != std::string_view::npos) {
                // A part with no data gets partBegan and partEnded but no partData.
                if (found > 0)
                    m_delegate.partData({ rest.data(), found });
                position += found + m_delimiter.size();
                m_state = State::AfterDelimiter;
                m_delegate.partEnded(m_headers);
                continue;
            }
            // Hold back only what may begin a delimiter: from the first line
            // break among the last bytes.
            std::size_t window = std::min(rest.size(), m_delimiter.size() - 1);
            std::size_t emit = rest.size();
            // With a 12-byte delimiter and "abc\r\n-" at hand, emit is 3: "abc" goes out and
            // "\r\n-" waits. A stray '\r' near the end only delays bytes, and without one
            // everything goes out.
            if (const void* cr = std::memchr(rest.data() + rest.size() - window, '\r', window))
                emit = static_cast<std::size_t>(static_cast<const char*>(cr) - rest.data());
            if (emit > 0)
                m_delegate.partData({ rest.data(), emit });
            return position + emit;
        }
        case State::Epilogue:
        case State::Failed:
            return data.size();
        }
    }
    return position;
}

bool MultipartParser::parseHeaders(std::string_view block)
{
    // The delegate receives this list by reference, both when a part begins and when it ends, so
    // it is replaced only when the next part's headers are read.
    m_headers.clear();
    while (!block.empty()) {
        std::size_t end = find(block, "\r\n");
        // The last line has no break of its own, as process() cut the block before it; end is then
        // npos and substr takes all that remains.
        std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
        std::size_t colon = line.find(':');
        // One line without a colon, or with nothing before it, makes parseHeaders fail, and
        // process() then fails the whole body.
        if (colon == std::string_view::npos || colon == 0)
            return false;
        m_headers.emplace_back(
            std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return true;
}

std::optional<std::string> MultipartParser::boundaryFromContentType(std::string_view contentType)
{
    std::size_t semicolon = contentType.find(';');
    if (semicolon == std::string_view::npos
        || !foundation::Unicode::equalsIgnoringAsciiCase(
            trim(contentType.substr(0, semicolon)), "multipart/form-data"))
        return std::nullopt;
    std::string_view rest = contentType.substr(semicolon + 1);
    while (!rest.empty()) {
        std::size_t end = rest.find(';');
        std::string_view piece = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos
            || !foundation::Unicode::equalsIgnoringAsciiCase(trim(piece.substr(0, equals)), "boundary"))
            continue;
        std::string_view value = trim(piece.substr(equals + 1));
        // The size test keeps a single '"' from serving as both quotes. A quote still left after
        // this makes the value invalid below.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // A boundary is 1 to 70 characters on one line.
        if (value.empty() || value.size() > 70 || value.find_first_of("\r\n\"") != std::string_view::npos)
            return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

// Walks the parameters from left to right. In form-data; name="a;b"; filename=x, the quoted value
// is read up to its closing quote, so the ';' inside it does not split the parameter and the
// search for filename goes on at the second real ';'.
std::optional<std::string> MultipartParser::dispositionParameter(
    std::string_view disposition, std::string_view name)
{
    std::size_t position = disposition.find(';');
    while (position != std::string_view::npos && position < disposition.size()) {
        ++position; // past ';'
        while (
            position < disposition.size() && (disposition[position] == ' ' || disposition[position] == '\t'))
            ++position;
        std::size_t nameEnd = disposition.find_first_of("=;", position);
        std::string_view parameter = trim(
            disposition.substr(position, nameEnd == std::string_view::npos ? nameEnd : nameEnd - position));
        if (nameEnd == std::string_view::npos)
            return std::nullopt;
        // A parameter without '=' has no value to give and is passed over.
        if (disposition[nameEnd] == ';') {
            position = nameEnd;
            continue;
        }
        std::size_t valueStart = nameEnd + 1;
        while (valueStart < disposition.size() && disposition[valueStart] == ' ')
            ++valueStart;
        std::string_view value;
        std::size_t next;
        if (valueStart < disposition.size() && disposition[valueStart] == '"') {
            std::size_t close = disposition.find('"', valueStart + 1);
            if (close == std::string_view::npos)
                return std::nullopt; // unterminated
            value = disposition.substr(valueStart + 1, close - valueStart - 1);
            next = disposition.find(';', close + 1);
        } else {
            next = disposition.find(';', valueStart);
            value = trim(
                disposition.substr(valueStart, next == std::string_view::npos ? next : next - valueStart));
        }
        // The name is compared only after the value has been read, because the value's end is what
        // locates the next parameter.
        if (foundation::Unicode::equalsIgnoringAsciiCase(parameter, name))
            return std::string(value);
        position = next;
    }
    return std::nullopt;
}

std::optional<std::string> MultipartParser::header(const Headers& headers, std::string_view name)
{
    // When a header is repeated, the first one wins.
    for (const auto& [key, value] : headers) {
        if (foundation::Unicode::equalsIgnoringAsciiCase(key, name))
            return value;
    }
    return std::nullopt;
}

} // namespace net
