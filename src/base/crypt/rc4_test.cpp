/*
 * Checks the cipher against the RFC 6229 stream blocks, then against itself: one call over a text,
 * a run of growing pieces and a second pass that decrypts must agree. ICryptRc4Apply moves the
 * state on, so the key schedule runs afresh before each pass that has to start at the first stream
 * byte.
 */
#include "base/crypt/rc4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/crypt/rc4_test.h"
#include "testkit/death.h"
#include "testkit/hex.h"

namespace {

// XORing the stream into zero bytes leaves the stream itself, here in place.
std::string Keystream(const std::string& key, uint32_t bytes) {
    ICryptRc4 rc4;
    ICryptRc4Init(&rc4, uint32_t(key.size()), key.data());
    std::string stream(bytes, '\0');
    ICryptRc4Apply(&rc4, stream.data(), stream.data(), bytes);
    return stream;
}

}  // namespace

TEST(CryptRc4Test, MatchesRfc6229) {
    for (const Rfc6229Key& vector : RFC6229_KEYS) {
        // One run reaches the end of the block at the last offset, so no earlier offset may be
        // larger than that one.
        std::string stream = Keystream(TestUnhex(vector.key), RFC6229_OFFSETS[17] + 16);
        for (int n = 0; n < 18; ++n)
            EXPECT_EQ(TestHex(stream.substr(RFC6229_OFFSETS[n], 16)), vector.blocks[n])
                << vector.key << " at " << RFC6229_OFFSETS[n];
    }
}

TEST(CryptRc4Test, StateAdvancesAcrossCallsAndTheSameKeyDecrypts) {
    const std::string key = TestUnhex("833222772a");
    const std::string plain = "The state goes on where the last call left it, whatever the split.";
    std::string whole(plain.size(), '\0');
    ICryptRc4 rc4;
    ICryptRc4Init(&rc4, uint32_t(key.size()), key.data());
    ICryptRc4Apply(&rc4, whole.data(), plain.data(), uint32_t(plain.size()));
    std::string expected = Keystream(key, uint32_t(plain.size()));
    for (size_t n = 0; n < plain.size(); ++n)
        expected[n] = char(expected[n] ^ plain[n]);
    EXPECT_EQ(whole, expected);

    // Pieces of 0, 1, 2 ... bytes, applied in place.
    std::string pieces = plain;
    ICryptRc4Init(&rc4, uint32_t(key.size()), key.data());
    // The 66 bytes split exactly into pieces of 0 to 11 bytes; those of 8 and more enter the
    // eight-byte loop of ICryptRc4Apply, the shorter ones only its byte loop.
    for (uint32_t at = 0, size = 0; at < pieces.size(); at += size++) {
        uint32_t take = std::min<uint32_t>(size, uint32_t(pieces.size()) - at);
        ICryptRc4Apply(&rc4, pieces.data() + at, pieces.data() + at, take);
    }
    EXPECT_EQ(pieces, whole);

    std::string restored(plain.size(), '\0');
    ICryptRc4Init(&rc4, uint32_t(key.size()), key.data());
    ICryptRc4Apply(&rc4, restored.data(), whole.data(), uint32_t(whole.size()));
    EXPECT_EQ(restored, plain);
}

TEST(CryptRc4DeathTest, NeedsAKey) {
    ICryptRc4 rc4;
    EXPECT_ASSERTION(ICryptRc4Init(&rc4, 0, "k"), "bytes");
    EXPECT_ASSERTION(ICryptRc4Init(&rc4, 1, nullptr), "data");
}
