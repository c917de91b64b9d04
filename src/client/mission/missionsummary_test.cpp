// The character summary record against blocks that Python's struct module packs: versions 3 to
// 6 read back as the expected 28 words, and every cut-short or overfull block is refused without
// reading past its end (the blocks lie at the end of guard pages).
#include "client/mission/missionsummary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/linux.h"

namespace {

// Packs the blocks with Python's struct: one hexadecimal block a line, versions 6, 5, 4, 3, then
// version 3 whose word at 8 has the profession bits 8, and version 6 with n = 6.
std::vector<std::string> PackedBlocks() {
    const char* script =
        "import struct\n"
        "entries = [(100, 200, 7), (300, 400, 9)]\n"
        "guild = (0x11111111, 0x22222222, 0x33333333, 0x44444444)\n"
        "bits = 3 | 17 << 4 | 1 << 9 | 5 << 10 | 1 << 14\n"
        "def head(version, bits, n):\n"
        "    return struct.pack('<HHII4IIBI', version, 300, 77, 0xABCD0123, *guild, bits, n, 0)\n"
        "v6 = head(6, bits, 2) + b''.join(struct.pack('<HHB', *e) for e in entries)\n"
        "v5 = head(5, bits, 2) + b''.join(struct.pack('<HH', *e[:2]) for e in entries)\n"
        "v4 = head(4, bits & 0x3FFF, 2) + b''.join(struct.pack('<HH', *e[:2]) for e in entries)\n"
        "def v3(word8):\n"
        "    return (struct.pack('<HHI6IB', 3, 300, 77, word8, 0x99999999, *guild, 2)\n"
        "            + b''.join(struct.pack('<HH', *e[:2]) for e in entries))\n"
        "over = head(6, bits, 6) + b''.join(struct.pack('<HHB', 1, 2, 3) for _ in range(6))\n"
        "for block in (v6, v5, v4, v3(0x00500000), v3(0x00800000), over):\n"
        "    print(block.hex())\n";
    LinuxResult result = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script));
    std::vector<std::string> blocks;
    for (size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1)
        blocks.push_back(TestUnhex(result.out.substr(start, end - start)));
    return blocks;
}

// Decodes `block` from a heap block that ends where an inaccessible page begins.
uint32_t DecodeGuarded(const std::string& block, MissionCliCharSummary* summary, uint32_t* converted) {
    MemTestUseGuardPages(true);
    uint8_t* copy = static_cast<uint8_t*>(MemAlloc(block.size() ? block.size() : 1, 0, __FILE__, __LINE__));
    std::memcpy(copy, block.data(), block.size());
    uint32_t result = MissionCliCharSummaryDecode(uint32_t(block.size()), copy, summary, converted);
    MemFree(copy);
    MemTestUseGuardPages(false);
    return result;
}

std::vector<uint32_t> Words(const MissionCliCharSummary& summary) {
    return std::vector<uint32_t>(summary.words, summary.words + MISSION_SUMMARY_WORDS);
}

}  // namespace

TEST(MissionSummaryTest, BlocksOfEveryVersionReadAsTheirWords) {
    std::vector<std::string> blocks = PackedBlocks();
    ASSERT_EQ(blocks.size(), 6u);
    // w0, w1, w2-w5, n, first values, second values, third values, level, map, value, pvp, second
    // profession, visibility.
    const std::vector<uint32_t> v6 = {0xABCD0123, 3, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 2, 100, 300, 0,
                                      0,          0, 200,        400,        0,          0,          0, 7,   9,   0,
                                      0,          0, 17,         300,        77,         1,          5, 1};
    std::vector<uint32_t> v5 = v6;
    v5[17] = v5[18] = 0;  // four-byte entries have no third value
    const struct {
        size_t block;
        std::vector<uint32_t> words;
        uint32_t converted;
    } cases[] = {
        {0, v6, 0}, {1, v5, 0}, {2, v5, 0},  // version 4 reads with the visibility bit set
    };
    for (const auto& c : cases) {
        MissionCliCharSummary summary = {};
        uint32_t converted = 7;
        ASSERT_EQ(DecodeGuarded(blocks[c.block], &summary, &converted), 1u) << c.block;
        EXPECT_EQ(Words(summary), c.words) << c.block;
        EXPECT_EQ(converted, c.converted) << c.block;
    }
    for (size_t block : {3u, 4u}) {
        MissionCliCharSummary summary = {};
        uint32_t converted = 0;
        ASSERT_EQ(DecodeGuarded(blocks[block], &summary, &converted), 1u) << block;
        EXPECT_EQ(converted, 1u);
        EXPECT_EQ(summary.words[1], block == 3 ? 1u : 2u) << "profession bits 5, respectively 8";
        EXPECT_EQ(summary.words[2], 0x11111111u) << "the word at 12 is dropped";
        EXPECT_EQ(summary.words[22], 0u);
        EXPECT_EQ(summary.words[27], 1u);
        EXPECT_EQ(summary.words[7], 100u);
    }
    MissionCliCharSummary summary = {};
    uint32_t converted = 0;
    EXPECT_EQ(DecodeGuarded(blocks[5], &summary, &converted), 0u) << "n = 6";
}

TEST(MissionSummaryTest, EveryCutShortBlockIsRefusedWithinItsBytes) {
    std::vector<std::string> blocks = PackedBlocks();
    ASSERT_EQ(blocks.size(), 6u);
    for (size_t b = 0; b < 5; ++b) {
        for (size_t bytes = 0; bytes < blocks[b].size(); ++bytes) {
            MissionCliCharSummary summary = {};
            uint32_t converted = 0;
            // Version 3 needs 37 bytes, though its entries end at 41.
            uint32_t expected = (b >= 3 && bytes >= 41) ? 1u : 0u;
            EXPECT_EQ(DecodeGuarded(blocks[b].substr(0, bytes), &summary, &converted), expected)
                << "block " << b << " of " << bytes << " bytes";
        }
    }
    MissionCliCharSummary summary = {};
    uint32_t converted = 0;
    EXPECT_EQ(DecodeGuarded(std::string("\x02\x00", 2), &summary, &converted), 0u) << "version 2";
}

TEST(MissionSummaryTest, AnEncodedRecordReadsBackWhole) {
    MissionCliCharSummary summary = {};
    for (uint32_t i = 0; i < MISSION_SUMMARY_WORDS; ++i)
        summary.words[i] = i + 1;
    summary.words[6] = 5;
    TArray<uint8_t> block;
    MissionCliCharSummaryEncode(summary, &block);
    EXPECT_EQ(block.Count(), 37u + 5 * 5);
    MissionCliCharSummary back = {};
    uint32_t converted = 0;
    ASSERT_EQ(MissionCliCharSummaryDecode(block.Count(), block.Ptr(), &back, &converted), 1u);
    EXPECT_EQ(back.words[23], 24u);
    EXPECT_EQ(back.words[22], 23u & 0x1F);
    EXPECT_EQ(back.words[21], 22u);
}

TEST(MissionSummaryFuzzTest, MutatedSummaryBlocksDoNoHarm) {
    std::vector<std::string> blocks = PackedBlocks();
    ASSERT_EQ(blocks.size(), 6u);
    TestFuzz(blocks, 0x1B0, 3000, [](const uint8_t* data, size_t bytes) {
        MissionCliCharSummary summary = {};
        uint32_t converted = 0;
        if (!MissionCliCharSummaryDecode(uint32_t(bytes), data, &summary, &converted))
            return;
        // What was read is written again, as the screens send it back.
        TArray<uint8_t> block;
        MissionCliCharSummaryEncode(summary, &block);
        MissionCliCharSummary again = {};
        EXPECT_EQ(MissionCliCharSummaryDecode(block.Count(), block.Ptr(), &again, &converted), 1u);
    });
}
