#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/compress/cmp_test.h"
#include "base/compress/huffdecode.h"
#include "base/rtl/log.h"
#include "testkit/death.h"

namespace {

// Codes of the fixed length-byte code for the bytes these fixtures use, worked out by hand from
// the format's table of lengths (08, 09, 0A and 00 are the format's own examples).
const std::map<uint8_t, std::string> LENGTH_BYTE_CODES = {
    {0x08, "111"},        {0x09, "110"},        {0x0A, "101"},   {0x00, "1001"},
    {0xE0, "01000"},      {0x01, "0000011011"}, {0x02, "0000011010"}, {0x80, "0000010011"},
    {0x03, "0001111"},    {0x0C, "0110"},       {0xFF, "0000000000000000"},
};

// A code table of `symbolCount` symbols, given as its length bytes from the top symbol down.
void AddTable(TestBitString* bits, uint32_t symbolCount, std::initializer_list<std::pair<uint8_t, int>> runs) {
    bits->Value(16, symbolCount);
    for (auto [byte, times] : runs)
        bits->Repeat(LENGTH_BYTE_CODES.at(byte), times);
}

// Literal/length table for method 0 where 'A' (65) has the 1-bit code 1 and the window match of
// length code 7 (symbol 263: 10 bytes with the usual bias) the code 0.
void AddLiteralAndMatchTable(TestBitString* bits) {
    AddTable(bits, 264, {{0x01, 1}, {0xE0, 24}, {0x80, 1}, {0x01, 1}, {0xE0, 8}, {0x00, 1}});
}

// The window-distance table with distance code 0 alone: a code of no bits.
void AddSingleDistanceTable(TestBitString* bits) {
    AddTable(bits, 1, {{0x00, 1}});
}

// 'A', then `matches` window matches of 10 bytes at distance value 0.
TestBitString RunOfA(int matches) {
    TestBitString bits;
    bits.Bits("0000 0010");  // method 0, window bias 2
    AddLiteralAndMatchTable(&bits);
    AddSingleDistanceTable(&bits);
    bits.Value(4, 0);  // 4096 symbols
    bits.Bits("1").Repeat("0", matches);
    return bits;
}

}  // namespace

TEST(DecompressTest, LengthAndDistanceCodesAreDeflatesLowered) {
    // RFC 1951, 3.2.5: the length codes 257-285 and the distance codes 0-29.
    const uint32_t deflateLength[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    const uint32_t deflateLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    const uint32_t deflateDistance[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                          33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                          1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
    for (uint32_t c = 0; c < 29; ++c) {
        EXPECT_EQ(s_baseLength[c] + 3u, deflateLength[c]) << c;
        EXPECT_EQ(s_extraBitsLength[c], deflateLengthExtra[c]) << c;
    }
    for (uint32_t d = 0; d < 30; ++d) {
        EXPECT_EQ(ICmpDistanceBase(d) + 1, deflateDistance[d]) << d;
        EXPECT_EQ(ICmpDistanceExtraBits(d), d < 4 ? 0 : d / 2 - 1) << d;
    }
    // Delta offsets extend the rule to 62 codes; the last reaches 2147483647.
    EXPECT_EQ(ICmpDistanceBase(61) + (1u << ICmpDistanceExtraBits(61)) - 1, 2147483647u);
    for (uint32_t v : {0u, 1u, 4u, 5u, 6u, 31u, 32u, 24576u, 32767u, 2147483647u}) {
        uint32_t code = ICmpDistanceCode(v);
        EXPECT_LE(ICmpDistanceBase(code), v);
        EXPECT_LT(v - ICmpDistanceBase(code), 1u << ICmpDistanceExtraBits(code)) << v;
    }
}

TEST(DecompressTest, FixedLengthByteCodeMatchesTheFixture) {
    uint32_t codes[CMP_ALPHABET_LENGTH_BYTE];
    ICmpAssignCodes(s_lengthByteBits.data(), CMP_ALPHABET_LENGTH_BYTE, codes);
    for (const auto& [byte, text] : LENGTH_BYTE_CODES) {
        EXPECT_EQ(s_lengthByteBits[byte], text.size()) << int(byte);
        EXPECT_EQ(codes[byte], std::stoul(text, nullptr, 2)) << int(byte);
    }
}

TEST(DecompressTest, ShortDistanceRepeatsTheByte) {
    // The format's example: a match of 10 at distance value 0 after the single byte 0x41. More
    // matches follow so that the stream stays shorter than its output.
    std::string stream = RunOfA(40).Bytes();
    std::string output;
    ASSERT_TRUE(TestDecompress(stream, 11 + 39 * 10, &output));
    EXPECT_EQ(output, std::string(401, 'A'));
    // The output filling up inside a block ends decoding; the rest of the block is never read.
    ASSERT_TRUE(TestDecompress(stream, 201, &output));
    EXPECT_EQ(output, std::string(201, 'A'));
}

TEST(DecompressTest, TrailingBytesAndMissingBitsAreHarmless) {
    std::string stream = RunOfA(40).Bytes();
    std::string output;
    for (int extra = 1; extra <= 3; ++extra) {
        ASSERT_TRUE(TestDecompress(stream + std::string(extra, '\xFF'), 401, &output)) << extra;
        EXPECT_EQ(output, std::string(401, 'A'));
    }
    // Cut after the tables: the missing symbols read as zero bits, which are matches here.
    std::string cut = stream.substr(0, stream.size() - 4);
    ASSERT_TRUE(TestDecompress(cut, 401, &output));
    EXPECT_EQ(output, std::string(401, 'A'));
}

TEST(DecompressTest, ZeroBitCodesAndTheBlockBudget) {
    // Block 1: 'A' alone in its table (all lengths 0 below S = 66), so 4096 symbols of no bits;
    // the empty distance table is never consulted. Block 2 does the same with 'B'.
    TestBitString bits;
    bits.Bits("0000 0010");
    AddTable(&bits, 66, {{0xE0, 8}, {0x00, 2}});
    AddTable(&bits, 0, {});
    bits.Value(4, 0);
    AddTable(&bits, 67, {{0xE0, 8}, {0x00, 3}});
    AddTable(&bits, 0, {});
    bits.Value(4, 15);
    std::string output;
    ASSERT_TRUE(TestDecompress(bits.Bytes(), 5000, &output));
    EXPECT_EQ(output, std::string(4096, 'A') + std::string(904, 'B'));
}

TEST(DecompressTest, UncoveredCodesReadAsSymbolZeroWithoutBits) {
    // S = 2 with only symbol 1 coded, by one bit: the code 1 is symbol 1, and every string
    // starting with 0 is uncovered and reads as symbol 0 (a zero byte) without consuming.
    TestBitString bits;
    bits.Bits("0000 0010");
    AddTable(&bits, 2, {{0x01, 1}, {0x00, 1}});
    AddTable(&bits, 0, {});
    bits.Value(4, 0);
    bits.Bits("1 1 1");
    std::string output;
    ASSERT_TRUE(TestDecompress(bits.Bytes() + std::string(64, '\0'), 100, &output));
    EXPECT_EQ(output, std::string(3, '\x01') + std::string(97, '\0'));
}

TEST(DecompressTest, MalformedTableIsEmptiedAndReadingGoesOn) {
    // S = 3 with a run of 8 at the top reaches below symbol 0: the table is empty, every symbol
    // of the block is a zero byte of no bits, and the next table starts after the bad run.
    TestBitString bits;
    bits.Bits("0000 0010");
    bits.Value(16, 3).Bits(LENGTH_BYTE_CODES.at(0xE0));
    AddTable(&bits, 0, {});
    bits.Value(4, 0);
    AddTable(&bits, 67, {{0xE0, 8}, {0x00, 3}});
    AddTable(&bits, 0, {});
    bits.Value(4, 0);
    std::string output;
    ASSERT_TRUE(TestDecompress(bits.Bytes() + std::string(4096, '\0'), 5000, &output));
    EXPECT_EQ(output, std::string(4096, '\0') + std::string(904, 'B'));
}

TEST(DecompressTest, StoredFormIsCopied) {
    std::string output;
    EXPECT_TRUE(TestDecompress("", 0, &output));
    EXPECT_TRUE(TestDecompress("\xF0\xFF\x12", 3, &output));  // looks like method 15: still copied
    EXPECT_EQ(output, "\xF0\xFF\x12");
}

TEST(DecompressTest, CorruptStreamsFail) {
    std::string output;
    // Methods 2 to 15.
    for (uint32_t method = 2; method < 16; ++method) {
        std::string stream = TestBitString().Value(4, method).Bytes() + std::string(60, '\0');
        EXPECT_FALSE(TestDecompress(stream, 100, &output)) << method;
    }
    // A match before the first byte.
    TestBitString early;
    early.Bits("0000 0010");
    AddLiteralAndMatchTable(&early);
    AddSingleDistanceTable(&early);
    early.Value(4, 0).Bits("0");
    EXPECT_FALSE(TestDecompress(early.Bytes() + std::string(40, '\0'), 100, &output));
    // A match past the output end.
    EXPECT_FALSE(TestDecompress(RunOfA(40).Bytes(), 400, &output));
    EXPECT_EQ(output, std::string(391, 'A') + output.substr(391));
    // A compressed form longer than its output cannot be.
    EXPECT_FALSE(TestDecompress(RunOfA(40).Bytes(), 20, &output));
}

TEST(DecompressTest, LongCodesBelowTheLowestCodeFailOnlyInItsSlot) {
    // Symbol 0 with 12 bits and symbol 1 with 1 bit: symbol 0's code is 011111111111 (the largest
    // 12-bit code under 0 that is left), the 8-bit slot 01111111 holds it, and below it nothing:
    // strings that start 01111111 but are below the code decode to nothing (corrupt), while
    // strings in lower slots are uncovered and read as symbol 0 without bits.
    for (int variant = 0; variant < 3; ++variant) {
        TestBitString bits;
        bits.Bits("0000 0010");
        AddTable(&bits, 2, {{0x01, 1}, {0x0C, 1}});
        AddTable(&bits, 0, {});
        bits.Value(4, 0);
        bits.Bits("1");  // symbol 1
        if (variant == 0)
            bits.Bits("011111111111");  // symbol 0 by its code
        else if (variant == 1)
            bits.Bits("011111110000");  // in the code's slot, below it
        else
            bits.Bits("00000000");  // a lower slot: symbol 0 with no bits, forever
        std::string output;
        bool ok = TestDecompress(bits.Bytes() + std::string(16, '\0'), 40, &output);
        EXPECT_EQ(ok, variant != 1) << variant;
        if (ok) {
            EXPECT_EQ(output, std::string(1, '\x01') + std::string(39, '\0')) << variant;
        }
    }
}

namespace {

// Method 1 whose only literal/length symbol is the delta match of 6 bytes (a code of no bits),
// with delta-offset symbols 1 (offset 0) as 1, 2 (offset +1) as 01 and 32 (offsets 256 to 383)
// as 00.
TestBitString DeltaStream() {
    TestBitString bits;
    bits.Bits("0001 0010 0101");  // method 1, window bias 2, delta bias 5
    AddTable(&bits, 286, {{0xE0, 35}, {0x80, 1}, {0x00, 1}});
    AddTable(&bits, 0, {});
    AddTable(&bits, 33, {{0x02, 1}, {0xE0, 3}, {0x80, 1}, {0x02, 1}, {0x01, 1}, {0x00, 1}});
    bits.Value(4, 0);
    return bits;
}

std::string OldData(size_t bytes) {
    std::string old(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        old[i] = char(i * 7 + i / 256);
    return old;
}

}  // namespace

TEST(DecompressTest, DeltaTargetsNearThePreviousOneMoveTheRunningPosition) {
    // +300 from 0 is far: the running position only advances, to 6. Offset 0 then copies from 6,
    // again far from 300 (position 12); +1 lands at 13, near 6, so the position follows the
    // target from there on.
    TestBitString bits = DeltaStream();
    bits.Bits("00").Value(7, 300 - 256).Bits("1").Bits("01").Repeat("1", 20);
    std::string old = OldData(400);
    std::string output;
    ASSERT_TRUE(TestDecompress(bits.Bytes(), 18 + 6 * 20, &output, &old));
    EXPECT_EQ(output, old.substr(300, 6) + old.substr(6, 6) + old.substr(13, 6 + 6 * 20));
}

TEST(DecompressTest, DeltaSourceMustLieInTheOldData) {
    // Twenty matches of offset 0 copy the old data in order; the last ends at byte 120.
    std::string stream = DeltaStream().Repeat("1", 20).Bytes();
    std::string output;
    std::string old = OldData(120);
    ASSERT_TRUE(TestDecompress(stream, 120, &output, &old));
    EXPECT_EQ(output, old);
    std::string shorter = OldData(119);
    EXPECT_FALSE(TestDecompress(stream, 120, &output, &shorter));
    EXPECT_FALSE(TestDecompress(stream, 120, &output));
    // An offset beyond the old data.
    TestBitString far = DeltaStream();
    far.Bits("00").Value(7, 0);
    EXPECT_FALSE(TestDecompress(far.Bytes() + std::string(64, '\0'), 120, &output, &old));
}

namespace {

// Collects what is logged while it lives.
class LogCapture {
public:
    LogCapture() {
        sm_lines.clear();
        LogSinkAdd(Sink);
    }
    ~LogCapture() { LogSinkRemove(Sink); }
    // The lines logged since the last call, each as "severity: text".
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        lines.swap(sm_lines);
        return lines;
    }

private:
    static void Sink(int severity, const wchar_t* text) {
        std::string line = std::to_string(severity) + ": ";
        for (; *text; ++text)
            line += char(*text);
        sm_lines.push_back(line);
    }
    static inline std::vector<std::string> sm_lines;
};

}  // namespace

TEST(DecompressTest, CorruptDataIsLoggedOnce) {
    TestBitString early;
    early.Bits("0000 0010");
    AddLiteralAndMatchTable(&early);
    AddSingleDistanceTable(&early);
    early.Value(4, 0).Bits("0");
    TestBitString noLongCode;
    noLongCode.Bits("0000 0010");
    AddTable(&noLongCode, 2, {{0x01, 1}, {0x0C, 1}});
    AddTable(&noLongCode, 0, {});
    noLongCode.Value(4, 0).Bits("011111110000");
    TestBitString farDelta = DeltaStream();
    farDelta.Bits("00").Value(7, 0);
    std::string old = OldData(120);
    struct {
        const char* what;
        std::string stream;
        size_t outputBytes;
        const std::string* old;
    } cases[] = {
        {"method 9", TestBitString().Value(4, 9).Bytes() + std::string(60, '\0'), 100, nullptr},
        {"match before the first byte", early.Bytes() + std::string(40, '\0'), 100, nullptr},
        {"match past the end", RunOfA(40).Bytes(), 400, nullptr},
        {"compressed longer than output", RunOfA(40).Bytes(), 20, nullptr},
        {"no long code matches", noLongCode.Bytes() + std::string(16, '\0'), 40, nullptr},
        {"delta outside the old data", farDelta.Bytes() + std::string(64, '\0'), 120, &old},
        {"delta without old data", DeltaStream().Repeat("1", 20).Bytes(), 120, nullptr},
    };
    LogCapture log;
    std::string output;
    for (const auto& c : cases) {
        EXPECT_FALSE(TestDecompress(c.stream, c.outputBytes, &output, c.old)) << c.what;
        EXPECT_EQ(log.Take(), std::vector<std::string>{"2: CmpDecompress(): corrupt data"}) << c.what;
    }
    // Success logs nothing, and neither does a malformed table, which the format lets through.
    EXPECT_TRUE(TestDecompress(RunOfA(40).Bytes(), 401, &output));
    EXPECT_TRUE(TestDecompress("\xF0\xFF\x12", 3, &output));
    TestBitString malformed;
    malformed.Bits("0000 0010");
    malformed.Value(16, 3).Bits(LENGTH_BYTE_CODES.at(0xE0));
    AddTable(&malformed, 0, {});
    malformed.Value(4, 0);
    EXPECT_TRUE(TestDecompress(malformed.Bytes() + std::string(64, '\0'), 4096, &output));
    EXPECT_TRUE(log.Take().empty());
}

TEST(DecompressTest, BrokenContractsAreFatal) {
    char output[16];
    char input[8] = {};
    EXPECT_ASSERTION(CmpDecompress(output, 16, input, 8, nullptr, 4), "oldSourceData || !oldSourceBytes");
    EXPECT_ASSERTION(CmpDecompress(output, 16, output + 4, 8, nullptr, 0),
                     "!ICmpRangesOverlap(outputData, outputBytes, compressedData, compressedBytes)");
    EXPECT_ASSERTION(CmpDecompress(output, 16, input, 8, output + 15, 1),
                     "!ICmpRangesOverlap(outputData, outputBytes, oldSourceData, oldSourceBytes)");
}
