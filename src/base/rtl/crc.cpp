#include "base/rtl/crc.h"

#include <immintrin.h>

#include <array>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/cpu.h"

namespace {

// Slicing tables: table k holds the CRC of a byte followed by k zero bytes, so that sixteen bytes
// fold into the register with sixteen independent lookups instead of a chain of sixteen.
const uint32_t SLICES = 16;
using SliceTables = std::array<std::array<uint32_t, 256>, SLICES>;

constexpr SliceTables MakeTables() {
    SliceTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        tables[0][i] = c;
    }
    for (uint32_t k = 1; k < SLICES; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

constexpr SliceTables s_tables = MakeTables();

inline uint32_t Load32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));  // both targets are little-endian
    return value;
}

// The four bytes of `word` looked up in the tables for `last` to `last` - 3 zero bytes after them.
inline uint32_t Slice(uint32_t word, uint32_t last) {
    return s_tables[last][word & 0xFF] ^ s_tables[last - 1][(word >> 8) & 0xFF] ^
           s_tables[last - 2][(word >> 16) & 0xFF] ^ s_tables[last - 3][word >> 24];
}

// The register `c` (not inverted) continued over `bytes` bytes.
uint32_t Portable(uint32_t c, const uint8_t* p, size_t bytes) {
    for (; bytes >= SLICES; bytes -= SLICES, p += SLICES)
        c = Slice(c ^ Load32(p), 15) ^ Slice(Load32(p + 4), 11) ^ Slice(Load32(p + 8), 7) ^ Slice(Load32(p + 12), 3);
    for (; bytes; --bytes)
        c = (c >> 8) ^ s_tables[0][(c ^ *p++) & 0xFF];
    return c;
}

// Carry-less multiply folds 16-byte blocks of the message forward over a distance of n bits: a
// block's first and second halves are multiplied by x^(n+63) and x^(n-1) modulo the polynomial
// (0x104C11DB7 in its normal bit order), bit-reversed over 64 bits for the CRC's reflected order;
// the exponents are one short because the reflected product comes out shifted by one bit.
constexpr uint64_t FoldConstant(uint32_t exponent) {
    uint64_t remainder = 1;
    for (uint32_t n = 0; n < exponent; ++n) {
        remainder <<= 1;
        if (remainder >> 32)
            remainder ^= 0x104C11DB7ull;
    }
    uint64_t reflected = 0;
    for (uint32_t bit = 0; bit < 64; ++bit)
        reflected |= ((remainder >> bit) & 1) << (63 - bit);
    return reflected;
}

const uint64_t FOLD_512_FIRST = FoldConstant(512 + 63);
const uint64_t FOLD_512_SECOND = FoldConstant(512 - 1);
const uint64_t FOLD_128_FIRST = FoldConstant(128 + 63);
const uint64_t FOLD_128_SECOND = FoldConstant(128 - 1);
static_assert(FOLD_128_FIRST == 0x65673B4600000000ull, "x^191 modulo the polynomial, reflected");
const size_t FOLD_MIN_BYTES = 64;

__attribute__((target("pclmul"))) inline __m128i Fold(__m128i block, __m128i constants, __m128i next) {
    __m128i first = _mm_clmulepi64_si128(block, constants, 0x00);
    __m128i second = _mm_clmulepi64_si128(block, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

__attribute__((target("pclmul"))) inline __m128i Load128(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The register `c` continued over `bytes` (at least FOLD_MIN_BYTES) bytes: four blocks in flight
// 512 bits apart, then one, and the last block and the tail through the tables. The register
// enters as the first 32 bits of the message, and a folded block leaves the same CRC as the
// blocks it stands for.
__attribute__((target("pclmul"))) uint32_t Folded(uint32_t c, const uint8_t* p, size_t bytes) {
    __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(int(c)));
    __m128i x1 = Load128(p + 16);
    __m128i x2 = Load128(p + 32);
    __m128i x3 = Load128(p + 48);
    p += 64;
    bytes -= 64;
    const __m128i fold512 = _mm_set_epi64x(int64_t(FOLD_512_SECOND), int64_t(FOLD_512_FIRST));
    for (; bytes >= 64; p += 64, bytes -= 64) {
        x0 = Fold(x0, fold512, Load128(p));
        x1 = Fold(x1, fold512, Load128(p + 16));
        x2 = Fold(x2, fold512, Load128(p + 32));
        x3 = Fold(x3, fold512, Load128(p + 48));
    }
    const __m128i fold128 = _mm_set_epi64x(int64_t(FOLD_128_SECOND), int64_t(FOLD_128_FIRST));
    __m128i x = Fold(x0, fold128, x1);
    x = Fold(x, fold128, x2);
    x = Fold(x, fold128, x3);
    for (; bytes >= 16; p += 16, bytes -= 16)
        x = Fold(x, fold128, Load128(p));
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
    return Portable(Portable(0, last, sizeof(last)), p, bytes);
}

}  // namespace

uint32_t CrcCompute(uint32_t crc, const void* data, size_t bytes) {
    ASSERT(data || !bytes);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (bytes >= FOLD_MIN_BYTES && CpuHas(CPU_FEATURE_PCLMUL))
        return ~Folded(~crc, p, bytes);
    return ~Portable(~crc, p, bytes);
}
