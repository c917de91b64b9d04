// Implements avcharanim.h and avcharanimint.h.
#include "client/agentview/avcharanimint.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/random.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/agentview/avseq.h"

namespace {

const uint32_t NO_KEY = CHAR_ANIM_KEY_NONE;
// Indexed by animation number, so the order of rows is fixed. Search tries the first key of a row
// in every way it knows before the second. A key with its top bit set, such as 0xFFFFFFFD in row
// 12, is negative to Search and matches no sequence.
const CharAnimInfo CHAR_ANIM_TABLE[CHAR_ANIMATIONS] = {
    {0x33E48DF5, NO_KEY, 0, 0, 0x0, 0x0, 0x0, 0x0},          // 0
    {0x33E48D3C, NO_KEY, 0, 0, 0x0, 0x0, 0x0, 0x0},          // 1
    {0x33E46F23, NO_KEY, 0, 0, 0x0, 0x0, 0x0, 0x0},          // 2
    {0x3712868A, NO_KEY, 1, 0, 0x0, 0x0, 0x20, 0x0},         // 3
    {0x372F7BDC, NO_KEY, 16, 0, 0x0, 0x0, 0x0, 0x4},         // 4
    {0x370D234D, 0x33E3FEA7, 16, 0, 0x0, 0x0, 0x0, 0x4},     // 5
    {0x33E46E31, NO_KEY, 16, 0, 0x0, 0x0, 0x0, 0x4},         // 6
    {0x37128598, NO_KEY, 17, 0, 0x0, 0x0, 0x20, 0x4},        // 7
    {0x31B7057B, NO_KEY, 24, 0, 0x0, 0x0, 0x0, 0x4},         // 8
    {0x372F7CCE, NO_KEY, 24, 0, 0x0, 0x0, 0x0, 0x4},         // 9
    {0x300025FB, NO_KEY, 24, 0, 0x0, 0x0, 0x0, 0x4},         // 10
    {0x370D243F, NO_KEY, 24, 0, 0x0, 0x0, 0x0, 0x4},         // 11
    {0xFFFFFFFD, NO_KEY, 32, 0, 0x2, 0x0, 0x0, 0x4},         // 12
    {0xFFFFFFFD, NO_KEY, 32, 0, 0x2, 0x0, 0x0, 0x0},         // 13
    {0x3001CE8E, NO_KEY, 48, 0, 0x0, 0x0, 0x0, 0x4},         // 14
    {0x30022D0D, NO_KEY, 48, 0, 0x0, 0x0, 0x0, 0x4},         // 15
    {0x33BBD495, NO_KEY, 48, 0, 0x0, 0x0, 0x0, 0x4},         // 16
    {0x365BE353, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 17
    {0x337428C9, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 18
    {0x3712C1C2, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 19
    {0x372C6088, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 20
    {0x365BD0E4, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 21
    {0x37136D6F, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 22
    {0x372D0C35, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 23
    {0x365BEA51, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 24
    {0x304ED229, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 25
    {0x304FEF53, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 26
    {0x371386DC, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 27
    {0x372D25A2, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 28
    {0x35A3BF31, 0x00000000, 64, 0, 0x8, 0x0, 0x0, 0x0},     // 29
    {0x365BF223, 0x37316AC3, 64, 0, 0x8, 0x0, 0x0, 0x0},     // 30
    {0x36FF1A97, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 31
    {0x304FEF10, NO_KEY, 64, 0, 0x8, 0x0, 0x0, 0x0},         // 32
    {0x35B1C59C, NO_KEY, 80, 0, 0x0, 0x0, 0x0, 0x4},         // 33
    {0x33D7112B, 0x300F0B66, 80, 0, 0x400, 0x0, 0x0, 0x4},   // 34
    {0x3712868A, NO_KEY, 272, 0, 0x0, 0x20, 0x0, 0x0},       // 35
    {0x30321B82, NO_KEY, 272, 0, 0x1, 0x0, 0x0, 0x0},        // 36
    {0x3158BD67, NO_KEY, 272, 0, 0x1, 0x0, 0x0, 0x0},        // 37
    {0x36557AF2, NO_KEY, 272, 0, 0x1, 0x0, 0x0, 0x0},        // 38
    {0x3719E6E0, NO_KEY, 272, 0, 0x1, 0x0, 0x0, 0x0},        // 39
    {0x305EA15B, NO_KEY, 272, 0, 0x0, 0x0, 0x0, 0x0},        // 40
    {0x337C96C1, NO_KEY, 288, 0, 0x0, 0x20, 0x0, 0x4},       // 41
    {0x3001DCFE, NO_KEY, 288, 0, 0x0, 0x20, 0x0, 0x4},       // 42
    {0x3011E7B1, NO_KEY, 288, 0, 0x0, 0x20, 0x0, 0x4},       // 43
    {0x34D2901F, NO_KEY, 288, 1, 0x0, 0x20, 0x0, 0x4},       // 44
    {0xFFFFFFFC, NO_KEY, 288, 0, 0x0, 0x0, 0x0, 0x4},        // 45
    {0x34249693, NO_KEY, 288, 0, 0x1, 0x0, 0x0, 0x4},        // 46
    {0x35621277, NO_KEY, 288, 0, 0x1, 0x0, 0x0, 0x4},        // 47
    {0x30398267, NO_KEY, 288, 0, 0x1, 0x0, 0x0, 0x4},        // 48
    {0x3160244C, NO_KEY, 288, 0, 0x1, 0x0, 0x0, 0x4},        // 49
    {0x305009BE, NO_KEY, 288, 0, 0x1, 0x0, 0x0, 0x4},        // 50
    {0x3176ABA3, NO_KEY, 288, 0, 0x1, 0x0, 0x0, 0x4},        // 51
    {0x37306E37, 0x30500FF1, 288, 0, 0x1, 0x0, 0x0, 0x4},    // 52
    {0x338019B5, NO_KEY, 384, 0, 0x0, 0x0, 0x0, 0x4},        // 53
    {0x36738A6D, NO_KEY, 384, 0, 0x0, 0x0, 0x0, 0x4},        // 54
    {0x338019B5, 0x36D2D133, 512, 0, 0x410, 0x0, 0x0, 0x4},  // 55
    {0x3001EFF5, NO_KEY, 513, 0, 0x410, 0x0, 0x0, 0x4},      // 56
    {0x33E47BF0, NO_KEY, 512, 0, 0x410, 0x0, 0x0, 0x0},      // 57
    {0x33D7112B, 0x300F0B66, 513, 0, 0x410, 0x0, 0x0, 0x4},  // 58
    {0xFFFFFFFE, NO_KEY, 768, 0, 0x0, 0x0, 0x0, 0x4},        // 59
    {0xFFFFFFFE, NO_KEY, 768, 0, 0x0, 0x0, 0x0, 0x0},        // 60
    {0x30213BC4, NO_KEY, 1280, 0, 0x0, 0x0, 0x0, 0x7},       // 61
    {0x30213BC4, NO_KEY, 1280, 0, 0x400, 0x0, 0x0, 0x4},     // 62
};

// The state bit every animation clears unless it keeps it.
const uint32_t CHAR_ANIM_STATE_TRANSIENT = 0x20;

struct CharAnimStance {
    // Not the plain place in the alphabet: counted from 0, h is 7 in both, but p is 14 here
    // instead of 15 and w is 20 instead of 22.
    uint8_t letterIndex;
    uint8_t order[8];  // the stances tried, the stance itself first
};

// The row number is the stance, and the entries of `order` are row numbers too. Each order names 8
// of the 12 stances; Search tries the other four after them.
const CharAnimStance CHAR_ANIM_STANCES[CHAR_STANCES] = {
    {19, {0, 1, 9, 5, 3, 4, 8, 7}},   // u
    {17, {1, 9, 5, 0, 3, 4, 8, 7}},   // s
    {20, {2, 1, 9, 5, 0, 3, 4, 7}},   // w
    {7, {3, 4, 2, 1, 9, 0, 8, 7}},    // h
    {1, {4, 1, 2, 9, 0, 3, 8, 7}},    // b
    {18, {5, 1, 7, 8, 0, 4, 3, 9}},   // t
    {14, {6, 3, 4, 0, 1, 8, 7, 9}},   // p
    {16, {7, 1, 2, 8, 9, 0, 4, 3}},   // r
    {2, {8, 7, 1, 2, 9, 0, 3, 4}},    // c
    {3, {9, 1, 2, 5, 0, 3, 8, 4}},    // d
    {22, {10, 3, 8, 2, 1, 0, 7, 9}},  // y
    {0, {11, 5, 1, 8, 2, 7, 3, 9}},   // a
};
// The stance of the neutral letter 'u'.
const uint32_t CHAR_ANIM_NEUTRAL_STANCE = 0;

// Must stay in ascending order for the binary search in IsIdleVariationKey.
const uint32_t CHAR_ANIM_IDLE_KEYS[] = {0x3036F616, 0x313AC9D1, 0x358F8A7B, 0x48A1B171, 0x5E4178FF, 0xBEC590C6};
const uint32_t CHAR_ANIM_IDLE_KEY_COUNT = sizeof(CHAR_ANIM_IDLE_KEYS) / sizeof(CHAR_ANIM_IDLE_KEYS[0]);

// One entry for each pair of stance and animation: 12 * 63 = 756.
const uint32_t CHAR_ANIM_LOOKUPS = CHAR_STANCES * CHAR_ANIMATIONS;
// Lookup entries: not resolved yet, no sequence, else a position in the runs + 1 (so that the
// first and the 255th run are not taken for markers).
const uint16_t CHAR_ANIM_UNRESOLVED = 0;
const uint16_t CHAR_ANIM_NO_SEQUENCE = 0xFFFF;
// The highest position is CHAR_ANIM_MAX_RUNS - 1, so the stored value is at most
// CHAR_ANIM_MAX_RUNS, which also fits 16 bits.
static_assert(CHAR_ANIM_MAX_RUNS < CHAR_ANIM_NO_SEQUENCE, "a position + 1 never reads as a marker");

const uint32_t CHAR_ANIM_FILE_CHARS = 261;
const uint32_t CHAR_ANIM_PURGE_INTERVAL_MS = 15000;
const uint32_t CHAR_ANIM_IDLE_LIFETIME_MS = 60000;

}  // namespace

// Neighbouring sequences with the same key, as one range of indices in the model. Keys A, A, B
// become {A, 0, 2} and {B, 2, 1}.
struct CharAnimRun {
    uint32_t key;  // first: the runs are searched by key
    uint32_t first;
    uint32_t count;
};

// What is known of one model file's sequences, shared by its users. The cache holds a reference of
// its own, so a count of 1 means that nobody uses the record and it stands on the idle list. Since
// m_key points into the record's own name buffer, a record must not be copied or moved.
struct CharAnimData {
    THashKeyStrI m_key;  // first: the hash table reads it there; points into m_fileName
    THashLink<CharAnimData> m_hashLink;
    TLink<CharAnimData> m_idleLink;
    std::atomic<int32_t> m_refCount{0};
    wchar_t m_fileName[CHAR_ANIM_FILE_CHARS];
    TArray<CharAnimRun> m_dataArray;
    // Filled as CharAnimResolve is asked, so each pair is searched once in the life of the record.
    uint16_t m_lookup[CHAR_ANIM_LOOKUPS];
    TArray<uint32_t> m_idleKeys;
    TArray<uint32_t> m_actionPointKeys;
    // Set when the record goes on the idle list and read by Purge for records on that list; before
    // that it has no meaning.
    uint32_t m_idleSince;
};

namespace {

struct CharAnimCache {
    THashTable<CharAnimData, THashKeyStrI> table;
    TList<CharAnimData> idle;
    uint32_t lastPurgeMs = 0;
};

// Built on first use: the tables allocate, and the heap need not be ready at static initialisation.
CharAnimCache* Cache() {
    static CharAnimCache s_cache;
    // The link offsets must be in place before a first record is added to the table or the idle
    // list.
    if (!s_cache.table.SlotCount()) {
        s_cache.table.SetLinkOffset(PriqLinkOffset(&CharAnimData::m_hashLink));
        s_cache.idle.SetLinkOffset(PriqLinkOffset(&CharAnimData::m_idleLink));
    }
    return &s_cache;
}

bool IsIdleVariationKey(uint32_t key) {
    // A cheap test that spares most keys the search. Each listed key leaves 4: 0x3036F616 -
    // 0x30000000 is 3601942, or 23 * 156606 + 4. A key added to the list has to pass it as well,
    // or it is turned away here.
    if ((key - 0x30000000u) % 23u != 4)
        return false;
    return std::binary_search(CHAR_ANIM_IDLE_KEYS, CHAR_ANIM_IDLE_KEYS + CHAR_ANIM_IDLE_KEY_COUNT, key);
}

// Fills a new record from the model's keys: runs sorted by key, action point keys sorted for their
// binary search, the idle variations when asked for, and a lookup with nothing resolved yet.
void BuildRecord(CharAnimData* data, const TArray<uint32_t>& seqKeys, const TArray<uint32_t>& actionPointKeys,
                 bool idle) {
    data->m_actionPointKeys = actionPointKeys;
    std::sort(data->m_actionPointKeys.begin(), data->m_actionPointKeys.end());
    for (uint32_t i = 0; i < seqKeys.Count(); ++i) {
        // Extends the last run while the same key goes on. A key that returns later starts a run
        // of its own: A, B, A gives three runs, as one range could not cover sequences that are
        // apart.
        if (data->m_dataArray.Count() && data->m_dataArray.Top().key == seqKeys[i] &&
            data->m_dataArray.Top().first + data->m_dataArray.Top().count == i) {
            ++data->m_dataArray.Top().count;
            continue;
        }
        data->m_dataArray.Add({seqKeys[i], i, 1});
    }
    // The model's own search needs its keys sorted; a file that is not must still not break ours.
    std::stable_sort(data->m_dataArray.begin(), data->m_dataArray.end(),
                     [](const CharAnimRun& a, const CharAnimRun& b) { return a.key < b.key; });
    // The cut comes after the sort, so the runs with the highest keys are the ones lost. It must
    // come before any lookup, whose 16-bit entries rely on the limit.
    if (data->m_dataArray.Count() > CHAR_ANIM_MAX_RUNS) {
        LogMsgUnicode(2, L"%s: %u sequence runs, only the first %u are used", data->m_fileName,
                      data->m_dataArray.Count(), CHAR_ANIM_MAX_RUNS);
        data->m_dataArray.SetCount(CHAR_ANIM_MAX_RUNS);
    }
    if (idle) {
        for (const CharAnimRun& run : data->m_dataArray) {
            if (IsIdleVariationKey(run.key))
                data->m_idleKeys.Add(run.key);
        }
    }
    for (uint16_t& entry : data->m_lookup)
        entry = CHAR_ANIM_UNRESOLVED;
}

void DestroyAnimData(CharAnimData* data) {
    ASSERT_MSG(!data->m_refCount, "!m_refCount");
    // The table and the idle list both link through the record, so it has to leave them before its
    // memory is freed.
    Cache()->table.Remove(data);
    data->m_idleLink.Unlink();
    MemDeleteObject(data);
}

// True when the reference was the last and the record is gone.
bool DropReference(CharAnimData* data) {
    // fetch_sub gives the count before the step: 1 means this was the last reference. The caller
    // must not touch the record after a true result.
    int32_t prevCount = data->m_refCount.fetch_sub(1);
    ASSERT_MSG(prevCount > 0, "prevCount");
    if (prevCount != 1)
        return false;
    DestroyAnimData(data);
    return true;
}

// Runs at most every 15 seconds, and only from a get or a release, so an unused record can stay
// longer than its 60 seconds. Dropping the cache's own reference is what destroys it.
void Purge(uint32_t nowMs) {
    CharAnimCache* cache = Cache();
    // The signed difference survives the wrap of the millisecond counter: from 0xFFFFFFFB to 5 it
    // is 10.
    if (cache->idle.IsEmpty() || int32_t(nowMs - cache->lastPurgeMs) < int32_t(CHAR_ANIM_PURGE_INTERVAL_MS))
        return;
    cache->lastPurgeMs = nowMs;
    CharAnimData* next = nullptr;
    for (CharAnimData* data = cache->idle.Head(); data; data = next) {
        // Taken before the drop, which frees the record.
        next = cache->idle.Next(data);
        if (int32_t(nowMs - data->m_idleSince) > int32_t(CHAR_ANIM_IDLE_LIFETIME_MS))
            DropReference(data);
    }
}

// The run of `key`, or null.
const CharAnimRun* FindRun(CharAnimData* data, uint32_t key) {
    uint32_t index = 0;
    // Relies on the order BuildRecord made and on `key` being the first member of a run.
    return ArraySortedFind(data->m_dataArray, key, &index);
}

// Tries `base` in `stance`: true with the run's position stored in the lookup entry.
bool TryStance(CharAnimData* data, uint32_t lookup, uint32_t base, uint32_t stance) {
    const CharAnimRun* run = FindRun(data, CharAnimStanceKey(base, stance));
    if (!run)
        return false;
    // The position is stored plus one, as 0 means unresolved: the first run is stored as 1.
    data->m_lookup[lookup] = uint16_t(run - data->m_dataArray.begin() + 1);
    return true;
}

// Searches the base keys of `animation` and their fallbacks in the stances `stance` falls back to.
bool Search(CharAnimData* data, uint32_t stance, uint32_t animation, uint32_t lookup) {
    // Three nested choices: the base key, its fallbacks, then the stances. The first hit wins, so
    // a fallback of the first key is preferred to the second key itself. A false result stores
    // nothing; CharAnimResolve then writes the marker for no sequence.
    const CharAnimInfo* info = CharAnimGetInfo(animation);
    for (uint32_t base : {info->keyA, info->keyB}) {
        if (int32_t(base) < 0)
            continue;
        for (uint32_t attempt = 0; attempt <= SEQ_FALLBACKS; ++attempt) {
            uint32_t key = AvSeqFallback(base, attempt);
            if (key == SEQ_NONE)
                continue;
            // Under this flag the first attempt looks at the stance itself alone. Other stances
            // come in with the later attempts, so a fallback in any stance is considered only
            // after the own stance has failed.
            bool ownOnly = attempt == 0 && (info->flags & CHAR_ANIM_OWN_LETTER_FIRST);
            uint32_t tries = ownOnly ? 1 : 8;
            // One bit for each stance, 0xFFF for twelve. The order of stance 0 clears bits 0, 1,
            // 3, 4, 5, 7, 8 and 9, which leaves 2, 6, 10 and 11 for the last loop.
            uint32_t untried = (1u << CHAR_STANCES) - 1;
            for (uint32_t i = 0; i < tries; ++i) {
                uint32_t other = CHAR_ANIM_STANCES[stance].order[i];
                untried &= ~(1u << other);
                if (TryStance(data, lookup, key, other))
                    return true;
            }
            if (ownOnly)
                continue;
            for (uint32_t other = 0; other < CHAR_STANCES; ++other) {
                if ((untried & (1u << other)) && TryStance(data, lookup, key, other))
                    return true;
            }
        }
    }
    return false;
}

}  // namespace

const CharAnimInfo* CharAnimGetInfo(uint32_t animation) {
    ASSERT_MSG(animation < CHAR_ANIMATIONS, "animation < CHAR_ANIMATIONS");
    return &CHAR_ANIM_TABLE[animation];
}

// `current` may lie outside the table, and then contributes nothing to clear; `next` may not. The
// transient bit can be in both results, when `next` sets it without keeping it, and it ends up set
// only if the caller clears first and sets afterwards.
void CharAnimFlags(uint32_t current, uint32_t next, uint32_t* set, uint32_t* clear) {
    const CharAnimInfo* info = CharAnimGetInfo(next);
    *set = info->set1 | info->set2;
    *clear = current < CHAR_ANIMATIONS ? CharAnimGetInfo(current)->set1 : 0;
    if (!(info->keep & CHAR_ANIM_STATE_TRANSIENT))
        *clear |= CHAR_ANIM_STATE_TRANSIENT;
}

// Turns a stance number into the letter index that AvSeqStanceKey works with.
uint32_t CharAnimStanceKey(uint32_t base, uint32_t stance) {
    ASSERT(stance < CHAR_STANCES);
    return AvSeqStanceKey(base, CHAR_ANIM_STANCES[stance].letterIndex);
}

// The speed that fits a sequence of `length` into `duration`: 3 into 2 gives 1.5. An infinite
// duration would give 0, a sequence that stands still, and so also counts as no duration.
float CharAnimScale(float length, float duration, bool* limited) {
    *limited = false;
    // A duration of 0, below 0 or not a number would give an infinite, backward or NaN speed.
    if (!(duration > 0) || std::isinf(duration))
        return 1;
    float scale = length / duration;
    // Beyond the limit the speed goes back to 1 instead of stopping at the limit, and `limited`
    // tells the caller that the duration will not be met.
    if (scale > CHAR_ANIM_SCALE_LIMIT) {
        *limited = true;
        return 1;
    }
    return scale;
}

// Returns the record of the file with one reference for the caller, who gives it back through
// ICharAnimDataRelease. The key lists and `idle` count only when the record is built; a later call
// finds it by name alone.
CharAnimData* ICharAnimDataGet(const wchar_t* fileName, const TArray<uint32_t>& seqKeys,
                               const TArray<uint32_t>& actionPointKeys, bool idle, uint32_t nowMs) {
    Purge(nowMs);
    CharAnimCache* cache = Cache();
    wchar_t name[CHAR_ANIM_FILE_CHARS];
    StrCopy(name, fileName, CHAR_ANIM_FILE_CHARS);
    CharAnimData* data = cache->table.Find(name);
    if (data) {
        // A record in use must leave the idle list, or Purge would drop the cache's reference to
        // it.
        data->m_idleLink.Unlink();
    } else {
        data = MemNewObject<CharAnimData>(__FILE__, __LINE__);
        StrCopy(data->m_fileName, name, CHAR_ANIM_FILE_CHARS);
        data->m_key.m_str = data->m_fileName;
        BuildRecord(data, seqKeys, actionPointKeys, idle);
        // This is the cache's own reference. With the caller's, added below, a new record leaves
        // here with a count of 2.
        data->m_refCount = 1;
        cache->table.Add(data, THashKeyStrI::Hash(data->m_fileName));
    }
    ++data->m_refCount;
    return data;
}

void ICharAnimDataRelease(CharAnimData* data, uint32_t nowMs) {
    ASSERT(data);
    // Purges before the drop, so `data` is still held by the caller and cannot be among the
    // records removed.
    Purge(nowMs);
    if (DropReference(data))
        return;
    // Only the cache's reference is left. The record waits on the idle list, ready for the next
    // user of the same file, until Purge or CharAnimShutdown removes it.
    if (data->m_refCount == 1) {
        Cache()->idle.Link(data);
        data->m_idleSince = nowMs;
    }
}

// Counts idle records as well as those in use.
uint32_t ICharAnimCacheCount() {
    uint32_t count = 0;
    for (CharAnimData* data = Cache()->table.Head(); data; data = Cache()->table.Next(data))
        ++count;
    return count;
}

// Gathers the keys from the model on each call, even if the record exists already. The caller owes
// one CharAnimDataRelease for it.
CharAnimData* CharAnimDataGet(HModel model, bool idle) {
    wchar_t fileName[CHAR_ANIM_FILE_CHARS] = {};
    ModelGetFileName(model, CHAR_ANIM_FILE_CHARS, fileName);
    TArray<uint32_t> seqKeys;
    TArray<uint32_t> actionPointKeys;
    ModelSeqGetKeys(model, &seqKeys);
    ModelGetActionPointKeys(model, &actionPointKeys);
    return ICharAnimDataGet(fileName, seqKeys, actionPointKeys, idle, TimeGetMs());
}

void CharAnimDataRelease(CharAnimData* data) {
    ICharAnimDataRelease(data, TimeGetMs());
}

// Gives a sequence for the animation in the stance, or 0 with no key and index 0. The key returned
// is that of the run found, which may belong to another stance or to a fallback.
uint32_t CharAnimResolve(CharAnimData* data, uint32_t stance, uint32_t animation, uint32_t* key, uint32_t* index) {
    ASSERT(stance < CHAR_STANCES);
    ASSERT_MSG(animation < CHAR_ANIMATIONS, "animation < CHAR_ANIMATIONS");
    *key = CHAR_ANIM_KEY_NONE;
    *index = 0;
    // Stance 3 with animation 5 is entry 3 + 12 * 5 = 63.
    uint32_t lookup = stance + CHAR_STANCES * animation;
    // A failed search is stored too, so a missing sequence does not cost the full search at each
    // call.
    if (data->m_lookup[lookup] == CHAR_ANIM_UNRESOLVED && !Search(data, stance, animation, lookup))
        data->m_lookup[lookup] = CHAR_ANIM_NO_SEQUENCE;
    if (data->m_lookup[lookup] == CHAR_ANIM_NO_SEQUENCE)
        return 0;
    // Undoes the + 1 of TryStance. Only the run is remembered; the sequence within it is drawn
    // anew each time, so a run of three from index 10 gives 10, 11 or 12.
    const CharAnimRun& run = data->m_dataArray[data->m_lookup[lookup] - 1u];
    *key = run.key;
    *index = run.count >= 2 ? run.first + RandomGet() % run.count : run.first;
    return 1;
}

// Narrower than CharAnimResolve: it tries the first three stances of the order and the neutral
// one, with no fallback keys, no stored result and no random choice. Stance 7 looks at 7, 1, 2 and
// 0.
uint32_t CharAnimFindFirst(CharAnimData* data, uint32_t stance, uint32_t base, uint32_t* index) {
    ASSERT(stance < CHAR_STANCES);
    *index = 0;
    const uint8_t* order = CHAR_ANIM_STANCES[stance].order;
    for (uint32_t candidate : {uint32_t(order[0]), uint32_t(order[1]), uint32_t(order[2]), CHAR_ANIM_NEUTRAL_STANCE}) {
        if (const CharAnimRun* run = FindRun(data, CharAnimStanceKey(base, candidate))) {
            *index = run->first;
            return 1;
        }
    }
    return 0;
}

uint32_t CharAnimRandomIdle(CharAnimData* data) {
    // Also keeps the remainder below from dividing by zero. The list is empty for records built
    // without `idle`.
    if (!data->m_idleKeys.Count())
        return CHAR_ANIM_KEY_NONE;
    return data->m_idleKeys[RandomGet() % data->m_idleKeys.Count()];
}

uint32_t CharAnimHasActionPoint(CharAnimData* data, uint32_t key) {
    // Needs the ascending order that BuildRecord gave the keys.
    return std::binary_search(data->m_actionPointKeys.begin(), data->m_actionPointKeys.end(), key) ? 1 : 0;
}

// Each drop takes the record off the idle list, which ends the loop. Records still in use are left
// alone.
void CharAnimShutdown() {
    CharAnimCache* cache = Cache();
    while (CharAnimData* data = cache->idle.Head()) {
        ASSERT_MSG(data->m_refCount == 1, "ptr->GetRefCount() == 1");
        DropReference(data);
    }
    // The table is torn down only when it is empty, as a record still in use will remove itself
    // from it at its last release.
    if (!cache->table.Head())
        cache->table.Destruct();
}
