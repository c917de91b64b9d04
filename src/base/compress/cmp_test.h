// What the compressed-stream tests share: streams assembled bit by bit, files of the machine, and
// calls that run the coder on guarded memory so that a stray read or write faults.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/compress/compress.h"
#include "testkit/guard.h"

// A stream written field by field, as the format reads it: words filled from their top bit,
// stored little-endian, the last one padded with zero bits.
class TestBitString {
public:
    // Appends a run of '0' and '1' characters (other characters are skipped).
    TestBitString& Bits(const std::string& text) {
        for (char c : text)
            if (c == '0' || c == '1')
                m_bits.push_back(c == '1');
        return *this;
    }

    // Appends `count` bits of `value`, its top bit first.
    TestBitString& Value(uint32_t count, uint32_t value) {
        for (uint32_t i = count; i-- > 0;)
            m_bits.push_back((value >> i) & 1);
        return *this;
    }

    TestBitString& Repeat(const std::string& text, int times) {
        for (int i = 0; i < times; ++i)
            Bits(text);
        return *this;
    }

    std::string Bytes() const {
        std::string bytes;
        for (size_t word = 0; word * 32 < m_bits.size(); ++word) {
            uint32_t value = 0;
            for (size_t i = 0; i < 32; ++i) {
                size_t bit = word * 32 + i;
                value = value << 1 | (bit < m_bits.size() && m_bits[bit] ? 1u : 0u);
            }
            for (int b = 0; b < 4; ++b)
                bytes += char(value >> (8 * b));
        }
        return bytes;
    }

private:
    std::vector<bool> m_bits;
};

// A file of the Linux side, through Wine's drive Z:.
inline std::string ReadMachineFile(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << linuxPath;
    return bytes.str();
}

// CmpCompress of `source`, against `old` when given.
inline std::string TestCompress(const std::string& source, const std::string* old = nullptr) {
    std::string output(source.size(), '\0');
    uint32_t outputBytes = 0;
    CmpCompress(output.data(), &outputBytes, source.data(), uint32_t(source.size()), old ? old->data() : nullptr,
                old ? uint32_t(old->size()) : 0, 0);
    output.resize(outputBytes);
    return output;
}

// CmpDecompress of `stream` into `outputBytes` bytes, with the stream, the output and the old data
// each ending at an inaccessible page. Answers the result and leaves the output in `*output`.
inline bool TestDecompress(const std::string& stream, size_t outputBytes, std::string* output,
                           const std::string* old = nullptr) {
    uint8_t* in = TestGuardedAlloc(stream.size());
    uint8_t* out = TestGuardedAlloc(outputBytes);
    uint8_t* oldCopy = old ? TestGuardedAlloc(old->size()) : nullptr;
    if (!stream.empty())
        std::memcpy(in, stream.data(), stream.size());
    if (old && !old->empty())
        std::memcpy(oldCopy, old->data(), old->size());
    bool ok = CmpDecompress(out, uint32_t(outputBytes), in, uint32_t(stream.size()), oldCopy,
                            old ? uint32_t(old->size()) : 0);
    output->assign(reinterpret_cast<const char*>(out), outputBytes);
    TestGuardedFree(oldCopy);
    TestGuardedFree(out);
    TestGuardedFree(in);
    return ok;
}
