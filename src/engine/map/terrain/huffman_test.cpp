// Canonical Huffman tables as the height streams store them, and their decoding.
#include "engine/map/terrain/huffman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks table reading, code assignment and decoding against bit streams spelled out by hand as
// text. Field and Table turn a Stored description into '0' and '1' characters, Bits packs them
// into bytes, and the fixture's Read parses those bytes and builds the decoder. The reader is then
// left at the message after the table, so a test decodes straight from it. Later tests feed in
// tables that must be refused, and the last one compares the wide lookup with the plain decoder,
// prefix by prefix.
struct Stored {
    uint32_t countWidth;
    std::vector<uint32_t> counts;   // lengths 1 .. maxLength
    std::vector<uint32_t> symbols;
};

// Bits given as a string of '0' and '1', then zero padding.
std::vector<uint8_t> Bits(const std::string& text) {
    // Rounds up to whole bytes and adds eight zero bytes, so that decoding near the end of the
    // text still finds bits. The first character becomes the top bit of byte 0.
    std::vector<uint8_t> bytes((text.size() + 7) / 8 + 8, 0);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '1')
            bytes[i / 8] |= uint8_t(0x80 >> (i % 8));
    return bytes;
}

std::string Field(uint32_t value, uint32_t width) {
    std::string text;
    // Highest bit first: Field(5, 4) gives "0101".
    for (uint32_t i = width; i-- > 0;)
        text += (value >> i) & 1 ? '1' : '0';
    return text;
}

// The table as a stream: the count width (8 bits), the counts, the symbols, then `after`.
std::string Table(const Stored& stored, uint32_t symbolBits, const std::string& after) {
    // The stream holds the width less one, so a count width of 4 is stored as 3.
    std::string text = Field(stored.countWidth - 1, 8);
    for (uint32_t count : stored.counts)
        text += Field(count, stored.countWidth);
    for (uint32_t symbol : stored.symbols)
        text += Field(symbol, symbolBits);
    return text + after;
}

class HuffmanFixture : public ::testing::Test {
protected:
    void TearDown() override { HuffmanTableFree(&m_table); }

    // Returns false when either step refuses the table; the build runs only after a successful
    // read. A test that calls this more than once frees the table in between.
    bool Read(uint32_t alphabet, const Stored& stored, const std::string& after) {
        HuffmanTableInit(&m_table, alphabet, uint32_t(stored.counts.size()));
        // Bits needed for the largest symbol, alphabet - 1: 10 for 1024, 3 for 8. An alphabet of
        // one is handled apart because __builtin_clz(0) is undefined.
        const uint32_t symbolBits = alphabet > 1 ? 32 - __builtin_clz(alphabet - 1) : 1;
        m_bytes = Bits(Table(stored, symbolBits, after));
        BitStoreReaderInit(&m_reader, m_bytes.data(), m_bytes.size());
        return HuffmanReadTable(&m_table, &m_reader, 8) && HuffmanBuild(&m_decoder, &m_table);
    }

    HuffmanTable m_table = {};
    HuffmanDecoder m_decoder = {};
    BitStoreReader m_reader = {};
    // A member, so that the bytes are still there when a test decodes from m_reader after Read has
    // returned.
    std::vector<uint8_t> m_bytes;
};

}  // namespace

// The example code of RFC 1951, section 3.2.2: lengths (3, 3, 3, 3, 3, 2, 4, 4) for the
// alphabet ABCDEFGH give F = 00, A = 010 ... E = 110, G = 1110, H = 1111.
TEST_F(HuffmanFixture, DecodesTheDeflateExample) {
    enum { A, B, C, D, E, F, G, H };
    // One code of length 2 takes 00, so length 3 starts at (0 + 1) * 2 = 010 and its five codes
    // end at 110; length 4 then starts at 7 * 2 = 1110.
    Stored stored{4, {0, 1, 5, 2}, {F, A, B, C, D, E, G, H}};
    const char* codes[] = {"010", "011", "100", "101", "110", "00", "1110", "1111"};
    std::string message;
    const uint32_t order[] = {H, A, G, F, E, D, C, B, A, F, F, H};
    for (uint32_t symbol : order)
        message += codes[symbol];
    ASSERT_TRUE(Read(8, stored, message));
    for (uint32_t symbol : order)
        EXPECT_EQ(symbol, HuffmanDecode(&m_decoder, &m_reader));
}

TEST_F(HuffmanFixture, AssignsCanonicalCodesInStoredOrder) {
    // The symbols are deliberately unsorted: codes go out by position in this list, so 512 gets 0,
    // symbol 0 gets 10, 1023 gets 110 and 7 gets 111.
    Stored stored{3, std::vector<uint32_t>(18, 0), {512, 0, 1023, 7}};
    stored.counts[0] = 1;
    stored.counts[1] = 1;
    stored.counts[2] = 2;
    ASSERT_TRUE(Read(1024, stored, "0" "10" "110" "111" "110"));
    EXPECT_EQ(512u, HuffmanDecode(&m_decoder, &m_reader));
    EXPECT_EQ(0u, HuffmanDecode(&m_decoder, &m_reader));
    EXPECT_EQ(1023u, HuffmanDecode(&m_decoder, &m_reader));
    EXPECT_EQ(7u, HuffmanDecode(&m_decoder, &m_reader));
    EXPECT_EQ(1023u, HuffmanDecode(&m_decoder, &m_reader));
}

TEST_F(HuffmanFixture, OneShortCodeLeavesTheOtherHalfUnmatched) {
    Stored stored{2, std::vector<uint32_t>(18, 0), {77}};
    stored.counts[0] = 1;
    ASSERT_TRUE(Read(1024, stored, "0" "1111111111111111111"));
    // The code 0 fills every 8-bit prefix with a clear top bit, 0 to 127; the others start no
    // code.
    for (uint32_t t = 0; t < 128; ++t)
        EXPECT_EQ(1, m_decoder.fastLength[t]);
    for (uint32_t t = 128; t < 256; ++t)
        EXPECT_EQ(0, m_decoder.fastLength[t]);
    EXPECT_EQ(77u, HuffmanDecode(&m_decoder, &m_reader));
    // A one bit matches no code: symbol 0 after 18 bits.
    EXPECT_EQ(0u, HuffmanDecode(&m_decoder, &m_reader));
    // Only zero padding follows this bit, so a miss that took more than 18 bits would read 0 here.
    EXPECT_EQ(1u, BitStoreRead(&m_reader, 1));
}

TEST_F(HuffmanFixture, LongCodesTakeTheSlowPath) {
    // 1 code of length 1 (0), then 2 of length 12: 1000 0000 0000 and 1000 0000 0001.
    Stored stored{2, std::vector<uint32_t>(18, 0), {5, 900, 901}};
    stored.counts[0] = 1;
    // Index 11 is length 12, beyond the 8 bits of the fast table.
    stored.counts[11] = 2;
    ASSERT_TRUE(Read(1024, stored, "100000000001" "0" "100000000000" "1"));
    EXPECT_EQ(901u, HuffmanDecode(&m_decoder, &m_reader));
    EXPECT_EQ(5u, HuffmanDecode(&m_decoder, &m_reader));
    EXPECT_EQ(900u, HuffmanDecode(&m_decoder, &m_reader));
    // The last code ends in zeros and padding follows the one, so taking a bit too few or too many
    // would read 0.
    EXPECT_EQ(1u, BitStoreRead(&m_reader, 1));
}

TEST_F(HuffmanFixture, RefusesBadTables) {
    // The first two cases have few enough symbols and fail on their counts. The third has counts
    // that fit exactly (0, 10, 110, 1110, 1111), so only its five symbols for an alphabet of four
    // are wrong.
    struct Case {
        const char* name;
        uint32_t alphabet;
        Stored stored;
    } cases[] = {
        // Three codes of length 1, the third one at 2 >= 2^1.
        {"oversubscribed short", 1024, {2, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3}}},
        // Lengths 1 and 9 over-full: one of length 1 leaves 256 of length 9, 300 are given.
        {"oversubscribed long", 1024, {9, {1, 0, 0, 0, 0, 0, 0, 0, 300, 0}, std::vector<uint32_t>(301, 4)}},
        {"more symbols than the alphabet", 4, {3, {1, 1, 1, 2}, {0, 1, 2, 3, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Read(c.alphabet, c.stored, std::string(64, '0'))) << c.name;
        HuffmanTableFree(&m_table);
    }
}

TEST_F(HuffmanFixture, RefusesCountsWiderThanTheReader) {
    HuffmanTableInit(&m_table, 1024, 18);
    // A stored 31 means a width of 32. The 600 zeros cover all 18 counts (576 bits), so the
    // refusal comes from the width and not from the stream's end.
    m_bytes = Bits(Field(31, 8) + std::string(600, '0'));
    BitStoreReaderInit(&m_reader, m_bytes.data(), m_bytes.size());
    EXPECT_FALSE(HuffmanReadTable(&m_table, &m_reader, 8));
}

TEST_F(HuffmanFixture, RefusesATableCutShort) {
    HuffmanTableInit(&m_table, 1024, 18);
    // Width 4 asks for 72 bits of counts, but 8 remain. The bytes are set directly because the
    // padding of Bits would supply exactly the missing 64.
    m_bytes = {0x03, 0x00};
    BitStoreReaderInit(&m_reader, m_bytes.data(), m_bytes.size());
    EXPECT_FALSE(HuffmanReadTable(&m_table, &m_reader, 8));
}

TEST_F(HuffmanFixture, TheLookupDecodesWhatTheDecoderDecodes) {
    // Takes pairs of code length and number of codes; lengths not named get none.
    auto lengths = [](std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
        std::vector<uint32_t> counts(18, 0);
        for (const auto& run : runs)
            counts[run.first - 1] = run.second;
        return counts;
    };
    std::vector<uint32_t> oneOfEveryLength(18, 1);
    // A second code of length 18 completes the code: 1/2 + 1/4 + ... + 1/2^18 leaves 1/2^18 free,
    // so no pattern goes unmatched.
    oneOfEveryLength[17] = 2;
    auto symbols = [](uint32_t count) {
        std::vector<uint32_t> list;
        for (uint32_t i = 0; i < count; ++i)
            list.push_back((i * 389 + 11) % 1024);
        return list;
    };
    const struct {
        const char* name;
        Stored stored;
    } cases[] = {
        {"short codes only", {4, lengths({{2, 1}, {3, 5}, {4, 2}}), symbols(8)}},
        {"one code, half the space unmatched", {2, lengths({{1, 1}}), symbols(1)}},
        {"one code of every length, two of the last", {2, oneOfEveryLength, symbols(19)}},
        {"codes around the lookup's width",
         {8, lengths({{2, 2}, {9, 100}, {10, 200}, {11, 100}, {12, 100}}), symbols(502)}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Read(1024, c.stored, "")) << c.name;
        HuffmanLookup lookup;
        // Built anew for each case, as it refers to m_decoder, which Read has just rebuilt.
        HuffmanBuildLookup(&lookup, &m_decoder);
        // Every 12-bit prefix, followed by varied bits.
        uint64_t tail = 0x9E3779B97F4A7C15ull;
        // Twelve bits are one more than the widest lookup, so both table hits and the path for
        // longer codes are reached.
        for (uint64_t prefix = 0; prefix < 4096; ++prefix) {
            tail = tail * 6364136223846793005ull + 1442695040888963407ull;
            const uint64_t window = prefix << 52 | tail >> 12;
            uint8_t bytes[8];
            // Highest byte first, so that the reader's first bit is bit 63 of the window.
            for (uint32_t i = 0; i < 8; ++i)
                bytes[i] = uint8_t(window >> (56 - 8 * i));
            BitStoreReader reader;
            BitStoreReaderInit(&reader, bytes, sizeof(bytes));
            const uint32_t expected = HuffmanDecode(&m_decoder, &reader);
            uint32_t length = 0;
            ASSERT_EQ(expected, HuffmanLookupDecode(&lookup, window, &length)) << c.name << " " << prefix;
            // The lengths must agree for unmatched patterns too, or a loop using the lookup would
            // drift from the stream.
            ASSERT_EQ(BitStoreBitsConsumed(&reader), length) << c.name << " " << prefix;
        }
        HuffmanTableFree(&m_table);
    }
}
