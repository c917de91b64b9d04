// The per-frame steps of an instance's attachments: material colours from colour tracks,
// visibility switches, clouds, lightning, streaks and light animations, and the emitters the
// action point pass places. Indices the file gives are checked where they are used: a bad one
// leaves its object alone.
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlseq.h"

namespace {

// Moves an instance's attachments on by one step, reading packed file records through word and
// byte offsets and pushing the results to the render model, clouds, lightning, streaks and lights.
// The step functions share the instance's state: visibility tracks switch the action point flags
// that clouds and lightning test, and the applied alpha scales both part and streak colours.
// IMdlAnimPointEmitters is called from the bone pass while slot 2 holds a bone's matrix, and it
// leaves the streak drifts that IMdlAnimStreaks reads. Colours, lights and visibility take the
// primary sequence's time, except for colour tracks that run freely on the model clock.
const int32_t CLOUD_STEP = 500;
const uint32_t MTL_NO_TRACK_ON_EFFECTS = 0x1;
const uint32_t MTL_SYNCED_TRACK = 0x4;
const uint32_t LIGHTNING_AT_VECTOR = 0x2;
const uint32_t LIGHTNING_TARGET_HEIGHT = 0x1;
const uint32_t STREAK_SYNCED_COLOR = 0x8;
// The masks are 32-bit words, and shifting 1u by 32 or more is undefined in C++, so bit numbers
// are held below this before they are used.
const uint32_t MAX_MASK_BITS = 32;
// The four streak constants are word indices into a streak record, not byte offsets: a drift is
// three floats, so the one at word 4 covers bytes 16 to 27 and the one at word 7 starts at byte
// 28.
const uint32_t STREAK_POINT_A = 2;
const uint32_t STREAK_POINT_B = 3;
const uint32_t STREAK_DRIFT_A = 4;
const uint32_t STREAK_DRIFT_B = 7;
// Six words: the light's number, one word not read here, and at words 2 to 5 the key counts for
// colour, intensity, near and far. The key data follows directly.
const uint32_t LIGHT_ANIM_HEADER = 24;

enum VisAction : uint32_t {
    VIS_PART = 0,
    VIS_LIGHT = 1,
    VIS_CLOUD = 2,
    VIS_ACTION_POINT = 3,
    VIS_CLOTH = 4,
    VIS_PART_TOO = 5,
};

int32_t TimeAt(const uint8_t* times, uint32_t k) {
    return MdlGet<int32_t>(times + 4 * size_t(k));
}

// Truncates rather than rounds: from 10 to 20 at 0.55 gives 15. The result stays between the two
// bytes only while f is within 0 to 1.
uint8_t LerpByte(uint8_t a, uint8_t b, float f) {
    return uint8_t(int32_t(float(a) + f * (float(b) - float(a))));
}

// Gives null both when the instance has no action points and when the index is past their count.
// The two helpers below turn that into "not visible" and the zero position, so their callers can
// pass an index straight from a file record.
const MdlActionPointState* PointOf(const CMdlInstance* instance, uint32_t index) {
    const MdlActionPoints* points = instance->m_actionPoints;
    return points && index < points->count ? &points->states[index] : nullptr;
}

bool PointVisible(const CMdlInstance* instance, uint32_t index) {
    const MdlActionPointState* point = PointOf(instance, index);
    return point && point->visible;
}

GrVec3 PointPosition(const CMdlInstance* instance, uint32_t index) {
    const MdlActionPointState* point = PointOf(instance, index);
    return point ? GrVec3{point->position[0], point->position[1], point->position[2]} : GrVec3{0, 0, 0};
}

// The inverse of slot 2, which bone scale tracks may have scaled unevenly.
GrMatrix SlotInverse() {
    GrMatrix inverse = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    GrMatrixInvert(&inverse);
    return inverse;
}

// A material vector taken into the frame of slot 2.
GrVec3 ParamInSlot(const CMdlInstance* instance, uint32_t index) {
    const float* v = instance->m_materialParams[index];
    return GrMatrixTransformPoint(SlotInverse(), {v[0], v[1], v[2]});
}

// The flag word and colour track of material `index` as colour animation sees them.
bool MaterialTrack(const CMdlGeom* geom, uint32_t index, uint32_t* flags, uint32_t* track) {
    const MdlLayeredMtls& layered = geom->m_layeredMtls;
    if (index < layered.mtlCount) {
        *flags = layered.mtls[index].flags;
        *track = layered.mtls[index].pixelShaderId ? 0 : layered.mtls[index].trackNumber;
        return true;
    }
    index -= layered.mtlCount;
    if (index < geom->m_binaryMtls.mtlCount) {
        *flags = geom->m_binaryMtls.mtls[index].flags;
        *track = geom->m_binaryMtls.mtls[index].trackNumber;
        return true;
    }
    return false;
}

uint32_t MeshMaterialIndex(const CMdlGeom* geom, uint32_t mesh) {
    return MdlRecordWord(geom->m_geoHdrs[mesh], 0) & 0xFFFF;
}

// A part with a usable colour track is coloured on each call, since its colour moves with time.
// One without is written only when `dirty` says the base colour changed. An effect part whose
// material opts out of tracks is left alone even then.
void ColorPart(CMdlInstance* instance, uint32_t part, uint32_t material, const CMdlSkel* tracks, float factor,
               uint32_t base, bool dirty, bool effectPart) {
    uint32_t flags = 0, track = 0;
    bool known = MaterialTrack(instance->m_geom, material, &flags, &track);
    if (effectPart && (flags & MTL_NO_TRACK_ON_EFFECTS))
        return;
    uint32_t color = base;
    // The track number comes from the file and counts from 1, so zero and anything above the
    // table's count fall through to the base colour.
    if (known && track && tracks && track <= tracks->m_colorTracks.count) {
        const uint8_t* record = tracks->m_colorTracks.tracks[track - 1];
        color =
            IMdlAnimColorTrack(record, IMdlAnimTrackTime(instance, record, (flags & MTL_SYNCED_TRACK) != 0), factor);
    } else if (!dirty) {
        return;
    }
    GrModelSetPartColor(instance->m_grModel, part, &color);
}

void ShowPart(CMdlInstance* instance, uint32_t part, bool on) {
    GrModelSetPartVisible(instance->m_grModel, part, on);
    // The effect model numbers its parts as the main model does here, so the same index is
    // switched on both to keep them in step.
    if ((instance->m_state & MDL_STATE_VIEW_BONES) && instance->m_grEffectModel)
        GrModelSetPartVisible(instance->m_grEffectModel, part, on);
}

bool Within(uint32_t index, uint32_t count, const char* what) {
    if (index < count)
        return true;
    LogMsg(2, "Model: a visibility action names %s %u of %u", what, index, count);
    return false;
}

// A list is a count word followed by pairs of type and index, so action 1 sits at words 3 and 4.
// An index out of range is logged and skipped, and the remaining actions still run.
void RunVisActions(CMdlInstance* instance, const uint8_t* list, bool on) {
    const CMdlGeom* geom = instance->m_geom;
    // Lightning and streak parts come last in the part numbering, so this sum is the bound for
    // actions that name a part directly.
    uint32_t parts = MdlFirstLightningPart(instance) + geom->m_lightningSystemCount + geom->m_streakSystemCount;
    uint32_t points = instance->m_actionPoints ? instance->m_actionPoints->count : 0;
    uint32_t count = MdlRecordWord(list, 0);
    for (uint32_t a = 0; a < count; ++a) {
        uint32_t type = MdlRecordWord(list, 1 + 2 * a), index = MdlRecordWord(list, 2 + 2 * a);
        switch (type) {
        case VIS_PART:
        case VIS_PART_TOO:
            if (Within(index, parts, "part"))
                ShowPart(instance, index, on);
            break;
        // Cloth indices count from the first cloth part. They are checked against the cloth count
        // before the mesh and cloud parts are added; checking the sum against all parts would let
        // a bad index reach a lightning or streak part.
        case VIS_CLOTH:
            if (Within(index, instance->m_clothParts, "cloth"))
                ShowPart(instance, geom->m_geoCount + instance->m_cloudParts + index, on);
            break;
        // Without a light array the bound is 0, so Within refuses the index before the array is
        // touched. A single null light is passed over without a message.
        case VIS_LIGHT:
            if (Within(index, instance->m_lights ? geom->m_lightCount : 0, "light") && instance->m_lights[index])
                on ? GrLightEnable(instance->m_lights[index]) : GrLightDisable(instance->m_lights[index]);
            break;
        case VIS_CLOUD:
            if (Within(index, instance->m_clouds ? geom->m_cloudCount : 0, "cloud"))
                instance->m_clouds[index].active = on;
            break;
        case VIS_ACTION_POINT:
            if (Within(index, points, "action point"))
                instance->m_actionPoints->states[index].visible = on;
            break;
        default:
            LogMsg(2, "Model: visibility action of type %u left out", type);
            break;
        }
    }
}

}  // namespace

// A synced track follows the primary sequence. Otherwise the clock wraps over the distance between
// first and last key: with keys at 0, 400 and 1000, a clock of 2350 gives 350.
int32_t IMdlAnimTrackTime(const CMdlInstance* instance, const uint8_t* track, bool synced) {
    if (synced)
        return instance->m_primary.time;
    uint32_t count = MdlRecordWord(track, 1);
    if (!count)
        return 0;
    // Subtracting in 64 bits keeps distant key times from overflowing. A single key, or times that
    // do not rise, give a span of zero or less, which is answered with 0 instead of a division by
    // zero.
    int64_t span = int64_t(TimeAt(track + 8, count - 1)) - TimeAt(track + 8, 0);
    return span > 0 ? int32_t(uint32_t(MdlClock()) % uint64_t(span)) : 0;
}

// The record holds two header words, `count` times, then `count` four-byte colours. With 3 keys
// the times start at byte 8 and the colours at byte 20, so key 1's colour is at byte 24. Only the
// alpha byte is scaled by `factor`.
uint32_t IMdlAnimColorTrack(const uint8_t* track, int32_t t, float factor) {
    // With no keys there is nothing to sample, so the part is white and takes its alpha from
    // `factor` alone.
    uint32_t count = MdlRecordWord(track, 1);
    if (!count)
        return uint32_t(int32_t(factor * 255.0f)) << 24 | 0xFFFFFF;
    uint32_t index = 0;
    float fraction = 0.0f;
    IMdlAnimKeyFind(track + 8, count, t, &index, &fraction);
    const uint8_t* c0 = track + 8 + 4 * size_t(count) + 4 * size_t(index);
    // A lone key has no successor, so it is blended with itself. With more keys, `index` must be
    // at most count - 2 for this read to stay among the colours.
    const uint8_t* c1 = count > 1 ? c0 + 4 : c0;
    uint8_t out[4];
    for (int b = 0; b < 3; ++b)
        out[b] = LerpByte(c0[b], c1[b], fraction);
    out[3] = uint8_t(int32_t(factor * (float(c0[3]) + fraction * (float(c1[3]) - float(c0[3])))));
    // The bytes are copied in memory order, which on a little-endian machine puts byte 3, the
    // alpha, in the top eight bits, matching the layout of the base colour.
    uint32_t color;
    std::memcpy(&color, out, sizeof(color));
    return color;
}

void IMdlAnimColors(CMdlInstance* instance) {
    const float* v = instance->m_materialParams[3];
    // Truncates: 0.5 becomes 127 and 1.0 becomes 255.
    auto byte = [](float x) { return uint32_t(uint8_t(int32_t(255.0f * x))); };
    uint32_t base = instance->m_appliedAlpha << 24 | byte(v[0]) << 16 | byte(v[1]) << 8 | byte(v[2]);
    float factor = float(instance->m_appliedAlpha) / 255.0f;
    bool dirty = (instance->m_state & MDL_STATE_COLORS_DIRTY) != 0;
    instance->m_state &= ~MDL_STATE_COLORS_DIRTY;
    if ((instance->m_state & MDL_STATE_NO_MATERIAL_COLOR) || !instance->m_grModel)
        return;
    // Tracks are taken from the skeleton of the running primary sequence. If there is none,
    // ColorPart gets null and falls back to the base colour.
    const CMdlSkel* tracks = MdlSeqSkeleton(instance, instance->m_primary.seq);
    const CMdlGeom* geom = instance->m_geom;
    // One running number over meshes, clouds, cloths and lightning, in the render model's part
    // order. It advances even when ColorPart returns early, so a skipped part does not shift those
    // after it. Changing the order of these loops would colour the wrong parts.
    uint32_t part = 0;
    for (uint32_t g = 0; g < geom->m_geoCount; ++g)
        ColorPart(instance, part++, MeshMaterialIndex(geom, g), tracks, factor, base, dirty, false);
    for (uint32_t c = 0; c < instance->m_cloudParts; ++c)
        ColorPart(instance, part++, MdlRecordWord(geom->m_sClouds + size_t(MDL_CLOUD_BYTES) * c, 2), tracks, factor,
                  base, dirty, true);
    for (uint32_t c = 0; c < instance->m_clothParts; ++c)
        ColorPart(instance, part++, MdlClothMaterial(instance, c), tracks, factor, base, dirty, false);
    for (uint32_t l = 0; instance->m_lightnings && l < geom->m_lightningSystemCount; ++l)
        ColorPart(instance, part++, MdlRecordWord(geom->m_lightning + size_t(MDL_LIGHTNING_SYSTEM_BYTES) * l, 1),
                  tracks, factor, base, dirty, true);
}

void IMdlAnimVisibility(CMdlInstance* instance) {
    const CMdlSkel* skel = MdlSeqSkeleton(instance, instance->m_primary.seq);
    const CMdlGeom* geom = instance->m_geom;
    if (!skel)
        return;
    // Track i needs its keys from the skeleton and its action list from the geometry, so only the
    // numbers both have are run, and no more than the state word has bits.
    uint32_t tracks = skel->m_visTrackCount < geom->m_visTrackCount ? skel->m_visTrackCount : geom->m_visTrackCount;
    if (tracks > MAX_MASK_BITS)
        tracks = MAX_MASK_BITS;
    for (uint32_t i = 0; i < tracks; ++i) {
        const uint8_t* track = skel->m_visTracks[i];
        uint32_t bitNumber = MdlRecordWord(track, 0), keys = MdlRecordWord(track, 1), initial = MdlRecordWord(track, 2);
        bool considered = bitNumber < MAX_MASK_BITS && (instance->m_visibilityBits >> bitNumber & 1);
        // Keys act as toggles, so the parity of the key index is compared with the initial word.
        // With an initial word of 1, index 2 gives on and index 3 gives off; with 0 it is the
        // other way round. A track without keys is off.
        bool on =
            considered && keys && (IMdlAnimKeyIndex(track + 12, keys, instance->m_primary.time) & 1) != (initial != 0);
        // Bit i remembers what the track last did. The action list runs only when the state
        // changes, so it is not repeated each frame and is undone once when the track turns off.
        bool shown = instance->m_visibilityBits >> i & 1;
        if (on && !shown) {
            instance->m_visibilityBits |= 1u << i;
            RunVisActions(instance, geom->m_visTracks[i], true);
        } else if (!on && shown) {
            instance->m_visibilityBits &= ~(1u << i);
            RunVisActions(instance, geom->m_visTracks[i], false);
        }
    }
}

// Time is saved up and spent in steps of at least CLOUD_STEP: three deltas of 200 return true
// twice, and the third updates the clouds with all 600. The result tells whether anything is still
// active, and is true while a step is pending because nothing has been tested yet.
bool IMdlAnimClouds(CMdlInstance* instance, int32_t delta) {
    const CMdlGeom* geom = instance->m_geom;
    if (!instance->m_clouds)
        return false;
    instance->m_cloudTime += delta;
    if (instance->m_cloudTime < CLOUD_STEP)
        return true;
    bool active = false;
    TArray<bool> enabled;
    enabled.SetCount(geom->m_emitterCount);
    TArray<uint32_t> first;
    first.SetCount(geom->m_cloudCount);
    // Each emitter's state is worked out once, in file order. It needs both its cloud switched on
    // and its action point visible, so a bad point index simply leaves it off.
    for (uint32_t e = 0; e < geom->m_emitterCount; ++e) {
        const uint8_t* emitter = geom->m_emitters + size_t(MDL_EMITTER_BYTES) * e;
        uint32_t cloud = geom->m_emitterClouds[e];
        enabled[e] = instance->m_clouds[cloud].active && PointVisible(instance, emitter[16]);
        active |= enabled[e];
    }
    GrVec3 wind = MdlWindVector();
    // Uses the whole time saved up, not just the last delta, so it must be read before the counter
    // is cleared below.
    float seconds = float(instance->m_cloudTime) * MDL_SECONDS_PER_TIME;
    for (uint32_t c = 0; c < geom->m_cloudCount; ++c) {
        // A cloud's emitters by their place among its own.
        TArray<bool> own;
        own.SetCount(MdlRecordWord(geom->m_sClouds + size_t(MDL_CLOUD_BYTES) * c, 20));
        // Regroups the file-order states by cloud: emitters belonging to clouds 0, 1, 0 with
        // places 0, 0, 1 give cloud 0 the first and third states. The place is checked against the
        // count the cloud's own record states.
        for (uint32_t e = 0; e < geom->m_emitterCount; ++e) {
            if (geom->m_emitterClouds[e] == c && geom->m_emitterOrdinals[e] < own.Count())
                own[geom->m_emitterOrdinals[e]] = enabled[e];
        }
        active |= GrCloudUpdate(instance->m_clouds[c].cloud, seconds, wind, own.Count(), own.Ptr());
    }
    instance->m_cloudTime = 0;
    return active;
}

// Both cursors only move forward and stop at the first record naming another point. The records
// must therefore be in action point order and the calls must come with rising points, each pass
// starting from zero. A record out of order stops its cursor for the rest of the pass. `local` is
// the point's position within the bone.
void IMdlAnimPointEmitters(CMdlInstance* instance, uint32_t point, const GrVec3& local, uint32_t* emitter,
                           uint32_t* streak) {
    const CMdlGeom* geom = instance->m_geom;
    for (; instance->m_clouds && *emitter < geom->m_emitterCount; ++*emitter) {
        const uint8_t* record = geom->m_emitters + size_t(MDL_EMITTER_BYTES) * *emitter;
        if (record[16] != point)
            break;
        uint32_t cloud = geom->m_emitterClouds[*emitter];
        int32_t transform = MdlGet<int32_t>(geom->m_sClouds + size_t(MDL_CLOUD_BYTES) * cloud + 4);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, local);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrModelLoadTransform(instance->m_grModel, transform < 0 ? geom->m_transformCount : 0);
        // Into the frame the cloud is placed by.
        GrTransformPopInverse(GR_TRANSFORM_WORLD);
        GrCloudSetEmitterTransform(instance->m_clouds[cloud].cloud, geom->m_emitterOrdinals[*emitter]);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    for (; instance->m_streakStates && *streak < geom->m_streakCount; ++*streak) {
        const uint8_t* record = geom->m_streaks + size_t(MDL_STREAK_BYTES) * *streak;
        if (MdlRecordWord(record, STREAK_POINT_A) != point)
            break;
        MdlStreakState& state = instance->m_streakStates[*streak];
        // The drifts are reloaded from the record each time because the call after the loop
        // transforms them in place. Turning last frame's result again would add up the rotations.
        for (uint32_t k = 0; k < 2; ++k) {
            uint32_t word = k ? STREAK_DRIFT_B : STREAK_DRIFT_A;
            state.drift[k] = {MdlGet<float>(record + 4 * word), MdlGet<float>(record + 4 * word + 4),
                              MdlGet<float>(record + 4 * word + 8)};
        }
        GrTransformVectors(GR_TRANSFORM_WORLD, 0, 2, state.drift);
    }
}

void IMdlAnimLightning(CMdlInstance* instance, int32_t delta) {
    const CMdlGeom* geom = instance->m_geom;
    if (!instance->m_lightnings)
        return;
    // The end records of all systems lie in one run, so these two go on from system to system
    // while j restarts: if system 0 has 2 sources, system 1 starts at record 2.
    uint32_t source = 0, target = 0;
    for (uint32_t i = 0; i < geom->m_lightningSystemCount; ++i) {
        const uint8_t* system = geom->m_lightning + size_t(MDL_LIGHTNING_SYSTEM_BYTES) * i;
        HGrLightning lightning = instance->m_lightnings[i];
        uint32_t flags = MdlRecordWord(system, 0), sourceMask = 0, targetMask = 0;
        for (uint32_t j = 0; j < MdlRecordWord(system, 10); ++j, ++source) {
            const uint8_t* r = geom->m_lightningSources + size_t(MDL_LIGHTNING_SOURCE_BYTES) * source;
            uint32_t point = MdlRecordWord(r, 0);
            // The flag replaces the point's position with a material vector, but visibility below
            // still comes from the point. A bad point index gives the zero position and no mask
            // bit.
            GrVec3 at = (flags & LIGHTNING_AT_VECTOR) ? ParamInSlot(instance, 1) : PointPosition(instance, point);
            // The mask holds one bit per end of this system. Ends from 32 on are still placed
            // below but have no bit.
            if (PointVisible(instance, point) && j < MAX_MASK_BITS)
                sourceMask |= 1u << j;
            uint32_t shape = MdlRecordWord(r, 1) < GR_LIGHTNING_ENDS ? MdlRecordWord(r, 1) : 0;
            GrLightningSetSource(lightning, j, shape, MdlGet<float>(r + 8),
                                 {MdlGet<float>(r + 12), MdlGet<float>(r + 16)}, at, MdlRecordWord(r, 5));
        }
        for (uint32_t j = 0; j < MdlRecordWord(system, 11); ++j, ++target) {
            const uint8_t* r = geom->m_lightningTargets + size_t(MDL_LIGHTNING_TARGET_BYTES) * target;
            uint32_t point = MdlRecordWord(r, 0);
            GrVec3 at = (flags & LIGHTNING_AT_VECTOR) ? ParamInSlot(instance, 2) : PointPosition(instance, point);
            // Only the height is taken from the material vector here; x and y stay as chosen
            // above.
            if (flags & LIGHTNING_TARGET_HEIGHT)
                at.z = ParamInSlot(instance, 2).z;
            if (PointVisible(instance, point) && j < MAX_MASK_BITS)
                targetMask |= 1u << j;
            uint32_t shape = MdlRecordWord(r, 1) < GR_LIGHTNING_ENDS ? MdlRecordWord(r, 1) : 0;
            GrLightningSetTarget(lightning, j, shape, {MdlGet<float>(r + 8), MdlGet<float>(r + 12)}, at);
        }
        GrLightningUpdate(lightning, float(delta) * MDL_SECONDS_PER_TIME, sourceMask, targetMask);
    }
}

// Needs the bone pass to have run first, because the point positions and drifts it reads were
// written there in slot 2's space. Each emitter is then taken into the frame its streak system is
// placed by.
void IMdlAnimStreaks(CMdlInstance* instance, int32_t delta) {
    const CMdlGeom* geom = instance->m_geom;
    if (!instance->m_streaks)
        return;
    float seconds = float(delta) * MDL_SECONDS_PER_TIME;
    float factor = float(instance->m_appliedAlpha) / 255.0f;
    const MdlTrackTable& tracks = instance->m_skel->m_colorTracks;
    std::vector<uint32_t> emitters(geom->m_streakSystemCount, 0);
    for (uint32_t e = 0; e < geom->m_streakCount; ++e) {
        const uint8_t* record = geom->m_streaks + size_t(MDL_STREAK_BYTES) * e;
        uint32_t system = MdlRecordWord(record, 1);
        // An emitter's number within its own system: records naming systems 0, 1, 0 get 0, 0, 1.
        uint32_t index = emitters[system]++;
        int32_t transform = MdlGet<int32_t>(geom->m_streakSystems + size_t(MDL_STREAK_SYSTEM_BYTES) * system + 8);
        const MdlStreakState& state = instance->m_streakStates[e];
        // The placing transform is loaded over the top of slot 2 only to be inverted, so the push
        // and pop keep the caller's matrix. The inverse has to be taken before the pop.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrModelLoadTransform(instance->m_grModel, transform < 0 ? geom->m_transformCount : uint32_t(transform));
        GrMatrix inverse = SlotInverse();
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        GrStreakUpdateEmitter(
            instance->m_streaks[system], index, seconds,
            GrMatrixTransformPoint(inverse, PointPosition(instance, MdlRecordWord(record, STREAK_POINT_A))),
            GrMatrixTransformVector(inverse, state.drift[0]),
            GrMatrixTransformPoint(inverse, PointPosition(instance, MdlRecordWord(record, STREAK_POINT_B))),
            GrMatrixTransformVector(inverse, state.drift[1]));
        // Zero means the emitter has no colour track. Without a usable one, its colour is not
        // touched here.
        if (state.colorTrack && state.colorTrack <= tracks.count) {
            const uint8_t* track = tracks.tracks[state.colorTrack - 1];
            bool synced = (record[0] & STREAK_SYNCED_COLOR) != 0;
            GrStreakSetColor(instance->m_streaks[system], index,
                             IMdlAnimColorTrack(track, IMdlAnimTrackTime(instance, track, synced), factor));
        }
    }
    // Bounds are refreshed once per system, after all emitters have moved, since one system's
    // emitters may be scattered through the records.
    for (uint32_t s = 0; s < geom->m_streakSystemCount; ++s)
        GrStreakUpdateBounds(instance->m_streaks[s]);
}

void IMdlAnimLights(CMdlInstance* instance) {
    const CMdlGeom* geom = instance->m_geom;
    if (!instance->m_lights)
        return;
    int32_t t = instance->m_primary.time;
    for (uint32_t a = 0; a < geom->m_lightAnimCount; ++a) {
        const uint8_t* anim = geom->m_lightAnims[a];
        uint32_t id = MdlRecordWord(anim, 0);
        ASSERT_MSG(id, "anim->lightId");
        ASSERT_MSG(id <= geom->m_lightCount, "lightIndex<m_geom->m_lightCount");  // the loader checked both
        if (!instance->m_lights[id - 1])
            continue;
        const uint8_t* light = geom->m_lights + size_t(MDL_LIGHT_BYTES) * (id - 1);
        uint32_t counts[4] = {MdlRecordWord(anim, 2), MdlRecordWord(anim, 3), MdlRecordWord(anim, 4),
                              MdlRecordWord(anim, 5)};
        const uint8_t* at = anim + LIGHT_ANIM_HEADER;
        // Colour and values start from the light's own record, so a channel without keys keeps its
        // fixed value.
        uint8_t color[3] = {light[1], light[2], light[3]};
        float values[3];  // intensity, near, far
        std::memcpy(values, light + 4, sizeof(values));
        uint32_t index = 0;
        float fraction = 0.0f;
        if (counts[0]) {
            IMdlAnimKeyFind(at, counts[0], t, &index, &fraction);
            // Each colour key takes 7 bytes, 4 for its time and 3 for its colour, with all the
            // times first. Three keys take 21 bytes, so the floats after them may be unaligned and
            // are read through MdlGet.
            const uint8_t* c0 = at + 4 * size_t(counts[0]) + 3 * size_t(index);
            const uint8_t* c1 = counts[0] > 1 ? c0 + 3 : c0;
            for (int b = 0; b < 3; ++b)
                color[b] = LerpByte(c0[b], c1[b], fraction);
        }
        at += 7 * size_t(counts[0]);
        // Intensity, near and far follow as separate tracks, each with its times and then its
        // floats, 8 bytes a key. `at` moves on even past an empty track, by zero, so the next one
        // is found without a special case.
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t n = counts[k + 1];
            if (n) {
                IMdlAnimKeyFind(at, n, t, &index, &fraction);
                float v0 = MdlGet<float>(at + 4 * size_t(n) + 4 * size_t(index));
                float v1 = n > 1 ? MdlGet<float>(at + 4 * size_t(n) + 4 * size_t(index + 1)) : v0;
                values[k] = v0 + fraction * (v1 - v0);
            }
            at += 8 * size_t(n);
        }
        HGrLight handle = instance->m_lights[id - 1];
        GrLightSetColor(handle, color, values[0]);
        // A far distance of zero leaves the light's present range as it is.
        if (values[2] != 0.0f)
            GrLightSetRange(handle, values[1], values[2]);
    }
}
