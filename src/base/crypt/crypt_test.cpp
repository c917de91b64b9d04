/*
 * Compares the digests, the key folding and the cipher handles with published vectors, coreutils
 * and Python. The small helpers turn messages into digests or cipher text and those into
 * hexadecimal, so that results are compared as strings. SHA-1 digests pass through StandardSha1Hex
 * first, because their words are stored little-endian. The main hash tests repeat their work for
 * each entry of CPU_TEST_PATHS. The key tests depend on the running stream of a handle: what a
 * call gives back depends on how many bytes went through that handle before.
 */
#include "base/crypt/crypt.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/crypt/rc4.h"
#include "base/crypt/rc4_test.h"
#include "base/crypt/sha.h"
#include "base/rtl/cpu_test.h"
#include "base/rtl/mem.h"
#include "testkit/death.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/sync.h"

namespace {

// The standard SHA-1 byte string of one of our digests, whose words are stored little-endian.
std::string StandardSha1Hex(const uint8_t digest[CRYPT_SHA1_DIGEST_BYTES]) {
    uint8_t standard[CRYPT_SHA1_DIGEST_BYTES];
    // n & ~3 is the start of the word and 3 - (n & 3) counts backwards within it: n = 5 reads
    // digest[4 + 3 - 1], byte 6.
    for (uint32_t n = 0; n < CRYPT_SHA1_DIGEST_BYTES; ++n)
        standard[n] = digest[(n & ~3u) + 3 - (n & 3)];
    return TestHex(standard, sizeof(standard));
}

std::string Sha1Hex(const std::string& message) {
    uint8_t digest[CRYPT_SHA1_DIGEST_BYTES];
    CryptHashData(CRYPT_ALGORITHM_SHA1, digest, uint32_t(message.size()), message.data());
    return StandardSha1Hex(digest);
}

// A SHA-256 digest is already the standard byte string and needs no reordering.
std::string Sha256Hex(const std::string& message) {
    uint8_t digest[CRYPT_SHA256_DIGEST_BYTES];
    CryptHashData(CRYPT_ALGORITHM_SHA256, digest, uint32_t(message.size()), message.data());
    return TestHex(digest, sizeof(digest));
}

// One draw for each byte, so the data depends only on the generator's seed and on the draws made
// before.
std::string RandomBytes(std::mt19937* random, size_t bytes) {
    std::string data(bytes, '\0');
    for (char& c : data)
        c = char((*random)() & 0xFF);
    return data;
}

}  // namespace

// FIPS 180's examples (one block, two blocks, a million bytes) and the empty message, on the
// processor's SHA instructions and on the portable code.
TEST(CryptHashTest, MatchesTheStandardExamples) {
    struct Case {
        std::string message;
        const char* sha1;
        const char* sha256;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // `scoped` has to live for the whole pass, as the hashing in the inner loop must run on the
    // chosen path.
    for (const CpuTestPath& path : CPU_TEST_PATHS) {
        CpuTestScopedPath scoped(path);
        for (const Case& c : cases) {
            EXPECT_EQ(Sha1Hex(c.message), c.sha1) << path.name << ", " << c.message.size();
            EXPECT_EQ(Sha256Hex(c.message), c.sha256) << path.name << ", " << c.message.size();
        }
    }
}

// Fixes the stored form itself, without the helper that reorders it: the standard digest begins
// a9993e36, ours 363e99a9.
TEST(CryptHashTest, Sha1DigestHoldsTheStateWordsLittleEndian) {
    uint8_t digest[CRYPT_SHA1_DIGEST_BYTES];
    CryptHashData(CRYPT_ALGORITHM_SHA1, digest, 3, "abc");
    EXPECT_EQ(TestHex(digest, sizeof(digest)), "363e99a96a81064771253eba6cc250789dd8d09c");
}

// Random messages of every length around the block and padding boundaries, hashed whole and in
// three uneven pieces on both paths, against sha1sum and sha256sum.
TEST(CryptHashTest, RandomMessagesMatchCoreutils) {
    // Padding adds one byte and an eight-byte length, so 55 bytes are the most that fit one
    // 64-byte block (55 + 9 = 64) and 56 need a second. 119 and 120 are the same step from two
    // blocks to three.
    const size_t lengths[] = {1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4103, 100003};
    std::mt19937 random(1801);
    std::string input;
    std::string command;
    std::vector<std::string> messages;
    for (size_t length : lengths) {
        messages.push_back(RandomBytes(&random, length));
        input += messages.back();
        // The messages lie end to end in one input, and each head takes its own length off the
        // front. The commands must therefore run in the order the messages were added.
        command += "head -c " + std::to_string(length) + " >m && sha1sum <m && sha256sum <m || exit 1\n";
    }
    LinuxResult reference = LinuxRun({"coreutils"}, command, input);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;

    std::vector<std::string> sha1s, sha256s;
    std::istringstream lines(reference.out);
    // Each tool prints the digest and then a name for its input; `rest` swallows the name. The
    // loop ends when a full pair can no longer be read.
    for (std::string sha1, sha256, rest; lines >> sha1 >> rest >> sha256 >> rest;) {
        sha1s.push_back(sha1);
        sha256s.push_back(sha256);
    }
    // Must stop the test when it fails, as the loop below indexes both lists by message.
    ASSERT_EQ(sha1s.size(), messages.size());
    for (const CpuTestPath& path : CPU_TEST_PATHS) {
        CpuTestScopedPath scoped(path);
        for (size_t n = 0; n < messages.size(); ++n) {
            const std::string& message = messages[n];
            EXPECT_EQ(Sha1Hex(message), sha1s[n]) << path.name << ", " << message.size();
            EXPECT_EQ(Sha256Hex(message), sha256s[n]) << path.name << ", " << message.size();

            // The first cut lies in 0 .. size and the second between the first and the end, so
            // pieces may be empty but always add up to the message. For 3 bytes and a first cut at
            // 1, the second is 1, 2 or 3. The generator runs on, so each path gets cuts of its
            // own.
            uint32_t cut1 = uint32_t(random() % (message.size() + 1));
            uint32_t cut2 = cut1 + uint32_t(random() % (message.size() - cut1 + 1));
            const uint32_t sizes[3] = {cut1, cut2 - cut1, uint32_t(message.size()) - cut2};
            const void* buffers[3] = {message.data(), message.data() + cut1, message.data() + cut2};
            // Large enough for either digest; SHA-1 fills the first 20 bytes.
            uint8_t digest[CRYPT_SHA256_DIGEST_BYTES];
            CryptHashBuffers(CRYPT_ALGORITHM_SHA1, digest, 3, sizes, buffers);
            EXPECT_EQ(StandardSha1Hex(digest), sha1s[n])
                << path.name << ", " << message.size() << " cut at " << cut1 << ", " << cut2;
            CryptHashBuffers(CRYPT_ALGORITHM_SHA256, digest, 3, sizes, buffers);
            EXPECT_EQ(TestHex(digest, sizeof(digest)), sha256s[n])
                << path.name << ", " << message.size() << " cut at " << cut1 << ", " << cut2;
        }
    }
}

TEST(CryptHashTest, ShaStepsTakeTheMessageByteByByte) {
    std::mt19937 random(7);
    std::string message = RandomBytes(&random, 300);
    ShsInfo info;
    uint32_t state[5];
    ShaInit(&info, state);
    // A null buffer is accepted with a length of zero and must not disturb the digest.
    ShaUpdate(&info, state, nullptr, 0);
    for (char c : message)
        ShaUpdate(&info, state, &c, 1);
    ShaFinal(&info, state);

    uint8_t whole[CRYPT_SHA1_DIGEST_BYTES];
    CryptHashData(CRYPT_ALGORITHM_SHA1, whole, uint32_t(message.size()), message.data());
    // Comparing the words' memory with the stored digest works because the processor is
    // little-endian, the order in which CryptHashBuffers stores them.
    EXPECT_EQ(std::memcmp(state, whole, sizeof(whole)), 0);
}

TEST(CryptHashDeathTest, RejectsMisuse) {
    uint8_t digest[CRYPT_SHA256_DIGEST_BYTES];
    // RC4 has a number in the same enumeration but no digest, so it must end in the default case
    // like the unknown number 7 below.
    EXPECT_ASSERTION(CryptHashData(CRYPT_ALGORITHM_RC4, digest, 3, "abc"),
                     "No valid case for switch variable 'algorithm'");
    EXPECT_ASSERTION(CryptHashData(CryptAlgorithm(7), digest, 3, "abc"),
                     "No valid case for switch variable 'algorithm'");
    // Null is refused once there are bytes to read; the condition comes from the update step of
    // each hash, not from CryptHashData.
    EXPECT_ASSERTION(CryptHashData(CRYPT_ALGORITHM_SHA1, digest, 3, nullptr), "buffer || !bytes");
    EXPECT_ASSERTION(CryptHashData(CRYPT_ALGORITHM_SHA256, digest, 3, nullptr), "buffer || !bytes");
    uint32_t state[5];
    EXPECT_ASSERTION(ShaInit(nullptr, state), "shsInfo");
    ShsInfo info;
    EXPECT_ASSERTION(ShaFinal(&info, nullptr), "digest");
}

// The fold against a transcription of its steps into Python: the key repeated or XORed down to 20
// bytes, read as five little-endian words, mixed by five SHA-1 rounds and added back.
TEST(CryptFoldKeyTest, MatchesItsStepsComputedByPython) {
    // 1, 8 and 19 bytes repeat, 20 are taken as they are, and 21, 40 and 45 fold back. With 45,
    // bytes 40 to 44 land on the first five positions for the second time.
    const size_t lengths[] = {1, 8, 19, 20, 21, 40, 45};
    std::mt19937 random(20);
    std::vector<std::string> keys;
    // Python's integers have no width, so sums and rotations are masked to 32 bits. ~b is negative
    // there, but the & with d brings it back into range.
    std::string script =
        "import struct, sys\n"
        "M = 0xFFFFFFFF\n"
        "rotl = lambda x, n: ((x << n) | (x >> (32 - n))) & M\n"
        "for line in sys.stdin:\n"
        "    key = bytes.fromhex(line.strip())\n"
        "    f = bytearray(key[k % len(key)] for k in range(20))\n"
        "    for k in range(20, len(key)):\n"
        "        f[k % 20] ^= key[k]\n"
        "    w = struct.unpack('<5I', f)\n"
        "    a, b, c, d, e = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0\n"
        "    for t in range(5):\n"
        "        ch = (b & c) | (~b & d)\n"
        "        a, b, c, d, e = (rotl(a, 5) + ch + e + 0x5A827999 + w[t]) & M, a, rotl(b, 30), c, d\n"
        "    print(struct.pack('<5I', *[(x + y) & M for x, y in zip(w, (a, b, c, d, e))]).hex())\n";
    std::string input;
    for (size_t length : lengths) {
        keys.push_back(RandomBytes(&random, length));
        // Sent as hexadecimal, one key to a line, since random bytes may include a line end.
        input += TestHex(keys.back()) + "\n";
    }
    LinuxResult python = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script), input);
    ASSERT_EQ(python.exitCode, 0) << python.err;

    std::istringstream lines(python.out);
    for (const std::string& key : keys) {
        std::string expected;
        lines >> expected;
        TArray<uint8_t> folded;
        CryptFoldKey(CRYPT_ALGORITHM_RC4, uint32_t(key.size()), key.data(), &folded);
        // Stops here on a wrong count, before the bytes are compared.
        ASSERT_EQ(folded.Count(), CRYPT_FOLDED_KEY_BYTES);
        EXPECT_EQ(TestHex(folded.Ptr(), folded.Count()), expected) << key.size();
    }
}

TEST(CryptFoldKeyTest, ShortKeysRepeatAndLongKeysFoldBack) {
    const std::string eight = "\x01\x02\x03\x04\x05\x06\x07\x08";
    TArray<uint8_t> fromEight, fromRepeated;
    CryptFoldKey(CRYPT_ALGORITHM_RC4, 8, eight.data(), &fromEight);
    // 8 + 8 + 4 bytes: exactly what the fold should make of the short key before it is mixed.
    std::string repeated = eight + eight + eight.substr(0, 4);
    CryptFoldKey(CRYPT_ALGORITHM_RC4, 20, repeated.data(), &fromRepeated);
    EXPECT_EQ(TestHex(fromEight.Ptr(), 20), TestHex(fromRepeated.Ptr(), 20));

    std::string longKey = repeated + "\xF0\x0F\xAA";
    std::string xored = repeated;
    // The three extra bytes go onto the first three: 01 ^ F0 = F1, 02 ^ 0F = 0D and 03 ^ AA = A9.
    for (int n = 0; n < 3; ++n)
        xored[n] = char(xored[n] ^ longKey[20 + n]);
    TArray<uint8_t> fromLong, fromXored;
    CryptFoldKey(CRYPT_ALGORITHM_RC4, 23, longKey.data(), &fromLong);
    CryptFoldKey(CRYPT_ALGORITHM_RC4, 20, xored.data(), &fromXored);
    EXPECT_EQ(TestHex(fromLong.Ptr(), 20), TestHex(fromXored.Ptr(), 20));
    // Shows that the extra bytes count at all: a fold that dropped them would give the digest of
    // the first 20 bytes.
    EXPECT_NE(TestHex(fromLong.Ptr(), 20), TestHex(fromRepeated.Ptr(), 20));
}

TEST(CryptFoldKeyDeathTest, TakesOnlyRc4AndAKey) {
    TArray<uint8_t> out;
    EXPECT_ASSERTION(CryptFoldKey(CRYPT_ALGORITHM_SHA1, 8, "12345678", &out),
                     "No valid case for switch variable 'algorithm'");
    // The pointer is valid here, so the refusal comes from the length alone.
    EXPECT_ASSERTION(CryptFoldKey(CRYPT_ALGORITHM_RC4, 0, "", &out), "bytes");
    EXPECT_ASSERTION(CryptFoldKey(CRYPT_ALGORITHM_RC4, 8, nullptr, &out), "data");
}

namespace {

// Sends `data` through the key and returns the result. The key's stream moves on by data.size()
// bytes, so the order of calls on one handle matters.
std::string Apply(HCryptKey key, const std::string& data) {
    TArray<uint8_t> out;
    CryptKeyApply(key, &out, uint32_t(data.size()), data.data());
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

// A handle object without a cipher, to show that a foreign handle is turned away before its object
// is used as a key.
class CNotAKey : public CHandleObject {};

}  // namespace

TEST(CryptKeyTest, HandlesEncryptAndDecryptAsRfc6229) {
    // A plain text of RFC 6229's length, encrypted in pieces of 0, 1, 2 ... bytes: the key's
    // stream goes on across calls, so text XOR cipher text is the keystream of the vectors.
    std::string plain(RFC6229_OFFSETS[17] + 16, '\0');
    // A plain text that is not all zeros, so the cipher text differs from the bare key stream and
    // the XOR below has something to undo.
    for (size_t n = 0; n < plain.size(); ++n)
        plain[n] = char(n * 13 + 5);
    for (const Rfc6229Key& vector : RFC6229_KEYS) {
        std::string key = TestUnhex(vector.key);
        HCryptKey encrypt = CryptKeyCreate(CRYPT_ALGORITHM_RC4, uint32_t(key.size()), key.data());
        std::string cipher;
        // `at` moves by the piece just done and then `size` grows by one, so the pieces start at
        // 0, 0, 1, 3, 6 and so on. substr shortens the last piece to what is left.
        for (size_t at = 0, size = 0; at < plain.size(); at += size++)
            cipher += Apply(encrypt, plain.substr(at, size));
        HandleClose(encrypt);
        // The blocks below index the cipher text up to its end, so a wrong length stops the test.
        ASSERT_EQ(cipher.size(), plain.size());
        for (int n = 0; n < 18; ++n) {
            std::string keystream(16, '\0');
            for (uint32_t b = 0; b < 16; ++b)
                keystream[b] = char(cipher[RFC6229_OFFSETS[n] + b] ^ plain[RFC6229_OFFSETS[n] + b]);
            EXPECT_EQ(TestHex(keystream), vector.blocks[n]) << vector.key << " at " << RFC6229_OFFSETS[n];
        }

        // A new key from the same bytes, as the first one has moved on to the end of the text. One
        // call over everything must undo what many small calls made.
        HCryptKey decrypt = CryptKeyCreate(CRYPT_ALGORITHM_RC4, uint32_t(key.size()), key.data());
        EXPECT_EQ(Apply(decrypt, cipher), plain) << vector.key;
        HandleClose(decrypt);
    }
}

TEST(CryptKeyTest, EmptyApplyLeavesTheStreamWhereItWas) {
    const std::string key = TestUnhex("0102030405");
    HCryptKey handle = CryptKeyCreate(CRYPT_ALGORITHM_RC4, uint32_t(key.size()), key.data());
    TArray<uint8_t> out;
    // A count left from before shows that an empty apply still sets the array to zero bytes.
    out.SetCount(3);
    CryptKeyApply(handle, &out, 0, nullptr);
    EXPECT_EQ(out.Count(), 0u);
    // Zero bytes XORed with the stream give the stream itself, which must still be at its first
    // block.
    EXPECT_EQ(TestHex(Apply(handle, std::string(16, '\0'))), RFC6229_KEYS[0].blocks[0]);
    HandleClose(handle);
}

// A released key leaves no trace of its cipher state in the memory it gives back. The block is
// read through the system after its release, so that a page already gone reads as nothing, into a
// buffer made before, so that the read cannot land in the very block it reads.
TEST(CryptKeyTest, ReleasingAKeyWipesItsState) {
    const std::string key = "a secret key";
    // A second state made from the same key, used as the pattern to look for in the key object's
    // memory.
    ICryptRc4 expected;
    ICryptRc4Init(&expected, uint32_t(key.size()), key.data());
    const std::string state(reinterpret_cast<const char*>(expected.s), sizeof(expected.s));

    HCryptKey handle = CryptKeyCreate(CRYPT_ALGORITHM_RC4, uint32_t(key.size()), key.data());
    // Has to be fetched while the handle is open. MemSize then gives the size of the whole block,
    // so the search covers all of the object.
    const void* block = HandleGet(handle, CRYPT_KEY_ACCESS);
    std::string before(MemSize(block), '\0');
    std::string after(before.size(), '\0');
    ASSERT_TRUE(TestReadMemory(block, before.data(), before.size()));
    size_t at = before.find(state);
    // Without this a state that was never found would make the check after the release
    // meaningless.
    ASSERT_NE(at, std::string::npos);
    HandleClose(handle);
    // The result is not looked at: when the memory cannot be read, `after` keeps its zeros, and
    // those do not count as state.
    TestReadMemory(block, after.data(), after.size());
    // Only the state's non-zero bytes tell, whatever width its entries have. The heap may reuse a
    // few bytes of a freed block for its own records; the state must not stay.
    size_t kept = 0;
    // Zero bytes of the state are skipped because they would match wiped memory.
    for (size_t n = 0; n < state.size(); ++n)
        kept += state[n] && after[at + n] == state[n];
    // Allows a few equal bytes left by the heap or by chance, but far fewer than a state that
    // stayed would show.
    EXPECT_LT(kept, 16u);
}

TEST(CryptKeyDeathTest, RejectsMisuse) {
    const std::string key = "k";
    EXPECT_ASSERTION(CryptKeyCreate(CRYPT_ALGORITHM_SHA256, 1, key.data()),
                     "No valid case for switch variable 'algorithm'");
    EXPECT_ASSERTION(CryptKeyCreate(CRYPT_ALGORITHM_RC4, 0, key.data()), "bytes");
    EXPECT_ASSERTION(CryptKeyCreate(CRYPT_ALGORITHM_RC4, 1, nullptr), "data");
    // A handle of another kind is not a key.
    HHandle file = HandleCreate(new CNotAKey, "HFile", HandleKey("file"), nullptr, nullptr);
    TArray<uint8_t> out;
    // The two numbers are the characters of "cryp" and "file", the first one in the highest byte.
    EXPECT_ASSERTION(CryptKeyApply(file, &out, 1, "x"), "accessKey (0x63727970) != rec->accessKey (0x66696c65)");
    HandleClose(file);
    // A null handle is caught by CryptKeyApply's own check, before the handle is looked up.
    EXPECT_ASSERTION(CryptKeyApply(nullptr, &out, 1, "x"), "key");
}
