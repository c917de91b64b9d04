// Creating instances and building them: the render model of the geometry's meshes, the geosets
// of a geometry record, the resolution of the materials' track keys, lights and ambient sounds,
// and the placeholder ring of a model that cannot be built.
#include <cmath>
#include <cstring>

#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdldebug.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltex.h"

namespace {

const uint32_t SOUND_AMBIENT_FLAGS = 0x811;
// StartAmbientSounds reads a path index at byte 4, a distance at byte 8 and three 16-bit
// coordinates at byte 12, which end exactly at byte 18.
const uint32_t SOUND_EFFECT_BYTES = 18;
// MdlBuild ORs one of these two tags onto the archive file id, so a reader can split tag and id
// again as long as the id stays out of the top four bits.
const uint32_t USER_DATA_NAMED = 0xF0000000u;
const uint32_t USER_DATA_UNNAMED = 0xE0000000u;
const uint32_t LAYER_TEX_TRANSFORM = 0x800;
const uint32_t TEX_ANIM_RESERVED = 0x20000000;

const float RING_RADIUS = 36.0f;
const float RING_TOP = -72.0f;
const uint32_t RING_SEGMENTS = 4;

// A ring around the origin from height 0 up to RING_TOP, drawn solid white.
HGrModel PlaceholderRing() {
    HGrMaterial material = GrMaterialCreateSolidDefault(0xFFFFFFFFu);
    HGrModel model = GrBuildRingModel({0.0f, 0.0f}, RING_RADIUS, {RING_TOP, 0.0f}, RING_SEGMENTS, material);
    // The local handle is closed after the ring has been built with it, so the caller has just the
    // model to release.
    HandleCloseSafe(material);
    return model;
}

// The 1-based position of the track of `key` in `table`, 0 when none.
uint32_t TrackNumber(const MdlTrackTable& table, uint32_t key) {
    for (uint32_t i = 0; i < table.count; ++i) {
        uint32_t trackKey;
        // A track begins with its four-byte key; copying it out works whatever the alignment of
        // the track.
        std::memcpy(&trackKey, table.tracks[i], sizeof(trackKey));
        // The first match wins, and the result is one more than the index so that 0 is free to
        // mean "no track": a match at index 2 gives 3.
        if (trackKey == key)
            return i + 1;
    }
    return 0;
}

// The index of the texture animation of `key`, 0 when none.
uint32_t TexAnimNumber(const CMdlSkel* skel, uint32_t key) {
    // Unlike TrackNumber this result is 0-based, so 0 stands both for a match on the first
    // animation and for no match at all.
    for (uint32_t i = 0; i < skel->m_texAnimCount; ++i) {
        if (skel->m_texAnims[i].words[4] == key)
            return i;
    }
    return 0;
}

// Bits 1 and 2 of the flags choose the table and the other bits are ignored: flags 3 masks to 2
// and picks the scalar tracks, while flags 1 masks to 0 and picks the vector tracks.
const MdlTrackTable& ConstTrackTable(const CMdlSkel* skel, uint32_t flags) {
    switch (flags & 0x6) {
    case 0x6:
        return skel->m_byteTracks;
    case 0x2:
        return skel->m_scalarTracks;
    case 0x4:
        return skel->m_colorTracks;
    default:
        return skel->m_vectorTracks;
    }
}

// Once per geometry record: its materials' keys become indices of the skeleton's tracks.
void ResolveKeys(CMdlGeom* geom, const CMdlSkel* skel) {
    // The results are written into the geometry record itself, so every instance built on that
    // record shares them, and they are positions in the tables of the skeleton passed here.
    MdlLayeredMtls& layered = geom->m_layeredMtls;
    uint32_t texAnims = skel->m_texAnimCount;
    uint32_t identity = texAnims;
    // Two extra transform numbers follow the skeleton's texture animations. With 2 animations the
    // identity is 2, and the projection is 3 if the identity is reserved, else 2.
    // ReserveTexTransforms counts in the same way, so a change to one must be made in both.
    uint32_t projection =
        texAnims + ((geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM) ? 1 : 0);
    for (uint32_t i = 0; i < layered.mtlCount; ++i) {
        // A zero key means the material has no colour track, and its track number is left as it
        // was loaded.
        if (layered.mtls[i].trackKey)
            layered.mtls[i].trackNumber = TrackNumber(skel->m_colorTracks, layered.mtls[i].trackKey);
    }
    MdlBinaryMtls& binary = geom->m_binaryMtls;
    for (uint32_t i = 0; i < binary.mtlCount; ++i) {
        if (binary.mtls[i].trackKey)
            binary.mtls[i].trackNumber = TrackNumber(skel->m_colorTracks, binary.mtls[i].trackKey);
    }
    for (uint32_t i = 0; i < layered.shaderCount; ++i) {
        // The key is resolved before the tests below, because the range check further down works
        // on the resolved index.
        if (layered.texTransformHash[i])
            layered.texAnim[i] = TexAnimNumber(skel, layered.texTransformHash[i]);
        // Layers with a non-negative texture array value are finished here; those with a negative
        // value still need a transform.
        if (layered.texArray[i] >= 0)
            continue;
        // This bounds check guards the write into m_texAnims. In a skeleton without texture
        // animations even index 0 fails it, and the layer is logged instead of touching memory
        // past the table.
        if (layered.texFlags[i] & LAYER_TEX_TRANSFORM) {
            // The texture animation comes from an animation file of its own: check it is there.
            if (layered.texAnim[i] < texAnims)
                skel->m_texAnims[layered.texAnim[i]].words[3] |= TEX_ANIM_RESERVED;
            else
                LogMsg(2, "Model: layer %u names texture animation %u of %u", i, layered.texAnim[i], texAnims);
        } else {
            // A layer without a transform of its own is pointed at the number after the last
            // texture animation, and the flag is set so that it counts as transformed from now on.
            layered.texAnim[i] = identity;
            layered.texFlags[i] |= LAYER_TEX_TRANSFORM;
        }
    }
    for (uint32_t i = 0; i < binary.constCount; ++i) {
        MdlBinaryConst& c = binary.consts[i];
        // The constant's flags must be matched with the right table, since the same key may occur
        // in several. A key that is not found leaves track number 0, which means no track.
        c.trackNumber = TrackNumber(ConstTrackTable(skel, c.flags), c.trackKey);
    }
    for (uint32_t i = 0; i < binary.uvAnimCount; ++i) {
        MdlUvAnim& uv = binary.uvAnims[i];
        // A key takes precedence; without one, bit 0 of the flags chooses between the projection
        // and the identity numbers worked out above.
        if (uv.texAnimKey)
            uv.texAnim = TexAnimNumber(skel, uv.texAnimKey);
        else
            uv.texAnim = (uv.flags & 1) ? projection : identity;
    }
}

}  // namespace

// Walks a packed record in storage order: header, index lists of up to three levels, vertices,
// groups, transforms. Just the header is copied; the pointers lead into the record, so the view
// must not outlive it. The counts are used without a bounds check, so the record must really hold
// what its header says.
MdlGeoView MdlGeoViewOf(const uint8_t* record) {
    MdlGeoView v;
    std::memcpy(&v.header, record, sizeof(v.header));
    const uint8_t* at = record + MDL_GEO_HDR_BYTES;
    for (uint32_t level = 0; level < 3; ++level) {
        // A level with as many indices as the one before it has no list of its own and takes up no
        // bytes. With counts 6, 6, 3 the first two levels share one list, the third starts 12
        // bytes in, and the vertices start 18 bytes in.
        if (level && v.header.indexCount[level] == v.header.indexCount[level - 1]) {
            v.indices[level] = v.indices[level - 1];
            continue;
        }
        v.indices[level] = reinterpret_cast<const uint16_t*>(at);
        at += 2 * size_t(v.header.indexCount[level]);
    }
    v.vertices = at;
    // The vertex size follows from the format, so a wrong format would shift both arrays that come
    // after.
    at += size_t(v.header.vertexCount) * GrFvfGetVertexSize(v.header.vertexFormat);
    v.groups = reinterpret_cast<const uint32_t*>(at);
    v.transforms = v.groups + v.header.groupCount;
    return v;
}

// Makes the geosets of all three levels on the first call and reports on later calls whether they
// are complete. The handles belong to the geometry record, so a second instance of the same
// geometry reuses them.
bool MdlMakeGeosets(CMdlGeom* geom) {
    if (!geom->m_geoCount)
        return true;
    // Arrays that exist mean an earlier call has tried. A single null handle at any level makes
    // the answer false, and the failed geoset is not tried again.
    if (geom->m_geosets[0]) {
        for (uint32_t g = 0; g < geom->m_geoCount; ++g) {
            for (HHandle* level : geom->m_geosets) {
                if (!level[g])
                    return false;
            }
        }
        return true;
    }
    // The arrays are zeroed so that a geoset that could not be made stays null, which is what the
    // check above looks for.
    for (HHandle*& level : geom->m_geosets)
        level = static_cast<HHandle*>(MemAlloc(sizeof(HHandle) * geom->m_geoCount, MEM_ZERO, __FILE__, __LINE__));
    for (uint32_t g = 0; g < geom->m_geoCount; ++g) {
        MdlGeoView v = MdlGeoViewOf(geom->m_geoHdrs[g]);
        const MdlGeoHdr& h = v.header;
        const uint16_t* const* levels = v.indices;
        HGrGeoset base = GrGeosetCreateGrouped(h.vertexCount, h.vertexFormat, v.vertices, h.indexCount[0], levels[0],
                                               h.groupCount, v.groups, h.transformCount, v.transforms, 0);
        geom->m_geosets[0][g] = base;
        // Without a base there is nothing to copy from, so the two lighter levels of that geoset
        // stay null.
        for (uint32_t level = 1; level < 3 && base; ++level) {
            HGrGeoset previous = geom->m_geosets[level - 1][g];
            // Equal index counts mean a shared index list, as in MdlGeoViewOf, so a second handle
            // to the previous level is enough; otherwise the base is copied with the level's own
            // indices.
            geom->m_geosets[level][g] = h.indexCount[level] == h.indexCount[level - 1]
                                            ? HandleDuplicate(previous)
                                            : GrGeosetCopy(base, h.indexCount[level], levels[level], 0);
        }
    }
    // The arrays are now set, so this call goes into the checking branch and ends there; the
    // recursion is one step deep.
    return MdlMakeGeosets(geom);
}

namespace {

uint32_t PartColor(const CMdlInstance* instance) {
    const float* c = instance->m_materialParams[3];
    // The value is truncated and its low eight bits are kept, so it wraps instead of clamping: 0.5
    // gives 127, 1.0 gives 255, and 1.5 gives 382, which becomes 126.
    auto byte = [](float v) { return uint32_t(uint8_t(int32_t(v * 255.0f))); };
    // Alpha fills the top byte and comes from the instance's applied alpha, not from the
    // parameters: white at alpha 128 is 0x80FFFFFF.
    return instance->m_appliedAlpha << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// The material of each part from the normal table; a material index the file's materials do not
// reach draws with the error material.
void BuildRenderModel(CMdlInstance* instance, TArray<HGrGeometry>* parts, TArray<uint32_t>* indices) {
    const MdlMtlTable* table = instance->m_opaqueMtls;
    TArray<HGrMaterial> materials;
    TArray<uint32_t> colors;
    uint32_t color = PartColor(instance);
    HGrMaterial error = MdlTexGetMaterial(MDL_MTL_ERROR);
    for (uint32_t p = 0; p < parts->Count(); ++p) {
        uint32_t index = (*indices)[p];
        if (index >= table->mtlCount)
            LogMsg(2, "Model: part %u names material %u of %u", p, index, table->mtlCount);
        // An empty table entry also falls back to the error material, but without a log line.
        // Materials and colours are added once per part, because GrModelCreate takes them as
        // arrays parallel to the parts.
        materials.Add(index < table->mtlCount && table->mtls[index] ? table->mtls[index] : error);
        colors.Add(color);
    }
    instance->m_grModel = GrModelCreate(parts->Count(), parts->Ptr(), materials.Ptr(), nullptr, colors.Ptr());
}

void MeshParts(const CMdlGeom* geom, TArray<HGrGeometry>* parts, TArray<uint32_t>* indices) {
    for (uint32_t g = 0; g < geom->m_geoCount; ++g) {
        uint32_t word;
        // The low 16 bits of the record's first word are the material index: 0x00010003 names
        // material 3.
        std::memcpy(&word, geom->m_geoHdrs[g], sizeof(word));
        // The parts are made from the level 0 geosets. Part g is geoset g, and IMdlAnimCloth
        // relies on the meshes coming first when it works out the part number of a cloth.
        parts->Add(geom->m_geosets[0][g]);
        indices->Add(word & 0xFFFF);
    }
}

void BuildLights(CMdlInstance* instance) {
    const CMdlGeom* geom = instance->m_geom;
    if (!geom->m_lightCount)
        return;
    instance->m_lights =
        static_cast<HGrLight*>(MemAlloc(sizeof(HGrLight) * geom->m_lightCount, MEM_ZERO, __FILE__, __LINE__));
    for (uint32_t i = 0; i < geom->m_lightCount; ++i) {
        const uint8_t* record = geom->m_lights + size_t(MDL_LIGHT_BYTES) * i;
        float intensity, nearDist, farDist;
        std::memcpy(&intensity, record + 4, 4);
        std::memcpy(&nearDist, record + 8, 4);
        std::memcpy(&farDist, record + 12, 4);
        // Any type byte other than the directional one gives an omni light.
        uint32_t type = record[0] == MDL_LIGHT_TYPE_DIRECTIONAL ? GR_LIGHT_DIRECTIONAL : GR_LIGHT_OMNI;
        instance->m_lights[i] = GrLightCreate(type, record + 1, intensity);
        // A far distance of 0 leaves the range as GrLightCreate set it, and a light that could not
        // be created stays null and is skipped.
        if (farDist != 0.0f && instance->m_lights[i])
            GrLightSetRange(instance->m_lights[i], nearDist, farDist);
    }
}

void StartAmbientSounds(CMdlInstance* instance) {
    const CMdlSkel* skel = instance->m_skel;
    uint32_t effects = skel->m_soundEffectCount;
    uint32_t first = effects;
    // Ambient effects are those at the end of the list whose sequence number is out of range. With
    // 3 sequences and the numbers 0, 2, 9, 9 the walk stops at the 2, so effects 2 and 3 are
    // started.
    while (first > 0) {
        uint32_t seq;
        std::memcpy(&seq, skel->m_soundEffects + 4 * size_t(first - 1), sizeof(seq));
        if (seq < skel->m_seqCount)
            break;
        --first;
    }
    if (first == effects)
        return;
    float rows[3][4];
    ModelCalcAxes(instance->m_position, instance->m_forward, instance->m_up, 1.0f, rows);
    for (uint32_t e = first; e < effects; ++e) {
        // The sequence numbers of all effects come first, four bytes each, then the 18-byte
        // records. With 4 effects, record 2 lies at 16 + 36 = 52.
        const uint8_t* effect = skel->m_soundEffects + 4 * size_t(effects) + size_t(SOUND_EFFECT_BYTES) * e;
        uint32_t pathIndex;
        float distance;
        int16_t local[3];
        std::memcpy(&pathIndex, effect + 4, 4);
        std::memcpy(&distance, effect + 8, 4);
        std::memcpy(local, effect + 12, sizeof(local));
        wchar_t path[MAX_PATH];
        // The index is tested before it is used on the path table, and a sound that cannot be
        // resolved is skipped without stopping the others.
        if (pathIndex >= skel->m_soundPathCount ||
            !MdlResolveFileName(skel->m_fileName, skel->m_soundPaths[pathIndex], path, MAX_PATH)) {
            LogMsg(2, "Model: ambient sound %u names no sound it may play", e);
            continue;
        }
        // The entry keeps the position in the model's own space; the world position below is
        // worked out from it for the start of the sound.
        MdlSoundEntry entry = {nullptr, {float(local[0]), float(local[1]), float(local[2])}};
        SndVector world;
        float* out[3] = {&world.x, &world.y, &world.z};
        for (int r = 0; r < 3; ++r)
            *out[r] = rows[r][0] * entry.position[0] + rows[r][1] * entry.position[1] + rows[r][2] * entry.position[2] +
                      rows[r][3];
        entry.sound = SndPlay3d(path, SOUND_AMBIENT_FLAGS, world, distance);
        // Script values already set on the instance are passed on, so a sound started now matches
        // them.
        for (const MdlSoundValue& value : instance->m_soundValues)
            SndSetScriptValue(entry.sound, value.key, value.value);
        instance->m_emitterSounds.Add(entry);
    }
    instance->m_state |= MDL_STATE_SOUNDS_MOVE;
}

void ReserveTexTransforms(CMdlInstance* instance) {
    const CMdlGeom* geom = instance->m_geom;
    uint32_t number = instance->m_skel->m_texAnimCount;
    // The numbers handed out here must agree with those ResolveKeys wrote into the layers: the
    // first free one is the texture animation count, and the projection moves up by one when the
    // identity is reserved.
    if (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM) {
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrModelSetTexTransform0(instance->m_grModel, number++);
    }
    if (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM) {
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        // The order of these two calls matters, as moving and scaling do not commute.
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {0.5f, 0.5f, 0.0f});
        GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, {0.5f, -0.5f, 1.0f});
        GrModelSetTexTransform0(instance->m_grModel, number);
    }
    if (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_ROOT_ATTACHED) {
        // The world transform is saved and restored around the two calls, so the caller's
        // transform is not lost. Both the number after the last transform and number 0 receive the
        // identity.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(instance->m_grModel, geom->m_transformCount);
        GrModelSetTransform(instance->m_grModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
}

HModel MakeHandle(CMdlInstance* instance) {
    return HandleCreate(instance, "HModel", MODEL_KEY, nullptr, nullptr);
}

void DuplicateBlitTextures(CMdlInstance* instance, const HGrTexture* blitTexs) {
    if (!blitTexs)
        return;
    for (uint32_t i = 0; i < MODEL_NUM_TEX_BLITIDS; ++i) {
        // The instance gets handles of its own, so the caller still has to close the ones passed
        // in. Null entries are left alone.
        if (blitTexs[i])
            instance->m_blitTexs[i] = HandleDuplicate(blitTexs[i]);
    }
}

}  // namespace

// Gives an instance its render model, which it must not have yet. Meshes and attached parts are
// gathered first; if any step fails, the instance gets the placeholder ring and none of the
// lights, sounds or effects.
void MdlBuild(CMdlInstance* instance) {
    ASSERT_MSG(!instance->m_grModel, "!m_grModel");
    CMdlGeom* geom = instance->m_geom;
    CMdlSkel* skel = instance->m_skel;
    MdlBuildGuard guard(skel->m_fileName);
    bool buildable = IMdlGeomHasContent(geom) && skel->m_seqCount;
    if (buildable && !MdlMakeGeosets(geom)) {
        wchar_t* display = FileMakeDisplayName(geom->m_fileName);
        LogMsgUnicode(2, L"Model: the meshes of '%s' cannot be made", display);
        MemFree(display);
        buildable = false;
    }
    TArray<HGrGeometry> parts;
    TArray<uint32_t> materials;
    if (buildable) {
        MeshParts(geom, &parts, &materials);
        buildable = MdlAttachBuild(instance, &parts, &materials);
        // The attached parts may have been made in part before the failure, so they are released
        // before the ring is put in place.
        if (!buildable)
            MdlAttachRelease(instance);
    }
    if (!buildable) {
        instance->m_state &= ~MDL_STATE_BUILT;
        instance->m_grModel = PlaceholderRing();
        return;
    }
    instance->m_state |= MDL_STATE_BUILT;
    if ((skel->m_skeletonFlags & MODEL_SKELETON_FLAG_ANIMATED) ||
        (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_SIMULATED) || geom->m_lightCount || geom->m_lightAnimCount ||
        geom->m_clothCount || skel->m_texAnimCount || geom->m_streakCount)
        instance->m_state |= MDL_STATE_ANIMATED;
    if (skel->m_colorTracks.count)
        instance->m_state |= MDL_STATE_COLOR_ANIMATED | MDL_STATE_ANIMATED;
    if (geom->m_binaryMtls.mtlCount)
        instance->m_state |= MDL_STATE_BINARY_MTLS | MDL_STATE_ANIMATED;
    // The layer columns double as the mark that the keys are resolved. They are allocated along
    // with the first resolution, so later instances of the same geometry skip it.
    if (!geom->m_layerColumns) {
        geom->m_layerColumns = MemAlloc(7 * sizeof(void*), MEM_ZERO, __FILE__, __LINE__);
        ResolveKeys(geom, skel);
    }
    // BuildRenderModel reads the instance's opaque material table, so the tables are made before
    // it.
    MdlMtlBuildTables(instance);
    BuildRenderModel(instance, &parts, &materials);
    if (instance->m_appliedAlpha != 255)
        MdlApplyMtlTable(instance);
    instance->m_detail |= 1;
    if (instance->m_state & MDL_STATE_MATERIALS_READY)
        instance->m_detail |= MDL_DETAIL_MATERIALS_READY;
    uint32_t id = ExtractArchiveFileId(skel->m_fileName, nullptr);
    GrModelSetUserData(instance->m_grModel, id | (*geom->m_fileName ? USER_DATA_NAMED : USER_DATA_UNNAMED));
    // From here on the steps may use the render model: the transform numbers are set directly on
    // it.
    ReserveTexTransforms(instance);
    BuildLights(instance);
    if (!(instance->m_state & MDL_STATE_NO_AMBIENT_SOUNDS))
        StartAmbientSounds(instance);
    MdlEffectModelRebuild(instance);
    MdlCloudBindChildren(instance);
    IMdlAnimSpawnAtStart(instance);
}

HModel ModelCreate(const wchar_t* fileName, const float position[3], uint32_t flags, const HGrTexture* blitTexs) {
    ASSERT_MSG(fileName, "fileName");
    CMdlGeom* geom = nullptr;
    CMdlSkel* skel = nullptr;
    HFile file = nullptr;
    MdlLoad(fileName, &geom, &skel, &file);
    auto* instance = MemNewObject<CMdlInstance>(__FILE__, __LINE__, skel, geom, flags, position);
    // The blit textures are in place before the build, so the build can already find them on the
    // instance.
    DuplicateBlitTextures(instance, blitTexs);
    MdlBuild(instance);
    HandleCloseSafe(file);
    // A handle is returned even when the build ended in the placeholder ring; the caller is not
    // told of the failure.
    return MakeHandle(instance);
}

HModel ModelCreateFromFile(const wchar_t* fileName, const float position[3]) {
    return ModelCreate(fileName, position, 0, nullptr);
}
