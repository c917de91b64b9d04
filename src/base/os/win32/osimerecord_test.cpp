// Tests of the input-method payloads: the controls read them by byte offsets, so the layout is
// checked against offsets written out by hand.
#include "base/os/win32/osimerecord.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/mem.h"

namespace {

// Copies instead of casting, so any offset can be read whatever its alignment.
uint32_t WordAt(const void* block, size_t offset) {
    uint32_t word;
    memcpy(&word, static_cast<const uint8_t*>(block) + offset, sizeof(word));
    return word;
}

// The Hong Kong row shows that Chinese as primary language is not enough, and the Japanese row
// that the sublanguage does not matter there.
TEST(ImeRecordTest, LanguagesFollowTheLayoutsPrimaryAndSublanguage) {
    struct {
        uint16_t languageId;
        ImeLanguage expected;
    } cases[] = {
        {MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), IME_LANG_KOR},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), IME_LANG_CHT},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), IME_LANG_CHS},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG), IME_LANG_NONE},
        {MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), IME_LANG_JPN},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), IME_LANG_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImeLanguageOf(c.languageId), c.expected) << std::hex << c.languageId;
}

TEST(ImeRecordTest, CompositionPayloadHoldsHeadTerminatedTextThenRuns) {
    // The three 99s stand where the builder must put its own counts; one that survives fails the
    // comparison below.
    ImeCompositionHead head = {1, 3, 2, 1, 0, 99, 99, 99};
    ImeClauseRun runs[2] = {{1, 2, 1}, {2, 3, IME_ATTR_OTHER}};
    void* block = ImeMakeCompositionPayload(head, L"abc", 3, runs, 2);
    uint32_t expectedHead[8] = {1, 3, 2, 1, 0, 2, 8, 24};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(WordAt(block, i * 4), expectedHead[i]) << "word " << i;
    // Eight bytes cover the three characters and the terminator, so the runs begin at 32 + 8 = 40.
    EXPECT_EQ(0, memcmp(static_cast<uint8_t*>(block) + 32, L"abc", 8));
    EXPECT_EQ(0, memcmp(static_cast<uint8_t*>(block) + 40, runs, sizeof(runs)));
    // 32 bytes of head, 8 of text and 24 of runs.
    EXPECT_GE(MemSize(block), 64u);
    MemFree(block);
}

TEST(ImeRecordTest, CandidateStringsAreCutAtABlankAndAfterTheirLimit) {
    std::wstring longOne(300, L'x');
    // One string per rule: cut at a blank, kept whole, cut at the length limit, and empty because
    // its first character is a control character.
    const wchar_t* strings[] = {L"ab cd", L"\x4E00\x4E8C", longOne.c_str(), L"\tz"};
    ImeCandidateHead head = {1, 15, 1, 13, 9, 9, 0, 0};
    void* block = ImeMakeCandidatePayload(head, strings, 4);
    EXPECT_EQ(WordAt(block, 16), 9u);
    EXPECT_EQ(WordAt(block, 24), 4u);
    auto* text = reinterpret_cast<const wchar_t*>(static_cast<uint8_t*>(block) + 32);
    EXPECT_EQ(std::wstring(text), L"ab");
    // Strings are packed, not in fixed slots: "ab" and its terminator take three units, so the
    // next one starts there.
    text += 3;
    EXPECT_EQ(std::wstring(text), L"\x4E00\x4E8C");
    text += 3;
    EXPECT_EQ(std::wstring(text), std::wstring(255, L'x'));
    text += 256;
    EXPECT_EQ(std::wstring(text), L"");
    // The last 1 is the empty string's terminator: 263 units, 526 bytes.
    EXPECT_EQ(WordAt(block, 28), (3u + 3u + 256u + 1u) * 2u);
    MemFree(block);
}

TEST(ImeRecordTest, CandidatePayloadTakesAtMostAPageAndStaysZeroFilled) {
    const wchar_t* strings[12];
    for (auto& s : strings)
        s = L"w";
    ImeCandidateHead head = {};
    void* block = ImeMakeCandidatePayload(head, strings, 12);
    EXPECT_EQ(WordAt(block, 24), IME_CANDIDATE_PAGE_MAX);
    // Each "w" takes a character and a terminator, 4 bytes.
    EXPECT_EQ(WordAt(block, 28), IME_CANDIDATE_PAGE_MAX * 4);
    auto* bytes = static_cast<const uint8_t*>(block);
    // The strings end at byte 72; everything from there to the fixed size must be zero.
    for (uint32_t i = 32 + IME_CANDIDATE_PAGE_MAX * 4; i < IME_CANDIDATE_PAYLOAD_BYTES; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    MemFree(block);
}

TEST(ImeRecordTest, ReadingPayloadPairsEachUnitWithAZeroUnit) {
    void* block = ImeMakeReadingPayload(true, L"\x3105\x3106", 2, 1);
    uint32_t expectedHead[4] = {1, 2, 1, 8};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(WordAt(block, i * 4), expectedHead[i]) << "word " << i;
    // On little-endian Windows a unit followed by a zero unit reads as one 32-bit number equal to
    // the character.
    EXPECT_EQ(WordAt(block, 16), 0x3105u);
    EXPECT_EQ(WordAt(block, 20), 0x3106u);
    MemFree(block);
}

}  // namespace
