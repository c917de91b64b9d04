// A sound's sync points (aud_soundi.h): a list sorted by offset between two sentinels made on
// first use, the first at offset 0 and the last at 0xFFFFFFFF.
#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_string.h"

namespace {

// Room for a name, its closing zero included.
const uint32_t NAME_CHARS = 256;

// The name lies right behind the point in the same block, so one free releases both. The cleared
// memory also gives a head sentinel its offset of 0.
AudSyncPoint* NewPoint(bool named) {
    size_t bytes = sizeof(AudSyncPoint) + (named ? NAME_CHARS : 0);
    AudSyncPoint* point = static_cast<AudSyncPoint*>(AudMemCalloc(bytes, __FILE__, __LINE__, 0));
    if (point && named)
        point->name = reinterpret_cast<char*>(point + 1);
    return point;
}

// Makes both sentinels or neither, and does nothing when they exist, so each add can call it.
AudResult MakeSentinels(AudSound* sound) {
    if (sound->syncHead)
        return AudResOk;
    AudSyncPoint* head = NewPoint(false);
    AudSyncPoint* tail = NewPoint(false);
    if (!head || !tail) {
        AudMemFree(head, __FILE__, __LINE__, 0);
        AudMemFree(tail, __FILE__, __LINE__, 0);
        return AudResNoMemory;
    }
    head->next = tail;
    tail->prev = head;
    tail->sortOffset = tail->offset = 0xFFFFFFFF;
    sound->syncHead = head;
    sound->syncTail = tail;
    return AudResOk;
}

// Points that count for `sound`: all of them, or a shared sub-stream's own sub-sound's.
bool Counts(const AudSound* sound, const AudSyncPoint* point) {
    const AudSound* owner = sound->parent && sound->parent->sharedSubstream == sound ? sound : nullptr;
    // For a sound that is not a shared sub-stream `owner` is null and each point counts.
    return !owner || point->subsound == sound->subsoundIndex;
}

}  // namespace

// Walks the list instead of using `syncPointCount`, which also includes points of other
// sub-sounds. Without sentinels the answer is 0.
AudResult IAudSoundGetSyncPointCount(AudSound* sound, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    int32_t n = 0;
    if (sound->syncHead) {
        for (AudSyncPoint* p = sound->syncHead->next; p != sound->syncTail; p = p->next)
            n += Counts(sound, p) ? 1 : 0;
    }
    *count = n;
    return AudResOk;
}

AudResult IAudSoundGetSyncPoint(AudSound* sound, int32_t index, AudSyncPoint** point) {
    if (!point)
        return AudResInvalidParam;
    int32_t count = 0;
    IAudSoundGetSyncPointCount(sound, &count);
    // Also covers a sound without a list: its count is 0, so every index is refused before
    // `syncHead` is used.
    if (index < 0 || index >= count)
        return AudResInvalidParam;
    for (AudSyncPoint* p = sound->syncHead->next; p != sound->syncTail; p = p->next) {
        // The index goes down only on points that count: for index 1, the first such point is
        // passed over and the second returned.
        if (Counts(sound, p) && index-- == 0) {
            *point = p;
            return AudResOk;
        }
    }
    return AudResInvalidParam;
}

AudResult IAudSoundGetSyncPointInfo(AudSound* sound, AudSyncPoint* point, char* name, int32_t nameChars,
                                    uint32_t* offset, uint32_t unit) {
    if (!point || (!offset && !name))
        return AudResInvalidParam;
    if (name && nameChars > 0) {
        // Copies at most one character less than the buffer holds, then closes it, so a long name
        // is cut but still terminated.
        AudStrNCpy(name, point->name ? point->name : "", size_t(nameChars) - 1);
        name[nameChars - 1] = 0;
    }
    if (offset) {
        // Offsets are kept in samples, so this unit needs no conversion.
        if (unit == AUD_TIME_PCM)
            *offset = point->offset;
        else if (unit == AUD_TIME_PCM_BYTES || unit == AUD_TIME_MS)
            *offset = IAudSoundFromSamples(sound, point->offset, unit);
        else
            return AudResInvalidParam;
    }
    return AudResOk;
}

// Converts the offset to samples and links a new point into the sorted list. An unknown unit is
// refused before anything is allocated.
AudResult IAudSoundAddSyncPoint(AudSound* sound, uint32_t offset, uint32_t unit, const char* name,
                                AudSyncPoint** out, int32_t subsound, bool reindex) {
    uint32_t samples;
    if (unit == AUD_TIME_PCM)
        samples = offset;
    else if (unit == AUD_TIME_PCM_BYTES)
        samples = IAudSoundToSamples(sound, offset, unit);
    else if (unit == AUD_TIME_MS)
        samples = uint32_t(double(offset) * double(sound->defaultFrequency) * 0.001);
    else
        return AudResInvalidParam;
    AudResult result = MakeSentinels(sound);
    if (result != AudResOk)
        return result;
    AudSyncPoint* point = NewPoint(name != nullptr);
    if (!point)
        return AudResNoMemory;
    // One character less than the room there is, so the zeroed last byte ends the name.
    if (name)
        AudStrNCpy(point->name, name, NAME_CHARS - 1);
    point->offset = point->sortOffset = samples;
    point->subsound = subsound;
    // Before the first point with a larger offset; found from the tail, where points that arrive
    // in order (a file's cue list) go at once.
    AudSyncPoint* before = sound->syncTail;
    // The comparison is strict, so equal offsets keep their order of arrival: adding 200 to 100,
    // 200, 300 puts it after the existing 200. The head check ends the walk at the front.
    while (before->prev != sound->syncHead && before->prev->sortOffset > samples)
        before = before->prev;
    point->next = before;
    // `before->prev` is still the old neighbour here and in the next step; it may be overwritten
    // only last.
    point->prev = before->prev;
    before->prev->next = point;
    before->prev = point;
    sound->syncPointCount++;
    // A caller adding many points can pass false and number them once at the end; until then
    // `index` is not up to date.
    if (reindex)
        IAudSoundReindexSyncPoints(sound);
    if (out)
        *out = point;
    return AudResOk;
}

// The sentinels are refused because every walk relies on them. The points that remain keep their
// `index` until the next reindexing.
AudResult IAudSoundDeleteSyncPoint(AudSound* sound, AudSyncPoint* point) {
    if (!point || point == sound->syncHead || point == sound->syncTail)
        return AudResInvalidParam;
    point->prev->next = point->next;
    point->next->prev = point->prev;
    AudMemFree(point, __FILE__, __LINE__, 0);
    sound->syncPointCount--;
    return AudResOk;
}

// Numbers from 0 the points that count for this sound, in list order; others keep the number they
// had.
void IAudSoundReindexSyncPoints(AudSound* sound) {
    if (!sound->syncHead)
        return;
    int32_t index = 0;
    for (AudSyncPoint* p = sound->syncHead->next; p != sound->syncTail; p = p->next) {
        if (Counts(sound, p))
            p->index = index++;
    }
}

void IAudSoundFreeSyncPoints(AudSound* sound) {
    if (!sound->syncHead)
        return;
    AudSyncPoint* p = sound->syncHead;
    while (p) {
        // The successor is read before the point is freed, and the tail ends the walk.
        AudSyncPoint* next = p == sound->syncTail ? nullptr : p->next;
        AudMemFree(p, __FILE__, __LINE__, 0);
        p = next;
    }
    // Null sentinels mark the list as absent, so a later add builds a new one.
    sound->syncHead = sound->syncTail = nullptr;
    sound->syncPointCount = 0;
}
