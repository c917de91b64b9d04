#include "base/compress/compress.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "base/compress/huffencode.h"
#include "base/rtl/mem.h"
#include "base/rtl/array.h"
#include "base/rtl/hash.h"

namespace {

const uint32_t MIN_LENGTH = 3;             // window matches: 3 to 258 bytes
const uint32_t MAX_WINDOW_LENGTH = MIN_LENGTH + CMP_LENGTH_VALUES - 1;
const uint32_t DELTA_MIN_LENGTH = 6;       // delta matches: 6 to 261 bytes
const uint32_t MAX_DELTA_LENGTH = DELTA_MIN_LENGTH + CMP_LENGTH_VALUES - 1;
const uint32_t WINDOW_LENGTH_BIAS = MIN_LENGTH - 1;
const uint32_t DELTA_LENGTH_BIAS = DELTA_MIN_LENGTH - 1;
const int64_t DELTA_NEAR = DELTA_LENGTH_BIAS + 256;  // the decoder's bound on a near delta target

// Window matches come from chains of the earlier positions whose first four bytes share a hash;
// a match of three bytes only from a table of the nearest earlier position of each three-byte
// hash. Both tables have up to 2^16 entries, fewer for short data, whose clearing would
// otherwise cost more than its compression.
const uint32_t WINDOW_HASH_MAX_BITS = 16;
const uint32_t WINDOW_HASH_MIN_BITS = 10;
const uint32_t WINDOW_LINK_MASK = CMP_WINDOW_BYTES - 1;
const int32_t WINDOW_HEAD_EMPTY = -int32_t(CMP_WINDOW_BYTES) - 1;  // out of reach from every position
const uint32_t HASH_MULTIPLIER = 0x9E3779B1;  // 2^32 divided by the golden ratio: spreads the bytes
const uint32_t THREE_BYTES = 0x00FFFFFF;       // the first three bytes of a little-endian word
const uint32_t ENTER_AHEAD = 8;                // how far ahead entering fetches a chain head
const uint32_t DELTA_HASH_SIZE = 1u << 18;
const int32_t DELTA_HEAD_EMPTY = -1;

// Chain walks give up after 255 candidates, or after 63, 127 or 191 once the match is longer
// than the good length.
const uint32_t SEARCH_MAX_TRIES = 255;
const uint32_t WINDOW_GOOD_LENGTH = 16;
const uint32_t DELTA_GOOD_LENGTH = 12;
// The search one byte after a match, which only a longer match can win, looks at fewer
// candidates: 63 behind a match of up to 9 bytes, 15 behind a longer one.
const uint32_t LAZY_SHORT_LENGTH = 9;
const uint32_t LAZY_SHORT_TRIES = 63;
const uint32_t LAZY_LONG_TRIES = 15;

// Block symbols: 0-255 literals, then window matches by length value, then delta matches.
const uint32_t SYMBOL_WINDOW = 256;
const uint32_t SYMBOL_DELTA = 512;
const uint32_t BLOCK_MAX_SYMBOLS = 16 * CMP_BLOCK_SYMBOLS_STEP;
const uint32_t BLOCK_INITIAL_SYMBOLS = 16384;
const uint32_t BLOCK_CLOSE_MATCHES = 5120;
const uint32_t DISTANCE_FREQUENCIES = 32;

constexpr std::array<uint8_t, CMP_LENGTH_VALUES> MakeCodeLength() {
    std::array<uint8_t, CMP_LENGTH_VALUES> codes{};
    for (uint32_t code = 0; code + 1 < CMP_LENGTH_CODES; ++code)
        for (uint32_t extra = 0; extra < (1u << s_extraBitsLength[code]); ++extra)
            codes[s_baseLength[code] + extra] = uint8_t(code);
    codes[CMP_LENGTH_VALUES - 1] = CMP_LENGTH_CODES - 1;  // 255 has its own code
    return codes;
}

constexpr std::array<uint8_t, CMP_LENGTH_VALUES> s_codeLength = MakeCodeLength();

// The position hash of `count` bytes: the sum of the shared hash table's words for them, which is
// the difference of two running sums of those words over the data.
inline uint32_t SpanHash(const uint8_t* bytes, uint32_t count) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += HASH_TABLE[bytes[i]];
    return sum;
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));  // both targets are little-endian
    return value;
}

// The chain hash of the four bytes at `p`, and the nearest-table hash of the first three.
inline uint32_t WindowHash(const uint8_t* p, uint32_t bits) {
    return (Load32(p) * HASH_MULTIPLIER) >> (32 - bits);
}
inline uint32_t NearestHash(const uint8_t* p, uint32_t bits) {
    return ((Load32(p) << 8) * HASH_MULTIPLIER) >> (32 - bits);
}

// The length of the common run of a and b, from `start` up to `limit`.
inline uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t start, uint32_t limit) {
    uint32_t length = start;
    while (length + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y)
            return length + uint32_t(__builtin_ctzll(x ^ y) >> 3);
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

// The signed delta offset as the stream carries it: twice its magnitude's code, plus 1 when it is
// 0 or negative.
inline uint32_t OffsetSymbol(int32_t offset) {
    return offset >= 1 ? 2 * ICmpDistanceCode(uint32_t(offset)) : 2 * ICmpDistanceCode(uint32_t(-int64_t(offset))) + 1;
}

// Whether a chain walk stops before trying its next candidate: the match reaches the end of the
// data, or enough candidates have been tried for one this good.
inline bool SearchEnds(uint32_t tries, uint32_t best, uint32_t goodLength, uint32_t pos, uint32_t sourceBytes) {
    if (pos + best >= sourceBytes || tries == SEARCH_MAX_TRIES)
        return true;
    return (tries == 63 || tries == 127 || tries == 191) && best > goodLength;
}

struct CMatch {
    uint32_t length;    // 0 for none
    bool delta;
    uint32_t distance;  // window: the distance value (bytes behind, less one)
    int64_t target;     // delta: where it copies from in the old data
};

class CCompressor {
public:
    CCompressor(void* output, uint32_t outputCapacity, const uint8_t* source, uint32_t sourceBytes,
                const uint8_t* old, uint32_t oldBytes, uint32_t method);
    ~CCompressor();

    // Writes the whole stream; answers the bytes written.
    uint32_t Run(void* output);

private:
    CMatch FindWindowMatch(uint32_t pos, uint32_t beat, uint32_t maxTries) const;
    CMatch FindDeltaMatch(uint32_t pos) const;
    CMatch FindMatch(uint32_t pos, uint32_t beat) const;
    void Enter(uint32_t pos);
    void IndexOld();
    void EmitLiteral(uint8_t byte);
    void EmitMatch(const CMatch& match);
    void SymbolAdded();
    void WriteBlock();

    const uint8_t* m_source;
    uint32_t m_sourceBytes;
    const uint8_t* m_old;
    uint32_t m_oldBytes;
    bool m_delta;
    CCmpBitWriter m_writer;

    uint32_t m_hashBits;
    int32_t* m_heads;
    int32_t* m_nearest;
    uint16_t m_links[CMP_WINDOW_BYTES];  // how far back the previous position of the chain lies; 0 for none
    uint32_t m_offset;  // the next position to enter
    int32_t* m_deltaHeads;
    int32_t* m_deltaLinks;

    // The running old-data position and last delta target, kept as the decoder keeps them.
    int64_t m_position;
    int64_t m_lastTarget;

    TArray<uint16_t> m_symbols;
    TArray<uint16_t> m_distances;
    TArray<int32_t> m_offsets;
    uint32_t m_litLenFreq[CMP_ALPHABET_LITLEN_DELTA];
    uint32_t m_distWindowFreq[DISTANCE_FREQUENCIES];
    uint32_t m_distDeltaFreq[CMP_ALPHABET_DELTA];
    uint32_t m_matches;          // in the current block
    uint32_t m_matchesAtTest;    // at the last block-closing test that did not close, kept across blocks
};

CCompressor::CCompressor(void* output, uint32_t outputCapacity, const uint8_t* source, uint32_t sourceBytes,
                         const uint8_t* old, uint32_t oldBytes, uint32_t method)
    : m_source(source),
      m_sourceBytes(sourceBytes),
      m_old(old),
      m_oldBytes(oldBytes),
      m_delta(method == CMP_METHOD_DELTA),
      m_hashBits(WINDOW_HASH_MIN_BITS),
      m_offset(0),
      m_deltaHeads(nullptr),
      m_deltaLinks(nullptr),
      m_position(0),
      m_lastTarget(0),
      m_symbols(CMP_BLOCK_SYMBOLS_STEP),
      m_matches(0),
      m_matchesAtTest(0) {
    m_writer.Init(output, outputCapacity, method);
    while (m_hashBits < WINDOW_HASH_MAX_BITS && (1u << m_hashBits) < sourceBytes)
        ++m_hashBits;
    size_t entries = size_t(1) << m_hashBits;
    m_heads = static_cast<int32_t*>(MemAlloc(entries * sizeof(int32_t), 0, __FILE__, __LINE__));
    m_nearest = static_cast<int32_t*>(MemAlloc(entries * sizeof(int32_t), 0, __FILE__, __LINE__));
    std::fill(m_heads, m_heads + entries, WINDOW_HEAD_EMPTY);
    std::fill(m_nearest, m_nearest + entries, WINDOW_HEAD_EMPTY);
    std::fill(std::begin(m_litLenFreq), std::end(m_litLenFreq), 0u);
    std::fill(std::begin(m_distWindowFreq), std::end(m_distWindowFreq), 0u);
    std::fill(std::begin(m_distDeltaFreq), std::end(m_distDeltaFreq), 0u);
    m_symbols.SetAlloc(BLOCK_INITIAL_SYMBOLS, 0);
}

CCompressor::~CCompressor() {
    MemFree(m_heads);
    MemFree(m_nearest);
    MemFree(m_deltaHeads);
    MemFree(m_deltaLinks);
}

void CCompressor::Enter(uint32_t pos) {
    ASSERT_MSG(pos == m_offset, "offset == m_offset");
    ++m_offset;
    if (uint64_t(pos) + 4 > m_sourceBytes)
        return;
    const uint8_t* here = m_source + pos;
    // The head slot of a position a few bytes on: it is likely far from this one's in the table.
    if (uint64_t(pos) + ENTER_AHEAD + 4 <= m_sourceBytes)
        __builtin_prefetch(&m_heads[WindowHash(here + ENTER_AHEAD, m_hashBits)]);
    int32_t* head = &m_heads[WindowHash(here, m_hashBits)];
    int64_t back = int64_t(pos) - *head;
    m_links[pos & WINDOW_LINK_MASK] = back <= int64_t(CMP_WINDOW_BYTES) ? uint16_t(back) : 0;
    *head = int32_t(pos);
    m_nearest[NearestHash(here, m_hashBits)] = int32_t(pos);
}

// The longest window match at `pos` that is longer than `beat` bytes, the nearest of equal ones,
// from at most `maxTries` candidates of the chain; a three-byte match from the nearest table when
// the chain has nothing longer.
CMatch CCompressor::FindWindowMatch(uint32_t pos, uint32_t beat, uint32_t maxTries) const {
    CMatch match = {};
    if (uint64_t(pos) + 4 > m_sourceBytes)
        return match;
    const uint8_t* here = m_source + pos;
    uint32_t limit = std::min(MAX_WINDOW_LENGTH, m_sourceBytes - pos);
    uint32_t best = beat;
    if (best >= limit)
        return match;
    const uint32_t first = Load32(here);
    int32_t candidate = m_heads[WindowHash(here, m_hashBits)];
    for (uint32_t tries = 0; int64_t(pos) - candidate <= int64_t(CMP_WINDOW_BYTES); ++tries) {
        if (tries == maxTries || SearchEnds(tries, best, WINDOW_GOOD_LENGTH, pos, m_sourceBytes))
            break;
        const uint8_t* there = m_source + candidate;
        if (there[best] == here[best] && !((Load32(there) ^ first) & THREE_BYTES)) {
            uint32_t length = MatchLength(there, here, MIN_LENGTH, limit);
            if (length > best) {
                best = length;
                match.length = length;
                match.distance = pos - uint32_t(candidate) - 1;
                if (length == limit)
                    break;
            }
        }
        uint32_t back = m_links[uint32_t(candidate) & WINDOW_LINK_MASK];
        if (!back)
            break;
        candidate -= int32_t(back);
    }
    if (best < MIN_LENGTH) {
        int32_t nearest = m_nearest[NearestHash(here, m_hashBits)];
        if (int64_t(pos) - nearest <= int64_t(CMP_WINDOW_BYTES) &&
            !((Load32(m_source + nearest) ^ first) & THREE_BYTES)) {
            const uint8_t* there = m_source + nearest;
            match.length = MatchLength(there, here, MIN_LENGTH, limit);
            match.distance = pos - uint32_t(nearest) - 1;
        }
    }
    ASSERT_MSG(!match.length || match.length >= MIN_LENGTH, "!spanLength || (spanLength >= MIN_LENGTH)");
    return match;
}

void CCompressor::IndexOld() {
    m_deltaHeads = static_cast<int32_t*>(MemAlloc(DELTA_HASH_SIZE * sizeof(int32_t), 0, __FILE__, __LINE__));
    std::fill(m_deltaHeads, m_deltaHeads + DELTA_HASH_SIZE, DELTA_HEAD_EMPTY);
    if (m_oldBytes < DELTA_MIN_LENGTH + 1)
        return;
    m_deltaLinks = static_cast<int32_t*>(MemAlloc(size_t(m_oldBytes) * sizeof(int32_t), 0, __FILE__, __LINE__));
    for (uint32_t c = 0; c + DELTA_MIN_LENGTH < m_oldBytes; ++c) {
        uint32_t hash = SpanHash(m_old + c, DELTA_MIN_LENGTH) & (DELTA_HASH_SIZE - 1);
        m_deltaLinks[c] = m_deltaHeads[hash];
        m_deltaHeads[hash] = int32_t(c);
    }
}

CMatch CCompressor::FindDeltaMatch(uint32_t pos) const {
    CMatch match = {};
    uint32_t best = DELTA_MIN_LENGTH - 1;
    if (pos + best >= m_sourceBytes)
        return match;
    const uint8_t* here = m_source + pos;
    uint32_t reach = std::min(m_oldBytes, m_sourceBytes);
    int32_t candidate = m_deltaHeads[SpanHash(here, DELTA_MIN_LENGTH) & (DELTA_HASH_SIZE - 1)];
    for (uint32_t tries = 0; candidate != DELTA_HEAD_EMPTY; ++tries) {
        if (SearchEnds(tries, best, DELTA_GOOD_LENGTH, pos, m_sourceBytes))
            break;
        uint32_t c = uint32_t(candidate);
        const uint8_t* there = m_old + c;
        // Offsets travel as signed 32-bit values.
        bool reachable = std::llabs(int64_t(c) - m_position) <= INT32_MAX;
        if (reachable && c + best < reach && there[best] == here[best] && !std::memcmp(there, here, DELTA_MIN_LENGTH)) {
            uint32_t limit = std::min({MAX_DELTA_LENGTH, m_oldBytes - c, m_sourceBytes - pos});
            uint32_t length = MatchLength(there, here, DELTA_MIN_LENGTH, limit);
            if (length > best) {
                best = length;
                match.target = c;
                if (length == MAX_DELTA_LENGTH)
                    break;
            }
        }
        candidate = m_deltaLinks[c];
    }
    if (best >= DELTA_MIN_LENGTH) {
        match.length = best;
        match.delta = true;
    }
    return match;
}

// The better of the window and the delta match at `pos`; a window match only when it is longer
// than `beat` bytes, the length of the match pending before `pos`, if any.
CMatch CCompressor::FindMatch(uint32_t pos, uint32_t beat) const {
    uint32_t maxTries = SEARCH_MAX_TRIES;
    if (beat)
        maxTries = beat <= LAZY_SHORT_LENGTH ? LAZY_SHORT_TRIES : LAZY_LONG_TRIES;
    CMatch window = FindWindowMatch(pos, std::max(beat, MIN_LENGTH - 1), maxTries);
    if (!m_delta)
        return window;
    CMatch delta = FindDeltaMatch(pos);
    return delta.length > window.length ? delta : window;
}

void CCompressor::EmitLiteral(uint8_t byte) {
    m_symbols.Add(byte);
    ++m_litLenFreq[byte];
    ++m_position;
    SymbolAdded();
}

void CCompressor::EmitMatch(const CMatch& match) {
    ++m_matches;
    if (!match.delta) {
        uint32_t value = match.length - MIN_LENGTH;
        m_symbols.Add(uint16_t(SYMBOL_WINDOW + value));
        m_distances.Add(uint16_t(match.distance));
        ++m_litLenFreq[CMP_SYMBOL_WINDOW + s_codeLength[value]];
        ++m_distWindowFreq[ICmpDistanceCode(match.distance)];
        m_position += match.length;
    } else {
        uint32_t value = match.length - DELTA_MIN_LENGTH;
        int32_t offset = int32_t(match.target - m_position);
        m_symbols.Add(uint16_t(SYMBOL_DELTA + value));
        m_offsets.Add(offset);
        ++m_litLenFreq[CMP_SYMBOL_DELTA + s_codeLength[value]];
        ++m_distDeltaFreq[OffsetSymbol(offset)];
        bool far = std::llabs(match.target - m_lastTarget) > DELTA_NEAR;
        m_position = (far ? m_position : match.target) + match.length;
        m_lastTarget = match.target;
    }
    SymbolAdded();
}

// Blocks close on a step of 4096 symbols: when full, or when matches grow frequent (the count
// is compared with unsigned wrap-around, as the format's writer always has).
void CCompressor::SymbolAdded() {
    uint32_t count = m_symbols.Count();
    if (count % CMP_BLOCK_SYMBOLS_STEP)
        return;
    if (count == BLOCK_MAX_SYMBOLS || 2 * m_matches - m_matchesAtTest >= BLOCK_CLOSE_MATCHES)
        WriteBlock();
    else
        m_matchesAtTest = m_matches;
}

void CCompressor::WriteBlock() {
    uint32_t count = m_symbols.Count();
    if (!count)
        return;
    CHuffEncoder litLen, distance, delta;
    litLen.Build(m_litLenFreq, m_delta ? CMP_ALPHABET_LITLEN_DELTA : CMP_ALPHABET_LITLEN);
    distance.Build(m_distWindowFreq, DISTANCE_FREQUENCIES);
    litLen.WriteTable(&m_writer);
    distance.WriteTable(&m_writer);
    if (m_delta) {
        delta.Build(m_distDeltaFreq, CMP_ALPHABET_DELTA);
        delta.WriteTable(&m_writer);
    }
    uint32_t totalCode = (count + CMP_BLOCK_SYMBOLS_STEP - 1) / CMP_BLOCK_SYMBOLS_STEP - 1;
    ASSERT(totalCode < 0x10);
    m_writer.Write(4, totalCode);

    uint32_t nextDistance = 0;
    uint32_t nextOffset = 0;
    for (uint16_t symbol : m_symbols) {
        if (symbol < SYMBOL_WINDOW) {
            litLen.WriteSymbol(&m_writer, symbol);
            continue;
        }
        bool isDelta = symbol >= SYMBOL_DELTA;
        uint32_t value = symbol - (isDelta ? SYMBOL_DELTA : SYMBOL_WINDOW);
        uint32_t code = s_codeLength[value];
        litLen.WriteSymbol(&m_writer, (isDelta ? CMP_SYMBOL_DELTA : CMP_SYMBOL_WINDOW) + code);
        m_writer.Write(s_extraBitsLength[code], value - s_baseLength[code]);
        uint32_t magnitude;
        uint32_t distanceCode;
        if (isDelta) {
            int32_t offset = m_offsets[nextOffset++];
            uint32_t offsetSymbol = OffsetSymbol(offset);
            delta.WriteSymbol(&m_writer, offsetSymbol);
            distanceCode = offsetSymbol >> 1;
            magnitude = uint32_t(offset >= 1 ? int64_t(offset) : -int64_t(offset));
        } else {
            magnitude = m_distances[nextDistance++];
            distanceCode = ICmpDistanceCode(magnitude);
            distance.WriteSymbol(&m_writer, distanceCode);
        }
        m_writer.Write(ICmpDistanceExtraBits(distanceCode), magnitude - ICmpDistanceBase(distanceCode));
    }

    m_symbols.SetCount(0);
    m_distances.SetCount(0);
    m_offsets.SetCount(0);
    std::fill(std::begin(m_litLenFreq), std::end(m_litLenFreq), 0u);
    std::fill(std::begin(m_distWindowFreq), std::end(m_distWindowFreq), 0u);
    std::fill(std::begin(m_distDeltaFreq), std::end(m_distDeltaFreq), 0u);
    m_matches = 0;
}

uint32_t CCompressor::Run(void* output) {
    m_writer.Write(4, WINDOW_LENGTH_BIAS);
    if (m_delta) {
        m_writer.Write(4, DELTA_LENGTH_BIAS);
        IndexOld();
    }
    // One-step lazy matching: a match waits one position in case a longer one starts there.
    CMatch pending = {};
    uint32_t pos = 0;
    // Once the output has overflowed, the data will be stored: stop early.
    while (pos < m_sourceBytes && !m_writer.Overflowed()) {
        CMatch match = FindMatch(pos, pending.length);
        if (!pending.length) {
            if (match.length)
                pending = match;
            else
                EmitLiteral(m_source[pos]);
            Enter(pos++);
        } else if (match.length > pending.length) {
            EmitLiteral(m_source[pos - 1]);
            pending = match;
            Enter(pos++);
        } else {
            EmitMatch(pending);
            uint32_t end = pos - 1 + pending.length;
            while (pos < end)
                Enter(pos++);
            pending = {};
        }
    }
    WriteBlock();
    m_writer.Flush();
    return m_writer.BytesFrom(output);
}

}  // namespace

void CmpCompress(void* outputData, uint32_t* outputBytes, const void* sourceData, uint32_t sourceBytes,
                 const void* oldSourceData, uint32_t oldSourceBytes, uint32_t flags) {
    ASSERT(!flags);
    ASSERT(outputData || !sourceBytes);
    ASSERT(sourceData || !sourceBytes);
    ASSERT(oldSourceData || !oldSourceBytes);
    ASSERT(!ICmpRangesOverlap(outputData, sourceBytes, sourceData, sourceBytes));
    ASSERT(!ICmpRangesOverlap(outputData, sourceBytes, oldSourceData, oldSourceBytes));
    bool delta = oldSourceData && 2 * uint64_t(oldSourceBytes) >= sourceBytes &&
                 2 * uint64_t(sourceBytes) >= oldSourceBytes;
    CCompressor* compressor = MemNewObject<CCompressor>(
        __FILE__, __LINE__, outputData, sourceBytes, static_cast<const uint8_t*>(sourceData), sourceBytes,
        static_cast<const uint8_t*>(oldSourceData), oldSourceBytes, delta ? CMP_METHOD_DELTA : CMP_METHOD_DICTIONARY);
    *outputBytes = compressor->Run(outputData);
    MemDeleteObject(compressor);

    if (uint64_t(sourceBytes) < uint64_t(*outputBytes) + 4) {
        if (sourceBytes)
            std::memcpy(outputData, sourceData, sourceBytes);
        *outputBytes = sourceBytes;
    }
    ASSERT(*outputBytes <= sourceBytes);
}
