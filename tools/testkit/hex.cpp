/*
 * Turns bytes into hexadecimal text and back, reads little-endian integers out of byte strings and
 * makes repeatable random data.
 */
#include "testkit/hex.h"

#include <random>

std::string TestHex(const void* data, size_t bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string hex;
    hex.reserve(2 * bytes);
    for (size_t i = 0; i < bytes; ++i) {
        hex += DIGITS[p[i] >> 4];
        hex += DIGITS[p[i] & 15];
    }
    return hex;
}

std::string TestHex(const std::string& bytes) {
    return TestHex(bytes.data(), bytes.size());
}

// A pair with no hexadecimal digit in it makes std::stoi throw; "abc" gives the single byte 0xab.
std::string TestUnhex(const std::string& hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string TestRandomBytes(size_t bytes, uint32_t seed) {
    // The standard fixes this generator's sequence, so a seed does not depend on the library.
    std::mt19937 random(seed);
    std::string data(bytes, '\0');
    for (char& c : data)
        c = char(random());
    return data;
}

namespace {

uint64_t LittleEndian(const std::string& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        // Through uint8_t, because a signed char of 0x80 or more would set all higher bits; at()
        // throws past the end.
        value |= uint64_t(uint8_t(bytes.at(at + i))) << (8 * i);
    }
    return value;
}

}  // namespace

uint32_t TestLe32(const std::string& bytes, size_t at) {
    return uint32_t(LittleEndian(bytes, at, 4));
}

uint64_t TestLe64(const std::string& bytes, size_t at) {
    return LittleEndian(bytes, at, 8);
}
