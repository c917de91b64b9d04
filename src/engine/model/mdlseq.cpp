// Sequences by animation key: the search over a skeleton's sorted records, the fallback keys, the
// primary pose with its crossfade, blends and per-bone deformers, and the queries.
#include "engine/model/mdlseq.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/model/mdlanim.h"

namespace {

// A pair whose fallback is this value ends the lookup just as a key without an entry does, so the
// search settles on record 0.
const uint32_t NO_FALLBACK = 0xFFFFFFFFu;
// A child hanging from the action point with this key gets MDL_SEQ_FLAGS_ONLY added, so if it
// already plays the record found for it, it keeps its time instead of restarting.
const uint32_t FOLLOW_FLAGS_ONLY_POINT = 0x8EBF;

struct FallbackEntry {
    THashKeyVal<uint32_t> m_key;
    THashLink<FallbackEntry> m_link;
    uint32_t m_fallback;
};

// The table links the entries through their m_link and does not hold copies, so the array must
// neither move nor be freed while the table is in use.
struct FallbackTable {
    THashTable<FallbackEntry, THashKeyVal<uint32_t>> table{int32_t(offsetof(FallbackEntry, m_link))};
    FallbackEntry* entries = nullptr;
};

// Null until ModelSeqSetFallback is called; one table serves the skeletons of all models.
FallbackTable* s_fallback = nullptr;

// Runs at exit and from the test hook, so it must bear being called with no table set. The table
// goes before the entries, because its links lie inside them.
void DestroyFallback() {
    if (!s_fallback)
        return;
    s_fallback->table.Destruct();
    MemFree(s_fallback->entries);
    MemDeleteObject(s_fallback);
    s_fallback = nullptr;
}

// The record of `key` in `skel` with at most one fallback, else the first record.
const MdlSequence* FindWithFallback(const CMdlSkel* skel, uint32_t key) {
    // The key itself, then at most one fallback key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint32_t count = 0, start = 0;
        MdlSeqFind(skel, key, &count, &start);
        if (count)
            return &skel->m_seqs[start];
        if (!s_fallback)
            break;
        // Fallbacks do not chain. With the pairs 10 to 20 and 20 to 30, a skeleton that has only
        // key 30 is searched for 10, then 20, and then gets its first record.
        const FallbackEntry* entry = s_fallback->table.Find(key);
        if (!entry || entry->m_fallback == NO_FALLBACK)
            break;
        key = entry->m_fallback;
    }
    // Callers must have checked that m_seqCount is not 0, since this record is taken without a
    // test.
    return &skel->m_seqs[0];
}

// Starts the key on the children that follow their parent's sequence. Each child searches its own
// skeleton, as a record of the parent means nothing there. MdlSeqStartRecord calls back into this
// function, so the key travels down the tree; a grandchild receives the key of the record its
// parent settled on, which may be a fallback.
void PassKeyToChildren(CMdlInstance* instance, uint32_t key) {
    if (!instance->m_linkedChildCount)
        return;
    MdlForEachChild(instance, [key](MdlActionPointState* point, CMdlInstance* child) {
        if (!(child->m_state & MDL_STATE_FOLLOWS_SEQUENCE) || !child->m_skel->m_seqCount)
            return;
        // The child goes on with the flags of its own last start; those given to the parent are
        // not handed down.
        uint32_t flags = child->m_primary.flags;
        if (point->key == FOLLOW_FLAGS_ONLY_POINT || (child->m_state & MDL_STATE_FOLLOWER))
            flags |= MDL_SEQ_FLAGS_ONLY;
        MdlSeqStartRecord(child, FindWithFallback(child->m_skel, key), flags);
    });
}

// Takes no fallback, unlike the start of a primary sequence: the deformer operations must touch
// exactly the key asked for, or nothing.
const MdlSequence* FirstOfKey(const CMdlSkel* skel, uint32_t key) {
    uint32_t count = 0, start = 0;
    MdlSeqFind(skel, key, &count, &start);
    return count ? &skel->m_seqs[start] : nullptr;
}

// The format must take the name first and then up to two integers. The display name is allocated
// for this call and freed here once converted.
void LogWithSkeletonName(const CMdlInstance* instance, const char* format, uint32_t a, uint32_t b) {
    wchar_t* display = FileMakeDisplayName(instance->m_skel->m_fileName);
    char name[1024];
    StrToUtf8(name, display, sizeof(name));
    MemFree(display);
    LogMsg(0, format, name, a, b);
}

}  // namespace

// The cast drops the fraction towards zero, so a time never rounds up past the one given.
int32_t MdlTimeFromSeconds(float seconds) {
    return int32_t(seconds * MDL_TIME_PER_SECOND);
}

// Converts in place: each word holds the bits of a float on entry and an integer time on return,
// so an array must go through here only once.
void MdlSecondsToTime(uint32_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        float seconds;
        std::memcpy(&seconds, &values[i], sizeof(seconds));
        values[i] = uint32_t(MdlTimeFromSeconds(seconds));
    }
}

// Needs the records sorted by key. With keys 3, 5, 5, 9, key 5 gives start 1 and count 2. Key 6
// gives count 0 and start 3, the place where it would stand; that can equal m_seqCount, so the
// start may be used as an index only when the count is not 0.
void MdlSeqFind(const CMdlSkel* skel, uint32_t key, uint32_t* count, uint32_t* startIndex) {
    uint32_t lo = 0, hi = skel->m_seqCount;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        // Moving left on equality too is what lands on the first of several records with the same
        // key.
        if (key <= skel->m_seqs[mid].key)
            hi = mid;
        else
            lo = mid + 1;
    }
    uint32_t n = 0;
    while (lo + n < skel->m_seqCount && skel->m_seqs[lo + n].key == key)
        ++n;
    *startIndex = lo;
    *count = n;
}

// Index 0 means the instance's own skeleton and k means lineage entry k - 1. The result is null
// when the lineage does not reach that far, so callers must test it.
const CMdlSkel* MdlSeqSkeleton(const CMdlInstance* instance, const MdlSequence* seq) {
    if (!seq || !seq->skelIndex)
        return instance->m_skel;
    if (seq->skelIndex > instance->m_skel->m_lineageCount || !instance->m_skel->m_lineage)
        return nullptr;
    return instance->m_skel->m_lineage[seq->skelIndex - 1];
}

void MdlSeqStartByKey(CMdlInstance* instance, uint32_t key, uint32_t flags) {
    if (!instance->m_skel->m_seqCount)
        return;
    MdlSeqStartRecord(instance, FindWithFallback(instance->m_skel, key), flags);
}

// Makes `seq`, which must not be null, the primary sequence. What was playing either moves to the
// secondary slot to fade out or is dropped, depending on which of the two weighs more at this
// moment.
void MdlSeqStartRecord(CMdlInstance* instance, const MdlSequence* seq, uint32_t flags) {
    // Only the flags change here: time and blend run on and the children are not told. If another
    // record is playing, the flag has no effect on this test and a full start follows.
    if ((flags & MDL_SEQ_FLAGS_ONLY) && instance->m_primary.seq == seq) {
        instance->m_state |= MDL_STATE_DIRTY;
        instance->m_primary.flags = flags;
        return;
    }
    if (flags & MDL_SEQ_NO_CROSSFADE) {
        // Elapsed and duration both at 0 count as a finished crossfade, so the next start may fade
        // normally.
        instance->m_blendRatio = 0.0f;
        instance->m_blendElapsed = 0;
        instance->m_blendDuration = 0;
        instance->m_state &= ~MDL_STATE_BLENDING;
    } else if (instance->m_state & MDL_STATE_BLENDING) {
        // w is the present weight of the secondary pose. At 0.25 the primary dominates, so it
        // becomes the secondary with ratio 0.75 and a ramp-out of 0.05 seconds. From 0.5 upwards
        // the secondary is the more visible one and stays; only the primary is replaced below.
        float w = IMdlAnimBlendRamp(instance) * instance->m_blendRatio;
        if (w < 0.5f) {
            instance->m_secondary = instance->m_primary;
            instance->m_blendRatio = 1.0f - w;
            instance->m_blendDuration = instance->m_rampOut = int32_t(w * 0.2f * MDL_TIME_PER_SECOND);
            instance->m_rampIn = 0;
        }
    } else if (instance->m_blendElapsed >= instance->m_blendDuration ||
               IMdlAnimBlendRamp(instance) * instance->m_blendRatio < 0.5f) {
        // Reached when the last crossfade is over or its old pose has dropped below half.
        // Otherwise the old pose is kept fading, and only the primary changes.
        instance->m_secondary = instance->m_primary;
        instance->m_blendRatio = 1.0f;
        instance->m_blendDuration = MDL_CROSSFADE_TIME;
        instance->m_rampIn = 0;
        instance->m_rampOut = MDL_CROSSFADE_TIME;
        instance->m_blendElapsed = 0;
    }
    // The primary may be overwritten only now, after the branches above have copied it to the
    // secondary.
    instance->m_primary.flags = flags;
    instance->m_primary.seq = seq;
    instance->m_primary.time = int32_t((flags & MDL_SEQ_AT_END) ? seq->end : seq->start);
    instance->m_state |= MDL_STATE_DIRTY;
    PassKeyToChildren(instance, seq->key);
}

// If the record already has deformer slots they are updated in place; otherwise one slot is added
// for each bone listed in the matching node reference.
void MdlSeqDeformerStart(CMdlInstance* instance, const MdlSequence* seq, uint32_t subIndex, float weight,
                         uint32_t flags) {
    if (!instance->m_skel->m_seqCount)
        return;
    weight = std::min(1.0f, std::max(0.0f, weight));
    bool playing = false;
    for (ModelDeformerSlot& slot : instance->m_deformers) {
        if (slot.slot.seq != seq)
            continue;
        playing = true;
        slot.slot.flags = flags;
        instance->m_state |= MDL_STATE_DIRTY;
        if (!(flags & MDL_SEQ_FLAGS_ONLY))
            slot.slot.time = int32_t(seq->start);
    }
    if (playing)
        return;
    // The node references belong to the skeleton the sequence came from, which may be an animation
    // file of the lineage and not the instance's own.
    const CMdlSkel* skel = MdlSeqSkeleton(instance, seq);
    // Node references {u32, u32 sequence key, u32 sub-index, u32 k, k bones}, sorted by key and sub-index.
    auto refWord = [skel](uint32_t ref, uint32_t word) {
        uint32_t value;
        std::memcpy(&value, skel->m_nodeRefs[ref] + 4 * size_t(word), sizeof(value));
        return value;
    };
    // Finds the first reference not below the pair of key and sub-index. With (5,0), (5,2), (7,0),
    // asking for (5,1) stops at (5,2), which is accepted because only the key is compared
    // afterwards; asking for (5,3) stops at (7,0) and is logged as missing.
    uint32_t lo = 0, hi = skel ? skel->m_nodeRefCount : 0;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        uint32_t midKey = refWord(mid, 1), midSub = refWord(mid, 2);
        if (seq->key < midKey || (seq->key == midKey && subIndex <= midSub))
            hi = mid;
        else
            lo = mid + 1;
    }
    // The order of the tests matters: refWord reads through the skeleton and does not check its
    // index.
    if (!skel || lo >= skel->m_nodeRefCount || refWord(lo, 1) != seq->key) {
        LogWithSkeletonName(instance, "model %s has no deformers for sequence 0x%x:%d", seq->key, subIndex);
        return;
    }
    uint32_t boneCount = refWord(lo, 3);
    for (uint32_t b = 0; b < boneCount; ++b) {
        // Bones are numbered from 1 in the reference, hence the minus one: the words 2, 4, 9 from
        // the count onwards give slots for bones 3 and 8.
        ModelDeformerSlot slot = {{flags, int32_t(seq->start), seq}, refWord(lo, 4 + b) - 1, weight};
        instance->m_deformers.Add(slot);
    }
    // Keeps the slots of all playing deformers in ascending bone order. Slots of the same bone
    // have no fixed order among themselves.
    std::sort(instance->m_deformers.begin(), instance->m_deformers.end(),
              [](const ModelDeformerSlot& a, const ModelDeformerSlot& b) { return a.bone < b.bone; });
}

// ModelSeqSetFallback asserts that no table exists, so a test has to call this before it sets
// another.
void MdlSeqTestClearFallback() {
    DestroyFallback();
}

// --- The operations on handles ---

void ModelSeqStart(HModel model, uint32_t key, uint32_t flags) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        MdlSeqStartByKey(instance, key, flags);
}

// Starts exactly this record, without a search or fallback. A skeleton without sequences returns
// before the assertion on the index.
void ModelSeqStartIndex(HModel model, uint32_t index, uint32_t flags) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance || !instance->m_skel->m_seqCount)
        return;
    ASSERT_MSG(index < instance->m_skel->m_seqCount, "seqIndex < m_skel->m_seqCount");
    MdlSeqStartRecord(instance, &instance->m_skel->m_seqs[index], flags);
}

// Lays a sequence over the primary as the secondary pose, while the primary plays on. A request
// made while such a blend is running is ignored.
void ModelSeqBlend(HModel model, uint32_t index, float offset, float blendTime, float rampIn, float rampOut,
                   float ratio) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(ratio > 0 && ratio <= 1.0f, "blendRatio > 0 && blendRatio <= 1.0f");
    if (!instance || !instance->m_skel->m_seqCount)
        return;
    int32_t blend = MdlTimeFromSeconds(blendTime);
    int32_t in = MdlTimeFromSeconds(rampIn);
    int32_t out = MdlTimeFromSeconds(rampOut);
    // Summed in 64 bits so that two long ramps cannot overflow and pass the test.
    ASSERT_MSG(int64_t(in) + out <= blend, "rampInTime+rampOutTime<=blendTime");
    if (instance->m_state & MDL_STATE_BLENDING)
        return;
    ASSERT_MSG(index < instance->m_skel->m_seqCount, "seqIndex < m_skel->m_seqCount");
    const MdlSequence* seq = &instance->m_skel->m_seqs[index];
    instance->m_blendDuration = blend;
    instance->m_blendRatio = ratio;
    instance->m_blendElapsed = 0;
    // An offset beyond the end is held at the end: start 1000, end 3000 and an offset of 2500
    // units give 3000, not 3500.
    int64_t time = int64_t(seq->start) + MdlTimeFromSeconds(offset);
    instance->m_secondary = {0, int32_t(std::min<int64_t>(time, seq->end)), seq};
    instance->m_state |= MDL_STATE_DIRTY | MDL_STATE_BLENDING;
    instance->m_rampIn = in;
    instance->m_rampOut = out;
    // For the children this is an ordinary start of their primary sequence, not a blend.
    PassKeyToChildren(instance, seq->key);
}

void ModelSeqPlay(HModel model, uint32_t key, float weight, uint32_t flags) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance)
        return;
    const MdlSequence* seq = FirstOfKey(instance->m_skel, key);
    if (!seq) {
        LogWithSkeletonName(instance, "model %s has no deformers for sequence 0x%x", key, 0);
        return;
    }
    MdlSeqDeformerStart(instance, seq, 0, weight, flags);
}

void ModelSeqSetPhase(HModel model, uint32_t key, float phase) {
    CMdlInstance* instance = MdlInstanceGet(model);
    const MdlSequence* seq = instance ? FirstOfKey(instance->m_skel, key) : nullptr;
    if (!seq)
        return;
    phase = std::min(1.0f, std::max(0.0f, phase));
    // Phase 0 is the start and 1 the end: 0.25 between 1000 and 3000 gives 1500. The length is
    // taken in 64 bits because the times are unsigned.
    int32_t time = int32_t(seq->start) + int32_t(phase * float(int64_t(seq->end) - seq->start));
    for (ModelDeformerSlot& slot : instance->m_deformers) {
        if (slot.slot.seq == seq)
            slot.slot.time = time;
    }
}

void ModelSeqStop(HModel model, uint32_t key) {
    CMdlInstance* instance = MdlInstanceGet(model);
    const MdlSequence* seq = instance ? FirstOfKey(instance->m_skel, key) : nullptr;
    if (!seq)
        return;
    // Runs backwards so that a deletion shifts only slots already visited; the ordered delete
    // keeps the rest sorted by bone.
    for (uint32_t i = instance->m_deformers.Count(); i-- > 0;) {
        if (instance->m_deformers[i].slot.seq == seq)
            instance->m_deformers.DeleteOrdered(i);
    }
}

// For a handle without an instance the outputs are left untouched, so the caller should set them
// beforehand.
void ModelSeqFind(HModel model, uint32_t key, uint32_t* count, uint32_t* startIndex) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(count, "seqCount");
    ASSERT_MSG(startIndex, "seqStartIndex");
    if (instance)
        MdlSeqFind(instance->m_skel, key, count, startIndex);
}

void ModelSeqGetData(HModel model, uint32_t index, ModelSeqData* data) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(data, "data");
    if (!instance || !instance->m_skel->m_seqCount)
        return;
    if (index >= instance->m_skel->m_seqCount) {
        wchar_t* display = FileMakeDisplayName(instance->m_skel->m_fileName);
        LogMsgUnicode(2, L"Attempt to query invalid sequence %d on model %s", int32_t(index), display);
        MemFree(display);
        // Record 0 exists, since a skeleton without sequences has returned above.
        index = 0;
    }
    const MdlSequence& seq = instance->m_skel->m_seqs[index];
    data->key = seq.key;
    data->length = float(int64_t(seq.end) - seq.start) * MDL_SECONDS_PER_TIME;
    data->value = seq.value;
}

const MdlEvent* ModelSeqGetEvents(HModel model, uint32_t index, uint32_t* count) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(count, "count");
    if (!instance || index >= instance->m_skel->m_seqCount) {
        *count = 0;
        return nullptr;
    }
    *count = instance->m_skel->m_seqs[index].eventCount;
    // Points into the skeleton record's own array, so it is valid only as long as that record is.
    return instance->m_skel->m_seqs[index].events;
}

// Appends to what the array already holds. A key with several records appears once for each, side
// by side.
void ModelSeqGetKeys(HModel model, TArray<uint32_t>* keys) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(keys, "sequenceArray");
    if (!instance)
        return;
    for (uint32_t i = 0; i < instance->m_skel->m_seqCount; ++i)
        keys->Add(instance->m_skel->m_seqs[i].key);
}

// Copies the pairs {key, fallback key}, so the caller's array may go afterwards. May be called
// again only after the table has been destroyed.
void ModelSeqSetFallback(uint32_t count, const uint32_t (*pairs)[2]) {
    ASSERT_MSG(!s_fallback, "!s_fallback");
    s_fallback = MemNewObject<FallbackTable>(__FILE__, __LINE__);
    static bool s_registered = false;
    // The exit handler is registered once, even if the table is destroyed and set again.
    if (!s_registered) {
        std::atexit(DestroyFallback);
        s_registered = true;
    }
    s_fallback->table.SetSlotCount(8);
    s_fallback->entries = static_cast<FallbackEntry*>(
        MemAlloc(sizeof(FallbackEntry) * std::max(1u, count), MEM_ZERO, __FILE__, __LINE__));
    for (uint32_t i = 0; i < count; ++i) {
        // The allocation is raw zeroed memory, so each entry is constructed in place before the
        // table links it.
        FallbackEntry* entry = new (&s_fallback->entries[i]) FallbackEntry();
        entry->m_key.m_value = pairs[i][0];
        entry->m_fallback = pairs[i][1];
        s_fallback->table.Add(entry, HashDword(pairs[i][0]));
    }
}
