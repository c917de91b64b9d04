// Implements the cluster materials, the light-map transform and the wind of zoneclusters.h.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtransform.h"
#include "engine/map/zones/zoneclusters.h"
#include "engine/map/zones/zonematdata.h"

namespace {

// Device capability bits: material programs; the pair of pixel and vertex shaders the light-mapped
// materials need; vertex programs.
const uint32_t CAPS_PROGRAMS = 0x200;
const uint32_t CAPS_SHADERS = 0x808000;
const uint32_t CAPS_VERTEX_PROGRAMS = 0x800000;
// The map flag of maps lit at double strength.
const uint32_t MAP_FLAG_DOUBLE_LIGHT = 0x20;

const uint32_t MATERIAL_SORT = 10;
const uint32_t PROGRAM_MATERIAL_FLAGS = 0x810080;
const uint32_t COMPILED_MATERIAL_FLAGS = GR_MATERIAL_DISABLE_CULLING;
const uint32_t SINGLE_MATERIAL_FLAGS = 0x10080;
const uint32_t TEXOP_MODULATE = 7;
const uint32_t SINGLE_LAYER_FLAGS = 18;
// The light map's stage: camera-space coordinates placed by texture transform 0.
const uint32_t LIGHT_STAGE_FLAGS = 0x2100 | GR_TEXFLAG_TRANSFORM;
const int32_t GENERATED_COORDS = -1;
const int32_t LIGHT_TRANSFORM = 0;
const uint32_t FRAME_BLEND = 7;

// The names both programs bind, register by register from c0.
const char* const PROGRAM_CONSTANTS[] = {
    "grConstColor",  "lightAmbient",  "lightDiffusePlusAmbient",
    "znAfs",         "znConst3",      "znConst1",
    "znConst2",      "grZhot",        "grViewProjT0",
    "grViewProjT1",  "grViewProjT2",  "grViewProjT3",
    "grWorldViewT0", "grWorldViewT1", "grWorldViewT2",
    "grTexTrans0T0", "grTexTrans0T1",
};
const uint32_t PROGRAM_CONSTANT_COUNT = sizeof(PROGRAM_CONSTANTS) / sizeof(PROGRAM_CONSTANTS[0]);

// The swaying program's fixed constants: reduction to -pi..pi in turns, and the cosine's series.
const float CONST1[4] = {6.2831855f, -3.1415927f, 1.0f, -0.5f};
const float CONST2[4] = {-2.5239851e-07f, 2.4760900e-05f, -0.0013888397f, 0.041666642f};
const float CONST3[4] = {0.15915494f, 0.25f, 0.001f, 0.0f};
// The sway's amplitude and its share of the wind.
const float SWAY_AMPLITUDE = 16.0f;
const float SWAY_FACTOR = 0.2f;
const double TWO_PI = 6.2831854820251465;

// Light-map coordinates: a 32-tile terrain chunk spans the light map, rows counted down.
const float LIGHT_MAP_SPAN = 3072.0f;

uint32_t Caps() {
    return GrDeviceHasDefault() ? GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) : 0;
}

void SetConstant(const char* name, const float value[4]) {
    GrDeviceSetConstant(nullptr, GrMaterialConstGet(name), value);
}

HGrMaterialProgram Program(EZoneMatBlob blob, uint32_t kind) {
    const ZoneMatBlob& tokens = ZONE_MAT_BLOBS[blob];
    return GrMaterialProgramCreate(kind, tokens.bytes, tokens.data, PROGRAM_CONSTANT_COUNT, PROGRAM_CONSTANTS);
}

// The program material over the light map and the atlas, swaying when `sway`; `*swaying` says
// whether it does.
HGrMaterial ProgramMaterial(HGrTexture atlas, HGrTexture light, bool sway, bool* swaying) {
    const HGrMaterialProgram pixel = Program(ZONE_PROGRAM_PIXEL, GR_MATERIAL_PROGRAM_PIXEL);
    const HGrMaterialProgram vertex = sway ? Program(ZONE_PROGRAM_SWAY, GR_MATERIAL_PROGRAM_VERTEX) : nullptr;
    const HGrTexture textures[2] = {light, atlas};
    const uint32_t textureCount = 2;
    const uint32_t flags[2] = {LIGHT_STAGE_FLAGS, 0};
    const int32_t sets[2] = {GENERATED_COORDS, 0};
    const int32_t transforms[2] = {LIGHT_TRANSFORM, -1};
    const uint32_t frameBlend = FRAME_BLEND;
    HGrMaterial material =
        GrMaterialCreateFromProgram(1, &pixel, vertex ? &vertex : nullptr, &textureCount, textures, flags, sets,
                                    transforms, &frameBlend, PROGRAM_MATERIAL_FLAGS, MATERIAL_SORT);
    *swaying = vertex != nullptr;
    HandleCloseSafe(pixel);
    HandleCloseSafe(vertex);
    return material;
}

// The first program material is tried on the device: taken, the programs' fixed constants are set
// and every later one is used as it is; refused, no program material is made again.
HGrMaterial ValidatedProgramMaterial(CZoneMap* map, HGrMaterial material) {
    if (!(map->programState & ZONE_PROGRAM_UNTRIED))
        return material;
    map->programState &= ~ZONE_PROGRAM_UNTRIED;
    if (!GrDeviceValidateMaterial(nullptr, material)) {
        HandleClose(material);
        map->programState &= ~ZONE_PROGRAM_VALIDATED;
        return nullptr;
    }
    map->programState |= ZONE_PROGRAM_VALIDATED;
    const float still[4] = {0, 0, 0, 0};
    SetConstant("znConst1", CONST1);
    SetConstant("znConst2", CONST2);
    SetConstant("znConst3", CONST3);
    SetConstant("znAfs", still);
    return material;
}

}  // namespace

HGrMaterial ZoneClusterCreateMaterial(CZoneMap* map, HGrTexture atlas, HGrTexture light, ZoneCluster* cluster,
                                      bool wind) {
    const uint32_t caps = Caps();
    const bool capable = (caps & CAPS_SHADERS) == CAPS_SHADERS && light;
    cluster->flags &= uint8_t(~(CLUSTER_FLAG_MULTITEXTURED | ZONE_CLUSTER_WIND));
    if (capable && !(caps & CAPS_PROGRAMS)) {
        const bool doubled = map->mapFlags & MAP_FLAG_DOUBLE_LIGHT;
        const ZoneMatBlob& data = ZONE_MAT_BLOBS[wind ? (doubled ? ZONE_MAT_CLUSTER_SWAY_2X : ZONE_MAT_CLUSTER_SWAY)
                                                      : (doubled ? ZONE_MAT_CLUSTER_2X : ZONE_MAT_CLUSTER)];
        const HGrTexture textures[2] = {light, atlas};
        const uint32_t transform = LIGHT_TRANSFORM;
        cluster->flags |= CLUSTER_FLAG_MULTITEXTURED | (wind ? ZONE_CLUSTER_WIND : 0);
        return GrMaterialCreateFromData(data.bytes, data.data, 2, textures, 1, &transform, COMPILED_MATERIAL_FLAGS);
    }
    if (capable && map->programState) {
        bool swaying = false;
        HGrMaterial material = ProgramMaterial(atlas, light, wind && (caps & CAPS_VERTEX_PROGRAMS), &swaying);
        if ((material = ValidatedProgramMaterial(map, material))) {
            cluster->flags |= CLUSTER_FLAG_MULTITEXTURED | (swaying ? ZONE_CLUSTER_WIND : 0);
            return material;
        }
    }
    const uint32_t texOp = TEXOP_MODULATE, layerFlags = SINGLE_LAYER_FLAGS;
    return GrMaterialCreate(1, &atlas, &texOp, &layerFlags, nullptr, nullptr, SINGLE_MATERIAL_FLAGS, MATERIAL_SORT);
}

void ZoneClusterSetLightMapTransform(const ZoneCluster* cluster) {
    ASSERT_MSG(cluster->flags & CLUSTER_FLAG_MULTITEXTURED, "cluster->flags & CLUSTER_FLAG_MULTITEXTURED");
    // Read back to front: camera space to the world, the world to the terrain chunk's corner, the
    // chunk onto the light map.
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE0, {1.0f / LIGHT_MAP_SPAN, -1.0f / LIGHT_MAP_SPAN, 1.0f},
                              {0.0f, 1.0f, 0.0f});
    GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {cluster->lightOriginX, cluster->lightOriginY, 0.0f});
    GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE0);
    GrModelSetTexTransform0(cluster->model, 0);
}

void ZoneClustersUpdateWind(CZoneMap* map, float elapsed, float wind) {
    map->windPhase = float(std::fmod(double(elapsed) * double(wind) + double(map->windPhase), TWO_PI));
    // Only the light-mapped materials sway; a device that cannot draw them is never given the wind.
    if ((Caps() & CAPS_SHADERS) != CAPS_SHADERS)
        return;
    if (map->windConstant == ZONE_NO_CONSTANT)
        map->windConstant = GrMaterialConstGet("znAfs");
    const float afs[4] = {SWAY_AMPLITUDE, SWAY_FACTOR, 0.0f, map->windPhase};
    GrDeviceSetConstant(nullptr, map->windConstant, afs);
}
