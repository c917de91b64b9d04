// Implements avseq.h.
#include "client/agentview/avseq.h"

#include <cmath>
#include <limits>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/random.h"
#include "base/rtl/str.h"
#include "engine/model/mdlrecord.h"
#include "engine/text/text.h"

namespace {

// Picks model sequences by animation key and supplies other keys to try when a model lacks one.
// One compile-time list feeds two routes: a hash table that AvSeqFallback searches for up to two
// specific keys, and stance-key pairs that AvSeqInstallModelFallbacks hands to the models. The
// action-point getters share one scratch array, which each must leave empty for the next call. The
// warning functions format into a local buffer first, then log it directly or through the text
// decoder.
const float AV_TWO_PI = 6.28318531f;
const float SEQ_PI = 3.14159265f;
const uint32_t AV_WARN_CHARS = 256;
// The text that shows an agent's name before a warning.
const TextId AV_TEXT_AGENT_WARNING = 1864;

// AvSeqFallback returns only the `fallback` keys; `generic` reaches the models through the stance
// pairs alone, and an entry whose `generic` is SEQ_NONE adds no pairs.
struct SeqFallbackEntry {
    uint32_t base;
    uint32_t fallback[SEQ_FALLBACKS];
    uint32_t generic;
};

const uint32_t N = SEQ_NONE;
// Entries can name each other, as 0x3712868A and 0x33E46F23 do, so a caller that follows fallbacks
// of fallbacks can loop. The order here is also the order of the stance pairs.
constexpr SeqFallbackEntry SEQ_FALLBACK_ENTRIES[] = {
    {0x337C96C1, {0x3712868A, N}, 0x9F04883F},          {0x34D2901F, {0x337C96C1, 0x3712868A}, 0x9F04883F},
    {0x30213BC4, {0x3001EFF5, N}, 0x9F04883F},          {0x3001DCFE, {0x337C96C1, 0x3712868A}, 0x9F04883F},
    {0x33E47BF0, {N, N}, N},                            {0x3001EFF5, {0x338019B5, N}, 0x9F04883F},
    {0x37128598, {0x3712868A, 0x33E46F23}, N},          {0x33E46E31, {0x33E46F23, N}, N},
    {0x370D234D, {0x33E48D3C, N}, N},                   {0x372F7BDC, {0x33E48DF5, N}, N},
    {0x30022D0D, {0x3001CE8E, N}, N},                   {0x3001CE8E, {0x3001EFF5, N}, 0x9F04883F},
    {0x3011E7B1, {0x337C96C1, N}, 0x9F04883F},          {0x35B1C59C, {0x33E46F23, N}, N},
    {0x365BD0E4, {0x365BEA51, 0x365BE353}, 0x9F04883F}, {0x37136D6F, {0x371386DC, 0x365BEA51}, 0x9F04883F},
    {0x372D0C35, {0x372D25A2, 0x365BEA51}, 0x9F04883F}, {0x35A3BF31, {0x365BE353, 0x365BEA51}, 0x9F04883F},
    {0x365BEA51, {0x37316AC3, 0x365BE353}, 0x9F04883F}, {0x371386DC, {0x365BEA51, 0x365BE353}, 0x9F04883F},
    {0x372D25A2, {0x365BEA51, 0x365BE353}, 0x9F04883F}, {0x304ED229, {0x365BEA51, 0x365BE353}, 0x9F04883F},
    {0x304FEF53, {0x365BEA51, 0x365BE353}, 0x9F04883F}, {0x37316AC3, {0x365BEA51, 0x365BE353}, 0x9F04883F},
    {0x300025FB, {0x33E46F23, N}, N},                   {0x33E48D3C, {0x33E46F23, N}, N},
    {0x305EA15B, {0x30321B82, 0x3158BD67}, 0x9F04883F}, {0x34249693, {0x35731EB7, 0x305009BE}, 0x9F04883F},
    {0x30398267, {0x305009BE, 0x337C96C1}, 0x9F04883F}, {0x3160244C, {0x30398267, 0x305009BE}, 0x9F04883F},
    {0x305009BE, {0x3176ABA3, 0x337C96C1}, 0x9F04883F}, {0x3176ABA3, {0x305009BE, 0x337C96C1}, 0x9F04883F},
    {0x3869A0D8, {0x3712868A, N}, N},                   {0x37306E37, {0x305009BE, 0x337C96C1}, 0x9F04883F},
    {0x30500FF1, {0x37306E37, 0x337C96C1}, 0x9F04883F}, {0x35621277, {0x35731EB7, 0x305009BE}, 0x9F04883F},
    {0x30321B82, {0x3158BD67, 0x3712868A}, 0x9F04883F}, {0x3158BD67, {0x30321B82, 0x3712868A}, 0x9F04883F},
    {0x36557AF2, {0x30321B82, 0x3158BD67}, 0x9F04883F}, {0x3719E6E0, {0x30321B82, 0x33E46F23}, 0x9F04883F},
    {0x300F0B66, {0x3712868A, N}, N},                   {0x3712868A, {0x33E46F23, N}, N},
    {0x33D7112B, {0x300F0B66, 0x3712868A}, N},          {0x33E46F23, {0x3712868A, N}, N},
    {0x370D243F, {0x33D7112B, N}, N},                   {0x372F7CCE, {0x370D243F, N}, N},
    {0x338019B5, {N, N}, N},                            {0x36FF1A97, {0x304FEF10, 0x33E46F23}, 0x9F04883F},
    {0x304FEF10, {0x36FF1A97, 0x33E46F23}, 0x9F04883F}, {0x33E48DF5, {0x33E48D3C, 0x33E46F23}, N},
    {0x36738A6D, {0x338019B5, N}, N},                   {0x31B7057B, {0x300025FB, 0x33E46F23}, N},
    {0x33BBD495, {0x300F0B66, 0x305009BE}, 0x9F04883F}, {0x337428C9, {0x365BE353, N}, 0x9F04883F},
    {0x3712C1C2, {0x365BE353, N}, 0x9F04883F},          {0x372C6088, {0x365BE353, N}, 0x9F04883F},
    {0x365BE353, {0x365BEA51, 0x337428C9}, 0x9F04883F},
};
constexpr uint32_t SEQ_FALLBACK_COUNT = sizeof(SEQ_FALLBACK_ENTRIES) / sizeof(SEQ_FALLBACK_ENTRIES[0]);
static_assert(SEQ_FALLBACK_COUNT == 57, "the fallback table's entries");

// The power of two above the entries and one empty slot, doubled.
constexpr uint32_t SEQ_FALLBACK_SLOTS = 128;

// Multiplies with wraparound and keeps the top 7 bits, which gives 0 to 127; key 1 lands in slot
// 79. The shift must change together with SEQ_FALLBACK_SLOTS.
constexpr uint32_t SlotOf(uint32_t key) {
    return (key * 0x9E3779B1u) >> 25;
}

// Open addressing by base key; an empty slot has key SEQ_NONE.
struct SeqFallbackTable {
    uint32_t key[SEQ_FALLBACK_SLOTS];
    uint8_t entry[SEQ_FALLBACK_SLOTS];
};

// Runs at compile time, so the table needs no startup call. Each entry goes to the first empty
// slot at or after its hash, wrapping at the end; were a base listed twice, lookups would find the
// earlier entry.
constexpr SeqFallbackTable BuildFallbackTable() {
    SeqFallbackTable table = {};
    // Zeroed slots would look occupied by key 0, so every key is marked empty before the first
    // insertion.
    for (uint32_t& key : table.key)
        key = SEQ_NONE;
    for (uint32_t i = 0; i < SEQ_FALLBACK_COUNT; ++i) {
        uint32_t slot = SlotOf(SEQ_FALLBACK_ENTRIES[i].base);
        while (table.key[slot] != SEQ_NONE)
            slot = (slot + 1) % SEQ_FALLBACK_SLOTS;
        table.key[slot] = SEQ_FALLBACK_ENTRIES[i].base;
        // The index fits a byte only while the list has at most 256 entries.
        table.entry[slot] = uint8_t(i);
    }
    return table;
}

constexpr SeqFallbackTable SEQ_FALLBACK_TABLE = BuildFallbackTable();

// The letter indexes of the stance letters b, h, w, s, u, t, p, d.
constexpr uint32_t STANCE_LETTER_INDEXES[] = {1, 7, 20, 17, 19, 18, 14, 3};
constexpr uint32_t STANCE_LETTERS = sizeof(STANCE_LETTER_INDEXES) / sizeof(STANCE_LETTER_INDEXES[0]);

constexpr uint32_t CountGenericEntries() {
    uint32_t count = 0;
    for (const SeqFallbackEntry& entry : SEQ_FALLBACK_ENTRIES)
        count += entry.generic != SEQ_NONE;
    return count;
}

// Sized exactly: 37 entries with a generic key times 8 letters make 296 pairs.
struct SeqModelFallbacks {
    uint32_t pairs[CountGenericEntries() * STANCE_LETTERS][2];
};

constexpr SeqModelFallbacks BuildModelFallbacks() {
    SeqModelFallbacks fallbacks = {};
    uint32_t pair = 0;
    for (const SeqFallbackEntry& entry : SEQ_FALLBACK_ENTRIES) {
        if (entry.generic == SEQ_NONE)
            continue;
        for (uint32_t letter : STANCE_LETTER_INDEXES) {
            // Must stay the same formula as AvSeqStanceKey, wrapping modulo 2^32. Base 0x337C96C1
            // with letter index 1 gives 0x80318B58.
            fallbacks.pairs[pair][0] = 23u * entry.base + letter - 0x20000000u;
            fallbacks.pairs[pair][1] = entry.generic;
            ++pair;
        }
    }
    return fallbacks;
}

constexpr SeqModelFallbacks SEQ_MODEL_FALLBACKS = BuildModelFallbacks();

// Scratch shared by both action-point getters, so neither may run while the other is still reading
// it.
TArray<GrVec3> s_actionPoints;

// Fills the scratch array with the points of `key`; it must be empty.
uint32_t FindActionPoints(HModel model, uint32_t key) {
    ASSERT_MSG(!s_actionPoints.Count(), "!s_actionPoints.Count()");
    ModelFindActionPoints(model, key, &s_actionPoints, nullptr);
    return s_actionPoints.Count();
}

// Receives the severity packed into the pointer itself. The text is passed as an argument, so a
// percent sign in it is not read as a format.
void LogDecoded(void* param, const wchar_t* text) {
    LogMsgUnicode(int(reinterpret_cast<intptr_t>(param)), L"%s", text);
}

}  // namespace

int32_t AvSeqPick(HModel model, uint32_t key, uint32_t variant) {
    uint32_t count = 0;
    uint32_t first = 0;
    ModelSeqFind(model, key, &count, &first);
    if (!count)
        return -1;
    if (count == 1)
        return int32_t(first);
    // The sequences of a key are taken as consecutive from `first`. Variant 5 of 3 sequences gives
    // (5 - 1) % 3 = 1, the second one. A random number is drawn only here, when there is a real
    // choice.
    uint32_t pick = variant ? (variant - 1) % count : RandomGet() % count;
    return int32_t(first + pick);
}

// Returns the first match in the order of the event array, which is not necessarily the earliest
// time. Infinity lets a caller compare times without a separate test for a missing event.
float AvSeqGetEventTime(HModel model, int32_t index, uint32_t eventId) {
    if (index < 0)
        return std::numeric_limits<float>::infinity();
    uint32_t count = 0;
    const MdlEvent* events = ModelSeqGetEvents(model, uint32_t(index), &count);
    for (uint32_t i = 0; i < count; ++i) {
        if (events[i].value == eventId)
            return events[i].time;
    }
    return std::numeric_limits<float>::infinity();
}

float AvSeqGetDuration(HModel model, int32_t index) {
    if (index < 0)
        return 1.0f;
    ModelSeqData data = {};
    ModelSeqGetData(model, uint32_t(index), &data);
    return data.length;
}

// Looks up one level only: the result is not itself replaced by its own fallbacks. Attempt 0
// returns even a key that the table lacks.
uint32_t AvSeqFallback(uint32_t key, uint32_t attempt) {
    ASSERT_MSG(attempt <= SEQ_FALLBACKS, "attempt <= SEQ_FALLBACKS");
    if (!attempt)
        return key;
    // Ends at the first empty slot, which exists because 57 entries leave 71 of the 128 slots
    // free. Looking up SEQ_NONE also ends there and never matches.
    for (uint32_t slot = SlotOf(key); SEQ_FALLBACK_TABLE.key[slot] != SEQ_NONE; slot = (slot + 1) % SEQ_FALLBACK_SLOTS) {
        if (SEQ_FALLBACK_TABLE.key[slot] == key)
            return SEQ_FALLBACK_ENTRIES[SEQ_FALLBACK_TABLE.entry[slot]].fallback[attempt - 1];
    }
    return SEQ_NONE;
}

uint32_t AvSeqStanceKey(uint32_t base, uint32_t letterIndex) {
    return 23u * base + letterIndex - 0x20000000u;
}

const uint32_t (*AvSeqModelFallbacks(uint32_t* count))[2] {
    *count = sizeof(SEQ_MODEL_FALLBACKS.pairs) / sizeof(SEQ_MODEL_FALLBACKS.pairs[0]);
    return SEQ_MODEL_FALLBACKS.pairs;
}

// The pairs live in static constant storage, so the pointer handed over stays valid for the whole
// run.
void AvSeqInstallModelFallbacks() {
    static bool s_installed = false;
    if (s_installed)
        return;
    uint32_t count = 0;
    const uint32_t(*pairs)[2] = AvSeqModelFallbacks(&count);
    ModelSeqSetFallback(count, pairs);
    s_installed = true;
}

uint32_t AvModelGetActionPoint(HModel model, uint32_t key, Vec3* point) {
    uint32_t found = FindActionPoints(model, key);
    *point = found ? s_actionPoints[0] : Vec3{0, 0, 0};
    // Emptied after the copy and on failure too, or the next FindActionPoints would trip its
    // assertion.
    s_actionPoints.SetCount(0);
    return found ? 1 : 0;
}

// With too few points `points` is left untouched, unlike the single getter, which writes zeros. A
// `count` of 0 succeeds and writes nothing.
uint32_t AvModelGetActionPoints(HModel model, uint32_t key, uint32_t count, Vec3* points) {
    bool enough = FindActionPoints(model, key) >= count;
    for (uint32_t i = 0; enough && i < count; ++i)
        points[i] = s_actionPoints[i];
    s_actionPoints.SetCount(0);
    return enough ? 1 : 0;
}

void AvActionPointsFree() {
    s_actionPoints.Clear();
}

// Exactly pi or -pi stays as it is. 1.5 pi becomes -0.5 pi, but 5 pi only comes down to 3 pi, so
// callers must pass angles within 3 pi of zero to get a wrapped result.
void AvAngleWrap(float* angle) {
    if (*angle > SEQ_PI)
        *angle -= AV_TWO_PI;
    else if (*angle < -SEQ_PI)
        *angle += AV_TWO_PI;
}

void AvWarn(int severity, const wchar_t* format, ...) {
    wchar_t text[AV_WARN_CHARS];
    va_list args;
    va_start(args, format);
    StrPrintfV(text, AV_WARN_CHARS, format, args);
    va_end(args);
    LogMsgUnicode(severity, L"%s", text);
}

void AvWarnAgent(int severity, const wchar_t* codedName, const wchar_t* format, ...) {
    wchar_t text[AV_WARN_CHARS];
    va_list args;
    va_start(args, format);
    StrPrintfV(text, AV_WARN_CHARS, format, args);
    va_end(args);
    const wchar_t* coded =
        TextEncodeArgs(AV_TEXT_AGENT_WARNING, TEXT_PARAM_SEG1, codedName, TEXT_PARAM_STR2, text, TEXT_PARAM_END);
    // The severity travels by value inside the pointer, so the callback needs nothing from this
    // stack frame.
    TextDecode(coded, LogDecoded, reinterpret_cast<void*>(intptr_t(severity)));
}
