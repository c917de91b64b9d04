// What a slot's advance fires: the sounds of sequence events, played where the model stands and
// moved with it, and the models spawned by spawn events and linked at an action point; the sound
// values passed to every sound's script, and the time the clouds still need.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlseq.h"

namespace {

const uint32_t SOUND_EVENT_FLAGS = 0x801;
const uint32_t SOUND_EVENT_FLAGS_LOUD = 0x2801;
const uint32_t STATE_NO_SOUNDS = 0x4;
const uint32_t STATE_LOUD_SOUNDS = 0x8;
// As the largest int32 this time is never below the end of an advance, so IMdlAnimSpawnEvents
// stops before it; such an event is left to IMdlAnimSpawnAtStart.
const uint32_t SPAWN_AT_START = 0x7FFFFFFF;

// The files whose build is under way, innermost last. Only the pointers are kept.
std::vector<const wchar_t*>& Building() {
    static std::vector<const wchar_t*> files;
    return files;
}

// Slot 2 holds the placement of the instance, without its scale.
void LoadPlacement(const CMdlInstance* instance) {
    // Overwrites the current world transform, so callers push it first and pop it afterwards.
    float rows[3][4];
    ModelCalcAxes(instance->m_position, instance->m_forward, instance->m_up, 1.0f, rows);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, {rows[0][0], rows[0][1], rows[0][2], rows[0][3]},
                            {rows[1][0], rows[1][1], rows[1][2], rows[1][3]},
                            {rows[2][0], rows[2][1], rows[2][2], rows[2][3]});
}

// Needs LoadPlacement to have run: the point goes through whatever world transform is current.
SndVector WorldOf(const float local[3]) {
    GrVec3 p = {local[0], local[1], local[2]};
    GrTransformPoints(GR_TRANSFORM_WORLD, 0, 1, &p);
    return {p.x, p.y, p.z};
}

// Moves each sound to its place; closes and drops the finished ones. Whether any still plays.
bool MoveSounds(TArray<MdlSoundEntry>* entries) {
    bool playing = false;
    // The index moves on only past a sound that is kept. After a removal slot i holds another
    // entry, which must be looked at in its turn.
    for (uint32_t i = 0; i < entries->Count();) {
        MdlSoundEntry& entry = (*entries)[i];
        // A refused position is taken to mean that the sound is over, and its handle is closed
        // before the entry goes.
        if (!SndSetPosition(entry.sound, WorldOf(entry.position))) {
            HandleCloseSafe(entry.sound);
            entries->DeleteUnordered(i);
            continue;
        }
        playing = true;
        ++i;
    }
    return playing;
}

// Walks the instance and, by recursion, its linked children. The one `longest` is shared by the
// whole walk, so it ends as the maximum over the tree; `mark` sets the finishing bit on each
// instance visited.
void GatherCloudTime(CMdlInstance* instance, bool mark, float* longest) {
    if (mark)
        instance->m_state |= MDL_STATE_CLOUDS_FINISHING;
    if (instance->m_clouds) {
        for (uint32_t i = 0; i < instance->m_geom->m_cloudCount; ++i)
            *longest = std::max(*longest, GrCloudGetTimeLeft(instance->m_clouds[i].cloud));
    }
    MdlForEachChild(instance,
                    [mark, longest](MdlActionPointState*, CMdlInstance* child) { GatherCloudTime(child, mark, longest); });
}

}  // namespace

// The name is not copied, so it must outlive the guard.
MdlBuildGuard::MdlBuildGuard(const wchar_t* fileName) : m_fileName(fileName) {
    Building().push_back(fileName);
}

MdlBuildGuard::~MdlBuildGuard() {
    // Removes the last name without comparing it, so guards have to end in the reverse order of
    // their creation, as nested locals do.
    Building().pop_back();
}

bool MdlBuildGuard::UnderWay(const wchar_t* fileName) {
    for (const wchar_t* name : Building()) {
        // StrCmpI gives zero for equal names; case makes no difference.
        if (!StrCmpI(name, fileName))
            return true;
    }
    return false;
}

// Brings the sounds along with the model. The bit that asks for this is cleared first and set
// again only while a sound still plays.
void IMdlAnimSounds(CMdlInstance* instance) {
    instance->m_state &= ~MDL_STATE_SOUNDS_MOVE;
    GrTransformPush(GR_TRANSFORM_WORLD);
    LoadPlacement(instance);
    bool playing = MoveSounds(&instance->m_playingSounds);
    // The call stands left of the ||, so emitter sounds are moved even when the first list already
    // reported one playing.
    playing = MoveSounds(&instance->m_emitterSounds) || playing;
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    if (playing)
        instance->m_state |= MDL_STATE_SOUNDS_MOVE;
}

void IMdlAnimSoundEvents(CMdlInstance* instance, const MdlSequence* seq, int32_t from, int32_t to) {
    const CMdlSkel* skel = instance->m_skel;
    // The sequence must lie in this skeleton's own array, since its index is found by subtracting
    // pointers.
    if (!skel->m_soundEffectCount || (instance->m_state & STATE_NO_SOUNDS) || !seq || seq < skel->m_seqs ||
        seq >= skel->m_seqs + skel->m_seqCount)
        return;
    uint32_t index = uint32_t(seq - skel->m_seqs);
    // The sound data starts with one dword sequence number per effect; the rest of each effect
    // follows in a second run.
    const uint8_t* effects = skel->m_soundEffects + 4 * size_t(skel->m_soundEffectCount);
    auto sequenceOf = [skel](uint32_t e) { return MdlGet<uint32_t>(skel->m_soundEffects + 4 * size_t(e)); };
    uint32_t e = 0, count = skel->m_soundEffectCount;
    // A binary search that needs ascending sequence numbers. For {0, 1, 1, 3} and index 1, len
    // goes 4, 2, 1, 0 and e ends at 1, the first of the two matches.
    for (uint32_t len = count; len > 0;) {  // the first effect of the sequence
        uint32_t half = len / 2;
        if (sequenceOf(e + half) < index) {
            e += half + 1;
            len -= half + 1;
        } else {
            len = half;
        }
    }
    for (; e < count && sequenceOf(e) == index; ++e) {
        const uint8_t* effect = effects + size_t(MDL_SOUND_EFFECT_BYTES - 4) * e;
        int64_t time = MdlGet<uint32_t>(effect);
        // The window takes in `from` and leaves out `to`: for 100 to 200 an event at 100 fires and
        // one at 200 waits for the next advance, so touching windows neither repeat nor lose one.
        // Stopping here relies on ascending times within the sequence.
        if (time >= to)
            break;
        if (time < from)
            continue;
        uint32_t pathIndex = MdlGet<uint32_t>(effect + 4);
        float distance;
        int16_t local[3];
        std::memcpy(&distance, effect + 8, sizeof(distance));
        std::memcpy(local, effect + 12, sizeof(local));
        wchar_t path[MAX_PATH];
        // The index is tested before it is used; a bad event is logged and skipped, and the later
        // ones still play.
        if (pathIndex >= skel->m_soundPathCount ||
            !MdlResolveFileName(skel->m_fileName, skel->m_soundPaths[pathIndex], path, MAX_PATH)) {
            LogMsg(2, "Model: sound event %u names no sound it may play", e);
            continue;
        }
        // The entry keeps the position in model space, so that IMdlAnimSounds can place it anew
        // after the model has moved.
        MdlSoundEntry entry = {nullptr, {float(local[0]), float(local[1]), float(local[2])}};
        GrTransformPush(GR_TRANSFORM_WORLD);
        LoadPlacement(instance);
        SndVector world = WorldOf(entry.position);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        uint32_t flags = (instance->m_state & STATE_LOUD_SOUNDS) ? SOUND_EVENT_FLAGS_LOUD : SOUND_EVENT_FLAGS;
        entry.sound = SndPlay3d(path, flags, world, distance);
        // A new sound gets the values set so far, because ModelSetSoundValue reaches only sounds
        // that are already in the lists.
        for (const MdlSoundValue& value : instance->m_soundValues)
            SndSetScriptValue(entry.sound, value.key, value.value);
        instance->m_playingSounds.Add(entry);
        instance->m_state |= MDL_STATE_SOUNDS_MOVE;
    }
}

void IMdlAnimSpawn(CMdlInstance* instance, uint32_t fileIndex, bool follower) {
    const CMdlSkel* skel = instance->m_skel;
    wchar_t path[MAX_PATH];
    if (fileIndex >= skel->m_spawnFileCount ||
        !MdlResolveFileName(skel->m_fileName, skel->m_spawnFiles[fileIndex], path, MAX_PATH)) {
        LogMsg(2, "Model: spawn event names file %u, which it may not open", fileIndex);
        return;
    }
    // Without this test a model that spawns itself, directly or through others, would be created
    // within its own creation without end.
    if (MdlBuildGuard::UnderWay(path)) {
        wchar_t* display = FileMakeDisplayName(path);
        LogMsgUnicode(2, L"Model: '%s' spawns itself while it is built; left out", display);
        MemFree(display);
        return;
    }
    const float origin[3] = {0, 0, 0};
    HModel model = ModelCreateFromFile(path, origin);
    // A type id of zero leaves the new model unlinked; its handle is closed either way.
    if (uint32_t typeId = ModelGetSkeletonTypeId(model))
        MdlLink(instance, typeId, MdlInstanceGet(model), follower ? MODEL_LINK_FOLLOWER : 0);
    HandleClose(model);
}

void IMdlAnimSpawnEvents(CMdlInstance* instance, const MdlSequence* seq, int32_t from, int32_t to) {
    const CMdlSkel* skel = MdlSeqSkeleton(instance, seq);
    if (!skel || !skel->m_spawnEventCount)
        return;
    uint32_t count = skel->m_spawnEventCount;
    // The search only gives the starting place, so the loop still tests each time against `from`.
    for (uint32_t e = IMdlAnimKeyIndex(skel->m_spawnTimes, count, from); e < count; ++e) {
        int64_t time = int32_t(skel->m_spawnTimes[e]);
        if (time >= to)
            break;
        // A nonzero first value of the pair suppresses the event.
        if (time >= from && !skel->m_spawnValues[2 * e])
            IMdlAnimSpawn(instance, skel->m_spawnValues[2 * e + 1], skel->m_spawnTimes[e] != SPAWN_AT_START);
    }
}

void IMdlAnimSpawnAtStart(CMdlInstance* instance) {
    const CMdlSkel* skel = instance->m_skel;
    uint32_t last = skel->m_spawnEventCount;
    // Only the last event is looked at, as the largest time sorts to the end. With 3 events that
    // is time 2, with its skip at value 4 and its file at value 5.
    if (!last || skel->m_spawnTimes[last - 1] != SPAWN_AT_START || skel->m_spawnValues[2 * (last - 1)])
        return;
    IMdlAnimSpawn(instance, skel->m_spawnValues[2 * (last - 1) + 1], false);
}

float IMdlAnimCloudTime(CMdlInstance* instance, bool mark) {
    // Starting from zero makes a model without clouds report no time left.
    float longest = 0.0f;
    GatherCloudTime(instance, mark, &longest);
    return longest;
}

float ModelGetCloudTime(HModel model, uint32_t mark) {
    CMdlInstance* instance = MdlInstanceGet(model);
    return instance ? IMdlAnimCloudTime(instance, mark != 0) : 0.0f;
}

void ModelSetSoundValue(HModel model, uint32_t key, int32_t value) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance)
        return;
    // The values are kept in ascending key order, one entry per key.
    TArray<MdlSoundValue>& values = instance->m_soundValues;
    uint32_t at = 0;
    while (at < values.Count() && values[at].key < key)
        ++at;
    if (at < values.Count() && values[at].key == key) {
        // An unchanged value returns before any sound is touched.
        if (values[at].value == value)
            return;
        values[at].value = value;
    } else {
        // Adding makes room for one more, the tail moves up, and the freed slot is filled. Putting
        // key 4 into {2, 5, 9}: at = 1, the two entries 5 and 9 move to slots 2 and 3, and 4 goes
        // into slot 1.
        values.Add({key, value});
        values.Move(at + 1, at, values.Count() - 1 - at);
        values[at] = {key, value};
    }
    for (const MdlSoundEntry& entry : instance->m_playingSounds)
        SndSetScriptValue(entry.sound, key, value);
    for (const MdlSoundEntry& entry : instance->m_emitterSounds)
        SndSetScriptValue(entry.sound, key, value);
}
