/*
 * Compresses sources of many kinds, decodes them again and compares the bytes, with bounds on the
 * stream's size and on the method it chose. ExpectRoundTrip holds the rules common to stored and
 * compressed streams, and the tests add their own size limits beside it. The Huffman builder is
 * also driven directly with small frequency tables, and the last test breaks two of the
 * compressor's assertions. Sources are files of the machine, which must be installed, or come from
 * fixed patterns and seeded generators.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/compress/cmp_test.h"
#include "base/compress/huffencode.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

std::string RandomBytes(size_t count, uint32_t seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every run
    // and a failure can be repeated.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// The method in the first 4 bits of a compressed stream.
uint32_t StreamMethod(const std::string& stream) {
    // Only meaningful for a stream that is not stored, since a stored one has source data here;
    // callers rule that out by size first. The first bits lie at the top of the fourth byte
    // because the stream is made of little-endian 32-bit words filled from the highest bit.
    return uint8_t(stream[3]) >> 4;
}

void ExpectRoundTrip(const std::string& source, const std::string& what, const std::string* old = nullptr) {
    std::string stream = TestCompress(source, old);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_LE(stream.size(), source.size()) << what;
    if (stream.size() != source.size()) {
        EXPECT_EQ(stream.size() % 4, 0u) << what;
        EXPECT_LE(stream.size() + 4, source.size()) << what;
    }
    std::string decoded;
    ASSERT_TRUE(TestDecompress(stream, source.size(), &decoded, old)) << what;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both buffers, which can be
    // megabytes long.
    EXPECT_TRUE(decoded == source) << what;
}

std::string Licences() {
    std::string text;
    for (const char* name : {"GPL-3", "Apache-2.0", "LGPL-2.1", "MPL-2.0", "Artistic", "GFDL-1.3"})
        text += ReadMachineFile(std::string("/usr/share/common-licenses/") + name);
    return text;
}

}  // namespace

TEST(CompressTest, FilesOfTheMachineRoundTrip) {
    const char* files[] = {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
                           "/usr/bin/gzip", "/usr/lib/x86_64-linux-gnu/libc.so.6"};
    for (const char* file : files) {
        std::string source = ReadMachineFile(file);
        ExpectRoundTrip(source, file);
        EXPECT_LT(TestCompress(source).size(), source.size() * 3 / 4) << file;
    }
    ExpectRoundTrip(Licences(), "licences");
}

TEST(CompressTest, ALongRunOfZerosBecomesLongMatches) {
    // After the literal, 387 matches of 258 bytes cover 99846 bytes and a last one covers the
    // remaining 153.
    std::string zeros(100000, '\0');
    std::string stream = TestCompress(zeros);
    // One literal and 388 matches of one length code: a few bits each beside the tables.
    EXPECT_LT(stream.size(), 200u);
    ExpectRoundTrip(zeros, "zeros");
    // Long enough for several blocks: one literal and 19380 matches are 19381 symbols, and with
    // matches this frequent a block closes at each 4096, which gives four full blocks and a fifth
    // of 2997.
    ExpectRoundTrip(std::string(5000000, 'x'), "five million x");
}

TEST(CompressTest, DataThatDoesNotShrinkIsStored) {
    // Sizes that are not multiples of 4 show that the stored form is exempt from the whole-word
    // rule, and 0 that empty input gives an empty stream.
    for (size_t size : {0, 1, 2, 3, 4, 7, 100, 65536, 1000003}) {
        std::string random = RandomBytes(size, uint32_t(size));
        std::string stream = TestCompress(random);
        EXPECT_EQ(stream.size(), size);
        EXPECT_TRUE(stream == random) << size;
        ExpectRoundTrip(random, "random " + std::to_string(size));
    }
    // Compressible but too small to save 4 bytes.
    EXPECT_EQ(TestCompress("aaaaaaaa").size(), 8u);
}

TEST(CompressTest, TextComesWithinFifteenPercentOfGzip) {
    std::string text = Licences();
    LinuxResult gzip = LinuxRun({"gzip", "coreutils"}, "gzip -6 -c -n | wc -c", text);
    ASSERT_EQ(gzip.exitCode, 0) << gzip.err;
    size_t gzipBytes = std::stoul(gzip.out);
    size_t ourBytes = TestCompress(text).size();
    EXPECT_LE(double(ourBytes), 1.15 * double(gzipBytes)) << ourBytes << " against gzip's " << gzipBytes;
    RecordProperty("bytes", int(ourBytes));
    RecordProperty("gzipBytes", int(gzipBytes));
}

// The match finder gives up no compression for its speed: text and machine code come out no larger
// than zlib's raw Deflate at level 6, whose format is close to ours.
TEST(CompressTest, TextAndCodeComeNoLargerThanZlibLevelSix) {
    const std::string sources[] = {Licences(), ReadMachineFile("/usr/bin/gzip"),
                                   ReadMachineFile("/usr/lib/x86_64-linux-gnu/libc.so.6")};
    for (const std::string& source : sources) {
        // The -15 asks for raw Deflate with a 32 KB window and no header or checksum. The compress
        // and flush results are added because zlib holds back output until the flush.
        LinuxResult zlib = LinuxRun({"python3"},
                                    "python3 -c 'import sys, zlib; c = zlib.compressobj(6, zlib.DEFLATED, -15); "
                                    "print(len(c.compress(sys.stdin.buffer.read()) + c.flush()))'",
                                    source);
        ASSERT_EQ(zlib.exitCode, 0) << zlib.err;
        EXPECT_LE(TestCompress(source).size(), std::stoul(zlib.out)) << source.size() << " bytes";
    }
}

TEST(CompressTest, DeltaAgainstAnOlderCopyReproducesTheNewer) {
    std::string older = ReadMachineFile("/usr/bin/gzip");
    std::string newer = older;
    std::mt19937 random(99);
    for (int edit = 0; edit < 200; ++edit) {
        size_t at = random() % newer.size();
        // Insertions and deletions shift the newer data against the older. After ten inserted
        // bytes the running old-data position is ten too far, so the next delta match has offset
        // -10; if its target is within 261 bytes of the last one, it also resets the position and
        // the following offset is 0 again.
        switch (edit % 3) {
            case 0: newer[at] = char(random()); break;
            case 1: newer.insert(at, RandomBytes(random() % 40, edit)); break;
            default: newer.erase(at, random() % 40); break;
        }
    }
    std::string delta = TestCompress(newer, &older);
    // Equal sizes would mean stored data, in which the method bits checked next do not exist.
    ASSERT_NE(delta.size(), newer.size());
    EXPECT_EQ(StreamMethod(delta), CMP_METHOD_DELTA);
    EXPECT_LT(delta.size() * 4, TestCompress(newer).size());
    ExpectRoundTrip(newer, "edited copy", &older);
    // An identical copy and a copy of random bytes: every delta match is near, offset 0 included.
    std::string random1 = RandomBytes(300000, 5);
    // Without old data these bytes would be stored; with it, 1150 delta matches of up to 261 bytes
    // can cover all 300000.
    ExpectRoundTrip(random1, "identical random", &random1);
    EXPECT_LT(TestCompress(random1, &random1).size(), 20000u);
    // The first match targets old byte 1000, too far from the initial target 0 to move the
    // position, so the second carries offset 1000 again. Later offsets are 0 up to the seam, where
    // the target returns to 0 and the offset is -300000.
    std::string shifted = random1.substr(1000) + random1.substr(0, 1000);
    ExpectRoundTrip(shifted, "rotated random", &random1);
}

TEST(CompressTest, DeltaIsChosenOnlyForOldDataOfSimilarSize) {
    std::string source;
    for (int i = 0; i < 100; ++i)
        source += "line " + std::to_string(i % 7) + "\n";
    // Exactly 1000 bytes puts the limits at 500 and 2000: 2 * 499 = 998 falls short of the source
    // size, and 2001 exceeds twice it.
    source.resize(1000, 'z');
    struct Case {
        size_t oldBytes;
        uint32_t method;
    } cases[] = {{500, CMP_METHOD_DELTA}, {499, CMP_METHOD_DICTIONARY}, {2000, CMP_METHOD_DELTA},
                 {2001, CMP_METHOD_DICTIONARY}};
    for (const Case& c : cases) {
        // The old data shares nothing with the source, so the method follows from the sizes alone,
        // and the delta streams carry no delta match.
        std::string old(c.oldBytes, 'q');
        std::string stream = TestCompress(source, &old);
        ASSERT_LT(stream.size(), source.size());
        EXPECT_EQ(StreamMethod(stream), c.method) << c.oldBytes;
        ExpectRoundTrip(source, "similar size", &old);
    }
}

TEST(CompressTest, BlocksOfManyKindsRoundTrip) {
    // Text with long stretches of random data: blocks close early as matches come and go, and
    // several alphabets end up with a single symbol.
    std::string mixed;
    std::mt19937 random(3);
    for (int part = 0; part < 60; ++part) {
        // substr throws when its start lies past the end, so the joined licences must hold at
        // least 99999 bytes.
        if (part % 3 == 0)
            mixed += RandomBytes(20000 + random() % 5000, part);
        else if (part % 3 == 1)
            mixed += std::string(3000 + random() % 9000, char('a' + part % 26));
        else
            mixed += Licences().substr(random() % 100000, 30000);
    }
    ExpectRoundTrip(mixed, "mixed");
    std::string pattern;
    // A period of six bytes whose letters move up by one every 50000, giving eight stretches.
    for (int i = 0; i < 400000; ++i)
        pattern += char("abcabd"[i % 6] + (i / 50000));
    ExpectRoundTrip(pattern, "short periods");
}

TEST(CompressTest, HuffmanCodesFollowTheWriterRules) {
    CHuffEncoder encoder;
    uint32_t one[32] = {};
    one[7] = 12;  // the only used symbol: no bits, and the table ends above it
    encoder.Build(one, 32);
    EXPECT_EQ(encoder.SymbolCount(), 8u);
    EXPECT_EQ(encoder.Length(7), 0u);

    uint32_t none[32] = {};
    encoder.Build(none, 32);
    EXPECT_EQ(encoder.SymbolCount(), 0u);

    // The unused symbol 0 still counts towards the table because used ones follow it; the unused
    // symbol 5 at the end does not.
    uint32_t even[6] = {0, 5, 5, 5, 5, 0};
    encoder.Build(even, 6);
    EXPECT_EQ(encoder.SymbolCount(), 5u);
    for (uint32_t s = 1; s <= 4; ++s)
        EXPECT_EQ(encoder.Length(s), 2u) << s;
    // Within a length, ascending symbols take descending codes.
    EXPECT_EQ(encoder.Code(1), 3u);
    EXPECT_EQ(encoder.Code(4), 0u);

    // Merging 1 + 2 = 3, then 3 + 4 = 7, then 7 + 10 gives symbols 0 and 2 three bits, symbol 3
    // two and symbol 1 one.
    uint32_t skewed[4] = {1, 10, 2, 4};
    encoder.Build(skewed, 4);
    EXPECT_EQ(encoder.Length(1), 1u);
    EXPECT_EQ(encoder.Length(3), 2u);
    EXPECT_EQ(encoder.Length(0), 3u);
    EXPECT_EQ(encoder.Length(2), 3u);
    EXPECT_EQ(encoder.Code(1), 1u);
}

TEST(CompressTest, CodeLengthsAreLimitedTo31Bits) {
    // Fibonacci frequencies make the deepest possible tree: 45 levels for 46 symbols.
    uint32_t frequencies[46];
    // 64 bits are needed because the last pass still computes the 48th Fibonacci number,
    // 4807526976, although the largest one stored is the 46th.
    uint64_t a = 1, b = 1;
    for (int i = 45; i >= 0; --i) {
        frequencies[i] = uint32_t(a);
        uint64_t next = a + b;
        a = b;
        b = next;
    }
    uint32_t groups[CHuffEncoder::MAX_POSSIBLE_BITS + 1];
    ICmpHuffmanGroupCounts(frequencies, 46, groups);
    // A code of length L fills 2^(CMP_MAX_CODE_BITS - L) units of the code space, so the single
    // one-bit code fills half. A sum of exactly 2^CMP_MAX_CODE_BITS means that shortening the
    // deepest codes left neither a gap nor an overlap.
    uint64_t kraft = 0;
    uint32_t leaves = 0;
    for (uint32_t length = 1; length <= CHuffEncoder::MAX_POSSIBLE_BITS; ++length) {
        if (length > CMP_MAX_CODE_BITS)
            EXPECT_EQ(groups[length], 0u) << length;
        else
            kraft += uint64_t(groups[length]) << (CMP_MAX_CODE_BITS - length);
        leaves += groups[length];
    }
    EXPECT_EQ(leaves, 46u);
    EXPECT_EQ(kraft, uint64_t(1) << CMP_MAX_CODE_BITS);  // still a complete code
    EXPECT_EQ(groups[1], 1u);
    EXPECT_GT(groups[CMP_MAX_CODE_BITS], 0u);
}

TEST(CompressTest, BrokenContractsAreFatal) {
    char buffer[64] = {};
    uint32_t bytes = 0;
    // Bytes 0 to 31 and 8 to 39 overlap yet both fit in the buffer, so only this contract is
    // broken. The expected text is the assertion's own expression and must change with it.
    EXPECT_ASSERTION(CmpCompress(buffer, &bytes, buffer + 8, 32, nullptr, 0, 0),
                     "!ICmpRangesOverlap(outputData, sourceBytes, sourceData, sourceBytes)");
    char source[16] = {};
    EXPECT_ASSERTION(CmpCompress(buffer, &bytes, source, 16, nullptr, 0, 1), "!flags");
}
