// The input-method payloads of osimerecord.h.
#include "base/os/win32/osimerecord.h"

#include <windows.h>

#include <cstring>

#include "base/rtl/mem.h"

static_assert(sizeof(wchar_t) == 2, "payload text is UTF-16");

// The low ten bits of the identifier are the primary language and the upper six the sublanguage:
// 0x0404 and 0x0804 are both Chinese, with sublanguages 1 and 2.
ImeLanguage ImeLanguageOf(uint16_t languageId) {
    switch (PRIMARYLANGID(languageId)) {
    case LANG_KOREAN: return IME_LANG_KOR;
    case LANG_JAPANESE: return IME_LANG_JPN;
    case LANG_CHINESE:
        // Only these two sublanguages have input methods of their own; the others of Chinese
        // borrow them and are treated as having none.
        if (SUBLANGID(languageId) == SUBLANG_CHINESE_TRADITIONAL)
            return IME_LANG_CHT;
        if (SUBLANGID(languageId) == SUBLANG_CHINESE_SIMPLIFIED)
            return IME_LANG_CHS;
        return IME_LANG_NONE;
    default: return IME_LANG_NONE;
    }
}

void* ImeMakeCompositionPayload(const ImeCompositionHead& head, const wchar_t* text, uint32_t chars,
                                const ImeClauseRun* runs, uint32_t runCount) {
    if (runCount > IME_MAX_CLAUSE_RUNS)
        runCount = IME_MAX_CLAUSE_RUNS;
    ImeCompositionHead out = head;
    // The three counts in the caller's head are ignored and replaced, so they always agree with
    // what follows the head.
    out.runCount = runCount;
    out.textBytes = (chars + 1) * sizeof(wchar_t);
    out.runBytes = runCount * sizeof(ImeClauseRun);
    auto* block = static_cast<uint8_t*>(
        MemAlloc(sizeof(out) + out.textBytes + out.runBytes, 0, __FILE__, __LINE__));
    memcpy(block, &out, sizeof(out));
    uint8_t* textAt = block + sizeof(out);
    if (chars)
        memcpy(textAt, text, chars * sizeof(wchar_t));
    // The block is not requested zero-filled, so the terminator is written by hand, also for an
    // empty text.
    memset(textAt + chars * sizeof(wchar_t), 0, sizeof(wchar_t));
    // No padding separates text and runs: two characters make textBytes 6 and put the runs at
    // offset 38, which is not a multiple of four. Readers should copy them out.
    if (runCount)
        memcpy(textAt + out.textBytes, runs, out.runBytes);
    return block;
}

void* ImeMakeCandidatePayload(const ImeCandidateHead& head, const wchar_t* const* strings, uint32_t count) {
    // The size is fixed whatever the strings hold: 32 bytes of head and ten strings of at most 256
    // units make 5152.
    auto* block = static_cast<uint8_t*>(MemAlloc(IME_CANDIDATE_PAYLOAD_BYTES, MEM_ZERO, __FILE__, __LINE__));
    ImeCandidateHead out = head;
    out.stringCount = count < IME_CANDIDATE_PAGE_MAX ? count : IME_CANDIDATE_PAGE_MAX;
    auto* write = reinterpret_cast<wchar_t*>(block + sizeof(out));
    for (uint32_t i = 0; i < out.stringCount; ++i) {
        const wchar_t* string = strings[i];
        // A null entry stays at 0 characters and becomes an empty string, so later strings keep
        // their index.
        uint32_t chars = 0;
        // A blank or control character ends what the control can show of a candidate.
        while (string && chars < IME_CANDIDATE_CHARS_MAX && string[chars] > 32)
            ++chars;
        memcpy(write, string, chars * sizeof(wchar_t));
        write += chars + 1;  // the block is zero-filled, so the terminator is already there
    }
    // Terminators are counted: "ab" and "w" take 3 + 2 units, which is 10 bytes.
    out.stringBytes = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(write) - (block + sizeof(out)));
    memcpy(block, &out, sizeof(out));
    return block;
}

void* ImeMakeReadingPayload(bool horizontal, const wchar_t* text, uint32_t chars, int32_t errorPos) {
    ImeReadingHead head = {horizontal ? 1u : 0u, chars, errorPos, chars * 4};
    auto* block = static_cast<uint8_t*>(MemAlloc(sizeof(head) + head.charBytes, 0, __FILE__, __LINE__));
    memcpy(block, &head, sizeof(head));
    uint8_t* write = block + sizeof(head);
    for (uint32_t i = 0; i < chars; ++i) {
        // Copied as a pair, so a reader taking 32 bits at a time gets the character's value
        // directly.
        uint16_t unit[2] = {static_cast<uint16_t>(text[i]), 0};
        memcpy(write + i * 4, unit, sizeof(unit));
    }
    return block;
}
