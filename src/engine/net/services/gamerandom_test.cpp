#include "engine/net/services/gamerandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "testkit/hex.h"
#include "testkit/linux.h"

namespace {

// Python's hashlib SHA-1 of the bytes `pythonBytes` (a Python expression), in this program's
// byte order: the five state words little-endian, so each group of four bytes reversed.
std::string HashlibSha1(const std::string& pythonBytes) {
    LinuxResult result =
        LinuxRun({"python3"},
                 "/usr/bin/python3 -c " + LinuxQuote("import hashlib\n"
                                                     "d = hashlib.sha1(" +
                                                     pythonBytes +
                                                     ").digest()\n"
                                                     "print(b''.join(d[i:i+4][::-1] for i in range(0, 20, 4)).hex())"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out.substr(0, 40);
}

std::string Hex(const uint8_t* bytes, size_t count) {
    return TestHex(bytes, count);
}

// The proof's input as GameProofDigest lays it out: both words little-endian, then the digest.
const uint32_t PROOF_A = 0x5EC2E7A1;
const uint32_t PROOF_B = 0x0DDBA115;

std::string ProofInput(const uint8_t* password) {
    std::string input;
    for (uint32_t word : {PROOF_A, PROOF_B}) {
        for (int i = 0; i < 4; ++i)
            input += char(word >> (8 * i));
    }
    return input + std::string(reinterpret_cast<const char*>(password), GAME_DIGEST_BYTES);
}

// Runs `call` below a kilobyte of stack of its own, so that the frames it leaves lie where the
// scan below can see them and not where the scan's own frame begins.
template <class Call>
__attribute__((noinline)) void CallDeeper(Call call) {
    uint8_t padding[1024];
    __asm__ __volatile__("" : : "r"(padding) : "memory");
    call();
}

// What a call that wipes nothing leaves behind, for the scan to show it finds such leftovers.
__attribute__((noinline)) void LeaveOnStack(const std::string& pattern) {
    uint8_t copy[64];
    std::memcpy(copy, pattern.data(), std::min(pattern.size(), sizeof(copy)));
    __asm__ __volatile__("" : : "r"(copy) : "memory");
}

// Whether the stack below the caller's frame, where the frames of a call made just before lay,
// still holds `pattern`.
__attribute__((noinline)) bool StackBelowHolds(const std::string& pattern) {
    uint8_t area[16384];
    // The bytes are whatever earlier calls left there; the compiler must take them as they are.
    __asm__ __volatile__("" : : "r"(area) : "memory");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pattern.data());
    return std::search(area, area + sizeof(area), bytes, bytes + pattern.size()) != area + sizeof(area);
}

}  // namespace

TEST(GameDigestTest, PasswordDigestsEqualHashlibOverPasswordThenLoweredAccount) {
    const struct {
        const wchar_t* account;
        const wchar_t* password;
        const char* python;  // the digested bytes as Python builds them
    } cases[] = {
        {L"Player@Example.COM", L"secret", "'secret'.encode('utf-16-le') + 'player@example.com'.encode('utf-16-le')"},
        {L"\u00C9L\u00C9ONORE", L"p\u00E4ss", "'p\\u00e4ss'.encode('utf-16-le') + '\\u00c9l\\u00c9onore'.encode('utf-16-le')"},
        {L"a", L"", "'a'.encode('utf-16-le')"},
    };
    for (const auto& c : cases) {
        uint8_t digest[GAME_DIGEST_BYTES];
        GamePasswordDigest(c.account, c.password, digest);
        EXPECT_EQ(Hex(digest, sizeof(digest)), HashlibSha1(c.python)) << c.python;
    }
}

TEST(GameDigestTest, PasswordDigestCutsPasswordAndAccountAndIgnoresTheAccountsCase) {
    std::wstring longPassword(150, L'p');
    std::wstring longAccount(80, L'A');
    uint8_t digest[GAME_DIGEST_BYTES];
    GamePasswordDigest(longAccount.c_str(), longPassword.c_str(), digest);
    EXPECT_EQ(Hex(digest, sizeof(digest)), HashlibSha1("('p' * 100 + 'a' * 63).encode('utf-16-le')"));

    uint8_t upper[GAME_DIGEST_BYTES];
    uint8_t lower[GAME_DIGEST_BYTES];
    GamePasswordDigest(L"MIXED.Case", L"pw", upper);
    GamePasswordDigest(L"mixed.case", L"pw", lower);
    EXPECT_EQ(0, std::memcmp(upper, lower, sizeof(upper)));
}

TEST(GameDigestTest, ProofDigestEqualsHashlibOverBothWordsAndTheDigest) {
    uint8_t password[GAME_DIGEST_BYTES];
    for (uint32_t i = 0; i < GAME_DIGEST_BYTES; ++i)
        password[i] = uint8_t(0xA0 + i);
    uint8_t proof[GAME_DIGEST_BYTES];
    GameProofDigest(0x12345678, 0xCAFEF00D, password, proof);
    EXPECT_EQ(Hex(proof, sizeof(proof)),
              HashlibSha1("(0x12345678).to_bytes(4, 'little') + (0xCAFEF00D).to_bytes(4, 'little') + "
                          "bytes(range(0xA0, 0xA0 + 20))"));
}

TEST(GameDigestTest, ProofDigestLeavesNothingOfItsInputOnTheStack) {
    uint8_t password[GAME_DIGEST_BYTES];
    uint8_t other[GAME_DIGEST_BYTES];
    for (uint32_t i = 0; i < GAME_DIGEST_BYTES; ++i) {
        password[i] = uint8_t(0x3C + 7 * i);
        other[i] = uint8_t(0x95 + 3 * i);
    }
    std::string leftover = ProofInput(other);
    CallDeeper([&] { LeaveOnStack(leftover); });
    ASSERT_TRUE(StackBelowHolds(leftover));
    uint8_t proof[GAME_DIGEST_BYTES];
    CallDeeper([&] { GameProofDigest(PROOF_A, PROOF_B, password, proof); });
    EXPECT_FALSE(StackBelowHolds(ProofInput(password)));
}

TEST(GameRandomTest, DrawsAreFreshWhateverTheBufferHeldAndOfAnyLength) {
    std::set<std::string> seen;
    for (uint32_t bytes : {1u, 4u, 20u, 21u, 64u}) {
        for (int i = 0; i < 20; ++i) {
            std::string buffer(bytes, '\x5A');
            GameRandomBytes(bytes, &buffer[0]);
            seen.insert(buffer);
        }
    }
    // Single bytes may repeat by chance; longer draws must not.
    EXPECT_GE(seen.size(), 4u * 20u + 1u);

    uint32_t a = 0;
    uint32_t b = 0;
    GameRandomU32(&a);
    GameRandomU32(&b);
    EXPECT_NE(a, b);
}

TEST(GameRandomTest, TwoThreadsMayStirThePoolAtOnce) {
    auto draw = [] {
        for (int i = 0; i < 2000; ++i) {
            uint8_t seed[20] = {};
            GameRandomBytes(sizeof(seed), seed);
        }
    };
    std::thread other(draw);
    draw();
    other.join();
    uint8_t after[20] = {};
    GameRandomBytes(sizeof(after), after);
    EXPECT_NE(Hex(after, sizeof(after)), std::string(40, '0'));
}
