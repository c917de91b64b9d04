// The input records of the input method, laid out once for both roads that make them: the imm32
// road of the input-method layer and the text-services client. The frame toolkit's edit controls
// read these payloads through the event layer, which copies them as they are, so their layout is
// fixed to the byte. Every payload is one block of the client heap owned by whoever receives it.
#pragma once

#include <cstdint>

// Languages of the active keyboard layout, as far as input methods are concerned.
enum ImeLanguage : uint32_t {
    IME_LANG_NONE = 0,
    IME_LANG_KOR = 1,
    IME_LANG_CHT = 2,  // Chinese, traditional
    IME_LANG_CHS = 3,  // Chinese, simplified
    IME_LANG_JPN = 4,
};

// The input-method language of a Windows language identifier (primary and sublanguage).
ImeLanguage ImeLanguageOf(uint16_t languageId);

// --- Composition ---

// Clause attributes 0 to 5 as the input method reports them; anything else is IME_ATTR_OTHER.
const int32_t IME_ATTR_OTHER = 6;
const uint32_t IME_MAX_CLAUSE_RUNS = 256;

// A clause of the composition in text positions.
struct ImeClauseRun {
    int32_t start;
    int32_t end;
    int32_t attribute;
};
static_assert(sizeof(ImeClauseRun) == 12, "a clause run is 12 bytes");

// The head of a composition payload; the text (with its terminator) and the runs follow it.
struct ImeCompositionHead {
    int32_t start;  // the part of the text the composition occupies
    int32_t end;
    int32_t cursor;
    uint32_t composing;  // 1 while a composition shows, 0 after a result
    uint32_t korean;     // 1 when the control draws the composition as one block
    uint32_t runCount;
    uint32_t textBytes;  // (characters + terminator) * 2
    uint32_t runBytes;   // runCount * 12
};
static_assert(sizeof(ImeCompositionHead) == 32, "a composition head is 32 bytes");

// Builds a composition payload from the first five fields of `head`, `chars` UTF-16 units of
// `text` and `runCount` runs (more than IME_MAX_CLAUSE_RUNS are cut). The counts are filled in.
void* ImeMakeCompositionPayload(const ImeCompositionHead& head, const wchar_t* text, uint32_t chars,
                                const ImeClauseRun* runs, uint32_t runCount);

// --- Candidate lists ---

const uint32_t IME_CANDIDATE_PAGE_MAX = 10;     // strings a payload carries
const uint32_t IME_CANDIDATE_CHARS_MAX = 255;   // characters of one string, without terminator
const uint32_t IME_CANDIDATE_PAYLOAD_BYTES = 5152;

// The head of a candidate-list payload; the page's strings follow it, each zero-terminated.
struct ImeCandidateHead {
    uint32_t flagA;
    uint32_t total;     // candidates in the whole list
    uint32_t flagB;
    int32_t selected;   // -1 where the language shows no selection
    uint32_t pageStart;  // first candidate of the shown page
    uint32_t pageSize;
    uint32_t stringCount;
    uint32_t stringBytes;
};
static_assert(sizeof(ImeCandidateHead) == 32, "a candidate head is 32 bytes");
static_assert(sizeof(ImeCandidateHead) + IME_CANDIDATE_PAGE_MAX * (IME_CANDIDATE_CHARS_MAX + 1) * 2 ==
                  IME_CANDIDATE_PAYLOAD_BYTES,
              "a candidate payload holds a full page");

// Builds the zero-filled candidate payload from the first six fields of `head` and the page's
// `count` strings (at most IME_CANDIDATE_PAGE_MAX are taken). Each string is cut before its first
// character of 32 or less and after IME_CANDIDATE_CHARS_MAX characters.
void* ImeMakeCandidatePayload(const ImeCandidateHead& head, const wchar_t* const* strings, uint32_t count);

// --- Reading strings ---

// The head of a reading-string payload; each character follows as its UTF-16 unit and a 0 unit.
struct ImeReadingHead {
    uint32_t horizontal;
    uint32_t chars;
    int32_t errorPos;  // first character at or after the input method's error position; -1 none
    uint32_t charBytes;  // chars * 4
};
static_assert(sizeof(ImeReadingHead) == 16, "a reading head is 16 bytes");

// Builds a reading-string payload of `chars` units of `text`.
void* ImeMakeReadingPayload(bool horizontal, const wchar_t* text, uint32_t chars, int32_t errorPos);
