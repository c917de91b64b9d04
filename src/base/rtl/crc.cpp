#include "base/rtl/crc.h"

#include <array>

#include "base/rtl/assertion.h"

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> s_table = MakeTable();

inline uint32_t Step(uint32_t c, uint8_t b) {
    return (c >> 8) ^ s_table[(c ^ b) & 0xFF];
}

}  // namespace

uint32_t CrcCompute(uint32_t crc, const void* data, size_t bytes) {
    ASSERT(data || !bytes);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t c = ~crc;
    for (; bytes >= 8; bytes -= 8, p += 8) {
        c = Step(c, p[0]);
        c = Step(c, p[1]);
        c = Step(c, p[2]);
        c = Step(c, p[3]);
        c = Step(c, p[4]);
        c = Step(c, p[5]);
        c = Step(c, p[6]);
        c = Step(c, p[7]);
    }
    for (; bytes; --bytes)
        c = Step(c, *p++);
    return ~c;
}
