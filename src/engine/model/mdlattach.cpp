// The effect objects of an instance that the build makes beside its meshes: particle clouds with
// their emitters, obstacles, flip-books and ramps (cloths have their own file), lightning systems with their sources
// and targets, and streak systems with their emitters. Their values come from the file: the graphics core refuses
// values it cannot run, and a model whose effect it refuses is not built.
#include <cstring>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdldecompint.h"

namespace {

// Tested in MaterialColorTrack: a material without this bit gives its effect no colour ramp, even
// when its trackNumber is set.
const uint32_t MTL_COLOR_TRACK = 0x1;
// A bit of the file's flag word 0. BuildLightning translates it to GR_LIGHTNING_PHASE and drops
// the word's other bits, so file flags never reach the graphics core unfiltered.
const uint32_t LIGHTNING_PHASE = 0x4;
// The low three bits of a streak's word 0 pass to the core as they are; higher bits are cut off.
const uint32_t STREAK_FLAG_MASK = 0x7;
// The emitter type as the file numbers it, compared with word 5 in MdlCloudBind. EmitterShape
// turns the same number into GR_CLOUD_EMIT_MODEL, so don't compare it with the core's shape
// constants.
const uint32_t SURFACE_EMITTER = 2;
// Sources are added at x = -100 and targets at x = 100, so the two ends of a system start 200
// units apart.
const float LIGHTNING_SOURCE_OFFSET = -100.0f;
const float LIGHTNING_TARGET_OFFSET = 100.0f;

// The zero fill matters: a build that stops half way leaves the later entries null, and the
// release still walks the whole count. A count of 0 gives null, which the release reads as nothing
// to close.
template <typename T>
T* AllocZero(uint32_t count) {
    return count ? static_cast<T*>(MemAlloc(sizeof(T) * count, MEM_ZERO, __FILE__, __LINE__)) : nullptr;
}

// The result is false in all cases, so a builder can log and leave with one return statement.
// Nothing is closed here: what the builder has already stored on the instance stays there for
// MdlAttachRelease. The display name is an allocation of its own and must be freed.
bool Refuse(const CMdlInstance* instance, const wchar_t* what, uint32_t index) {
    wchar_t* display = FileMakeDisplayName(instance->m_geom->m_fileName);
    LogMsgUnicode(2, L"Model: %s %u of '%s' cannot be made", what, index, display);
    MemFree(display);
    return false;
}

// `word` counts 32-bit words, not bytes: word 4 of a record is read at byte 16.
float Float(const uint8_t* record, uint32_t word) {
    return MdlGet<float>(record + 4 * word);
}

GrVec3 Vector(const uint8_t* record, uint32_t word) {
    return {Float(record, word), Float(record, word + 1), Float(record, word + 2)};
}

GrRange Range(const uint8_t* record, uint32_t word) {
    return {Float(record, word), Float(record, word + 1)};
}

// A negative number selects the index just past the geometry's own transforms, the one
// BuildLightning uses for all its systems. With 3 transforms, -1 gives 3 and 2 stays 2.
uint32_t TransformOf(const CMdlGeom* geom, int32_t number) {
    return number < 0 ? geom->m_transformCount : uint32_t(number);
}

// The ramp of a value track with its times in seconds; false when the track is empty.
template <typename Value>
bool TrackRamp(const uint8_t* track, std::vector<float>* times, std::vector<Value>* values) {
    // A track is laid out as key, count, `count` times, then `count` values. On an empty track the
    // output vectors are left untouched.
    uint32_t count = MdlRecordWord(track, 1);
    if (!count)
        return false;
    times->resize(count);
    values->resize(count);
    for (uint32_t k = 0; k < count; ++k)
        (*times)[k] = float(MdlGet<int32_t>(track + 8 + 4 * size_t(k))) * MDL_SECONDS_PER_TIME;
    // The values start behind all the times: with two keys at byte 8 + 4 * 2 = 16. Value must have
    // the size of one stored value, since the copy is byte for byte.
    std::memcpy(values->data(), track + 8 + 4 * size_t(count), sizeof(Value) * count);
    return true;
}

// The colour track the material of `index` gives its effect object, or null.
const uint8_t* MaterialColorTrack(const CMdlInstance* instance, uint32_t index) {
    const CMdlGeom* geom = instance->m_geom;
    uint32_t flags, track;
    // Material indices run through the layered materials first and continue into the binary ones:
    // with one layered material, index 1 is binary material 0. The subtraction in the second
    // branch cannot wrap, because smaller indices were taken by the first.
    if (index < geom->m_layeredMtls.mtlCount) {
        flags = geom->m_layeredMtls.mtls[index].flags;
        track = geom->m_layeredMtls.mtls[index].trackNumber;
    } else if (index - geom->m_layeredMtls.mtlCount < geom->m_binaryMtls.mtlCount) {
        flags = geom->m_binaryMtls.mtls[index - geom->m_layeredMtls.mtlCount].flags;
        track = geom->m_binaryMtls.mtls[index - geom->m_layeredMtls.mtlCount].trackNumber;
    } else {
        return nullptr;
    }
    // Track numbers are 1-based and 0 means none, so the upper test is `> count` and the lookup
    // subtracts one. The result points into the skeleton's data and is not the caller's to free.
    const MdlTrackTable& tracks = instance->m_skel->m_colorTracks;
    if (!(flags & MTL_COLOR_TRACK) || !track || track > tracks.count)
        return nullptr;
    return tracks.tracks[track - 1];
}

// Here the file names a track by its key in word 0, not by its position. The first match wins, and
// null means that no track has the key.
const uint8_t* ScaleTrack(const CMdlSkel* skel, uint32_t key) {
    for (uint32_t i = 0; i < skel->m_cloudScaleTracks.count; ++i) {
        if (MdlRecordWord(skel->m_cloudScaleTracks.tracks[i], 0) == key)
            return skel->m_cloudScaleTracks.tracks[i];
    }
    return nullptr;
}

// The table maps file types to the core's shapes by position, so its order is part of the file
// format. A type past its end, such as 7, becomes a sphere instead of refusing the model.
uint32_t EmitterShape(uint32_t type) {
    static const uint32_t shapes[] = {GR_CLOUD_EMIT_CIRCLE, GR_CLOUD_EMIT_LINE, GR_CLOUD_EMIT_MODEL,
                                      GR_CLOUD_EMIT_SPHERE, GR_CLOUD_EMIT_RECT};
    return type < 5 ? shapes[type] : GR_CLOUD_EMIT_SPHERE;
}

// A missing scale track does not refuse the cloud: it is logged and the cloud keeps the scale it
// was created with. Key 0 means no track was asked for, and a track without keys sets no ramp;
// neither is logged.
void SetCloudScaleTrack(const CMdlInstance* instance, HGrCloud cloud, uint32_t key) {
    if (!key)
        return;
    const uint8_t* track = ScaleTrack(instance->m_skel, key);
    std::vector<float> times, scales;
    if (track && TrackRamp(track, &times, &scales))
        GrCloudSetScaleRamp(cloud, uint32_t(times.size()), times.data(), scales.data());
    else if (!track) {
        wchar_t* display = FileMakeDisplayName(instance->m_skel->m_fileName);
        LogMsgUnicode(2, L"%s: missing cloud scale anim", display);
        MemFree(display);
    }
}

// Works in two passes: all clouds first, then the emitters, which name their cloud by index and so
// need it to exist. On a refusal the clouds made so far stay on the instance for MdlAttachRelease.
bool BuildClouds(CMdlInstance* instance, TArray<HGrGeometry>* parts, TArray<uint32_t>* materials) {
    const CMdlGeom* geom = instance->m_geom;
    if (!geom->m_cloudCount)
        return true;
    instance->m_clouds = AllocZero<MdlCloudState>(geom->m_cloudCount);
    const uint8_t* block = geom->m_sClouds;
    // Behind the emitter records lie three arrays with one entry per obstacle: planes of 16 bytes,
    // drags of 4 and types of 4. With 3 obstacles the drags start 48 bytes after the planes and
    // the types 60.
    const uint8_t* planes = geom->m_emitters + size_t(MDL_EMITTER_BYTES) * geom->m_emitterCount;
    const uint8_t* drags = planes + 16 * size_t(geom->m_obstacleCount);
    const uint8_t* types = drags + 4 * size_t(geom->m_obstacleCount);
    // Counts the obstacles used by the clouds so far. It has 64 bits so that adding a huge
    // planeCount from the file cannot wrap round and pass the check against m_obstacleCount.
    uint64_t plane = 0;
    for (uint32_t i = 0; i < geom->m_cloudCount; ++i) {
        const uint8_t* c = block + size_t(MDL_CLOUD_BYTES) * i;
        float scale = Float(c, 4);
        uint32_t planeCount = MdlRecordWord(c, 21);
        // Written as a negated comparison so that a NaN scale is refused together with the
        // negative ones.
        if (!(scale >= 0.0f) || plane + planeCount > geom->m_obstacleCount)
            return Refuse(instance, L"cloud", i);
        HGrCloud cloud = GrCloudCreate(TransformOf(geom, MdlGet<int32_t>(c + 4)), scale, Vector(c, 7), Vector(c, 10),
                                       Float(c, 6), Range(c, 13), 0.0f, nullptr, MdlRecordWord(c, 0));
        if (!cloud)
            return Refuse(instance, L"cloud", i);
        // The handle is stored before any later step can refuse, so that the release finds it.
        instance->m_clouds[i] = {1, cloud};
        ++instance->m_cloudParts;
        SetCloudScaleTrack(instance, cloud, MdlRecordWord(c, 3));
        if (planeCount) {
            // Each cloud takes the next planeCount obstacles. If cloud 0 has two, cloud 1 starts
            // at entry 2, which is byte 32 of the planes and byte 8 of the drags and types.
            GrCloudSetObstacles(cloud, planeCount, reinterpret_cast<const GrPlane*>(planes + 16 * plane),
                                reinterpret_cast<const uint32_t*>(types + 4 * plane),
                                reinterpret_cast<const float*>(drags + 4 * plane));
        }
        plane += planeCount;
        // Word 15 decides whether there is a flip-book. If it is zero, values in words 16 to 19
        // are logged and ignored, and the model is still built.
        if (MdlRecordWord(c, 15))
            GrCloudSetFlipbook(cloud, MdlRecordWord(c, 15), MdlRecordWord(c, 16), MdlRecordWord(c, 17),
                               MdlRecordWord(c, 18), Float(c, 19));
        else if (MdlRecordWord(c, 16) || MdlRecordWord(c, 17) || MdlRecordWord(c, 18) || Float(c, 19) != 0.0f)
            LogMsg(2, "Model: cloud %u gives flip-book values without cells; they are left out", i);
        if (const uint8_t* track = MaterialColorTrack(instance, MdlRecordWord(c, 2))) {
            std::vector<float> times;
            std::vector<uint32_t> colors;
            if (TrackRamp(track, &times, &colors))
                GrCloudSetColorRamp(cloud, uint32_t(times.size()), times.data(), colors.data());
        }
        // Each Add to `parts` is paired with one to `materials`, which keeps the two lists in
        // step.
        parts->Add(cloud);
        materials->Add(MdlRecordWord(c, 2));
    }
    for (uint32_t e = 0; e < geom->m_emitterCount; ++e) {
        const uint8_t* m = geom->m_emitters + size_t(MDL_EMITTER_BYTES) * e;
        // The cloud index is checked before it is used on m_clouds. The core must then number the
        // emitter as m_emitterOrdinals does: the second emitter of a cloud has to come back as 1.
        uint32_t cloudIndex = geom->m_emitterClouds[e];
        if (cloudIndex >= geom->m_cloudCount)
            return Refuse(instance, L"emitter", e);
        int32_t added =
            GrCloudAddEmitter(instance->m_clouds[cloudIndex].cloud, EmitterShape(MdlRecordWord(m, 5)), Float(m, 6),
                              Range(m, 7), Vector(m, 9), Range(m, 12), Range(m, 14), Range(m, 16), Range(m, 18));
        // The animation addresses emitters by their place among their cloud's.
        if (added != int32_t(geom->m_emitterOrdinals[e]))
            return Refuse(instance, L"emitter", e);
    }
    return true;
}

// End shapes share their numbers with the core, so no table is needed; a number out of range
// becomes a circle.
uint32_t EndShape(uint32_t type) {
    return type < GR_LIGHTNING_ENDS ? type : GR_LIGHTNING_END_CIRCLE;
}

bool BuildLightning(CMdlInstance* instance, TArray<HGrGeometry>* parts, TArray<uint32_t>* materials) {
    const CMdlGeom* geom = instance->m_geom;
    if (!geom->m_lightningSystemCount)
        return true;
    instance->m_lightnings = AllocZero<HGrLightning>(geom->m_lightningSystemCount);
    // Sources and targets of all systems lie in two flat arrays, and these indices run on from
    // system to system. If system 0 has two sources, those of system 1 start at record 2.
    // Resetting them inside the loop would give every system the first records.
    uint32_t source = 0, target = 0;
    for (uint32_t i = 0; i < geom->m_lightningSystemCount; ++i) {
        const uint8_t* s = geom->m_lightning + size_t(MDL_LIGHTNING_SYSTEM_BYTES) * i;
        HGrLightning lightning = GrLightningCreate(
            geom->m_transformCount, Range(s, 2), Float(s, 4), MdlRecordWord(s, 5), Float(s, 6), Float(s, 7),
            Float(s, 8), Float(s, 9), (MdlRecordWord(s, 0) & LIGHTNING_PHASE) ? GR_LIGHTNING_PHASE : 0);
        if (!lightning)
            return Refuse(instance, L"lightning system", i);
        // Stored before its ends are added: a refused source or target returns at once, and the
        // release must still find the system.
        instance->m_lightnings[i] = lightning;
        for (uint32_t n = MdlRecordWord(s, 10); n--; ++source) {
            const uint8_t* r = geom->m_lightningSources + size_t(MDL_LIGHTNING_SOURCE_BYTES) * source;
            if (GrLightningAddSource(lightning, EndShape(MdlRecordWord(r, 1)), Float(r, 2), Range(r, 3),
                                     {LIGHTNING_SOURCE_OFFSET, 0, 0}, MdlRecordWord(r, 5)) < 0)
                return Refuse(instance, L"lightning source", source);
        }
        for (uint32_t n = MdlRecordWord(s, 11); n--; ++target) {
            const uint8_t* r = geom->m_lightningTargets + size_t(MDL_LIGHTNING_TARGET_BYTES) * target;
            if (GrLightningAddTarget(lightning, EndShape(MdlRecordWord(r, 1)), Range(r, 2),
                                     {LIGHTNING_TARGET_OFFSET, 0, 0}) < 0)
                return Refuse(instance, L"lightning target", target);
        }
        if (const uint8_t* track = MaterialColorTrack(instance, MdlRecordWord(s, 1))) {
            std::vector<float> times;
            std::vector<uint32_t> colors;
            if (TrackRamp(track, &times, &colors))
                GrLightningSetColorRamp(lightning, uint32_t(times.size()), times.data(), colors.data());
        }
        parts->Add(lightning);
        materials->Add(MdlRecordWord(s, 1));
    }
    return true;
}

// The 1-based position of the skeleton's colour track of `key`, 0 for key 0 or none.
uint32_t ColorTrackNumber(const CMdlSkel* skel, uint32_t key) {
    if (!key)
        return 0;
    for (uint32_t i = 0; i < skel->m_colorTracks.count; ++i) {
        if (MdlRecordWord(skel->m_colorTracks.tracks[i], 0) == key)
            return i + 1;
    }
    return 0;
}

// Runs in three passes: create the systems, add the emitters to them, then append the parts. If an
// emitter is refused, no streak system has entered `parts` yet.
bool BuildStreaks(CMdlInstance* instance, TArray<HGrGeometry>* parts, TArray<uint32_t>* materials) {
    const CMdlGeom* geom = instance->m_geom;
    if (!geom->m_streakSystemCount)
        return true;
    instance->m_streaks = AllocZero<HGrStreak>(geom->m_streakSystemCount);
    // One state per streak emitter, not per system, so its index is the one that runs over
    // m_streaks records.
    instance->m_streakStates = AllocZero<MdlStreakState>(geom->m_streakCount);
    for (uint32_t i = 0; i < geom->m_streakSystemCount; ++i) {
        const uint8_t* s = geom->m_streakSystems + size_t(MDL_STREAK_SYSTEM_BYTES) * i;
        instance->m_streaks[i] = GrStreakCreate(TransformOf(geom, MdlGet<int32_t>(s + 8)));
        if (!instance->m_streaks[i])
            return Refuse(instance, L"streak system", i);
    }
    // Holds the index expected next for each system. Emitters listed for systems 0, 1, 0 must come
    // back as 0, 0, 1.
    std::vector<int32_t> emitters(geom->m_streakSystemCount, 0);
    for (uint32_t e = 0; e < geom->m_streakCount; ++e) {
        const uint8_t* m = geom->m_streaks + size_t(MDL_STREAK_BYTES) * e;
        uint32_t system = MdlRecordWord(m, 1);
        // The animation addresses a streak's emitters in the order the file lists them.
        if (GrStreakAddEmitter(instance->m_streaks[system], Float(m, 17), Float(m, 18), Float(m, 19),
                               MdlRecordWord(m, 0) & STREAK_FLAG_MASK) != emitters[system]++)
            return Refuse(instance, L"streak emitter", e);
        // Keeps the track's 1-based position instead of its key; 0 stands for no track.
        instance->m_streakStates[e].colorTrack = ColorTrackNumber(instance->m_skel, MdlRecordWord(m, 20));
    }
    for (uint32_t i = 0; i < geom->m_streakSystemCount; ++i) {
        parts->Add(instance->m_streaks[i]);
        materials->Add(MdlRecordWord(geom->m_streakSystems + size_t(MDL_STREAK_SYSTEM_BYTES) * i, 1));
    }
    return true;
}

// Takes the address of the array pointer so that it can clear it, which makes a second call return
// at once.
template <typename T>
void CloseAll(T** handles, uint32_t count) {
    if (!*handles)
        return;
    for (uint32_t i = 0; i < count; ++i)
        HandleCloseSafe((*handles)[i]);
    MemFree(*handles);
    *handles = nullptr;
}

}  // namespace

// The order of the four builders fixes the order of the render parts, and MdlFirstLightningPart
// depends on it. The first refusal stops the chain and leaves the earlier objects for
// MdlAttachRelease.
bool MdlAttachBuild(CMdlInstance* instance, TArray<HGrGeometry>* parts, TArray<uint32_t>* materials) {
    return BuildClouds(instance, parts, materials) && MdlClothBuild(instance, parts, materials) &&
           BuildLightning(instance, parts, materials) && BuildStreaks(instance, parts, materials);
}

// Works after a complete or a stopped build. The array lengths come from the geometry, so m_geom
// must still be the one the build used.
void MdlAttachRelease(CMdlInstance* instance) {
    const CMdlGeom* geom = instance->m_geom;
    if (instance->m_clouds) {
        for (uint32_t i = 0; i < geom->m_cloudCount; ++i)
            HandleCloseSafe(instance->m_clouds[i].cloud);
        MemFree(instance->m_clouds);
        instance->m_clouds = nullptr;
    }
    // BuildClouds increments this count without setting it first, so a value left here would shift
    // the first lightning part after the next build.
    instance->m_cloudParts = 0;
    instance->m_cloudTime = 0;
    MdlClothRelease(instance);
    CloseAll(&instance->m_lightnings, geom->m_lightningSystemCount);
    CloseAll(&instance->m_streaks, geom->m_streakSystemCount);
    MemFree(instance->m_streakStates);
    instance->m_streakStates = nullptr;
}

// Does nothing when the parent has no graphics model yet or the child has no clouds, so links can
// be made in either state.
void MdlCloudBind(CMdlInstance* parent, CMdlInstance* child, bool attach) {
    const CMdlGeom* geom = child->m_geom;
    uint32_t meshes = parent->m_geom->m_geoCount;
    if (!meshes || !child->m_clouds || !parent->m_grModel)
        return;
    // Lists the parent's parts 0 to meshes - 1. Meshes come first among the parts, so the parent's
    // own clouds, cloths and other effects are not emitted from.
    std::vector<uint32_t> parts(meshes);
    for (uint32_t g = 0; g < meshes; ++g)
        parts[g] = g;
    for (uint32_t e = 0; e < geom->m_emitterCount; ++e) {
        const uint8_t* emitter = geom->m_emitters + size_t(MDL_EMITTER_BYTES) * e;
        if (MdlRecordWord(emitter, 5) != SURFACE_EMITTER)
            continue;
        GrCloudSetEmitterModel(child->m_clouds[geom->m_emitterClouds[e]].cloud, geom->m_emitterOrdinals[e],
                               attach ? parent->m_grModel : nullptr, meshes, parts.data());
    }
}

// Catches up on links made while the parent had no graphics model, for which MdlCloudBind returned
// without binding.
void MdlCloudBindChildren(CMdlInstance* parent) {
    if (!parent->m_linkedChildCount)
        return;
    MdlForEachChild(parent, [parent](MdlActionPointState*, CMdlInstance* child) { MdlCloudBind(parent, child, true); });
}

// Holds as long as MdlAttachBuild appends clouds and cloths before lightning. One mesh, one cloud
// and one cloth give part 3.
uint32_t MdlFirstLightningPart(const CMdlInstance* instance) {
    return instance->m_geom->m_geoCount + instance->m_cloudParts + instance->m_clothParts;
}
