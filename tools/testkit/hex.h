// Hexadecimal text of byte strings, the form in which tests exchange bytes with reference tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Lower-case hexadecimal digits of `bytes` bytes at `data`, two per byte.
std::string TestHex(const void* data, size_t bytes);
std::string TestHex(const std::string& bytes);

// The bytes of hexadecimal text, two digits each (either case); a trailing odd digit is ignored.
std::string TestUnhex(const std::string& hex);

// The little-endian 32- or 64-bit value at byte `at` of `bytes`, which must hold it.
uint32_t TestLe32(const std::string& bytes, size_t at);
uint64_t TestLe64(const std::string& bytes, size_t at);

// `bytes` pseudo-random bytes, the same for the same `seed` on every run.
std::string TestRandomBytes(size_t bytes, uint32_t seed);
