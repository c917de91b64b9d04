// The water's disc mesh, its model and the materials of its techniques.
#include <cmath>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtransform.h"
#include "engine/map/atmosmat.h"
#include "engine/map/waterint.h"

namespace {

// Builds what the water draws with: its programs, the materials of its techniques and a disc
// model. WaterCreateMaterial picks the builder for the technique: the fixed-function ones describe
// texture stages, the programmable ones take the four programs, or compiled data on a device
// without WATER_CAPS_PROGRAMS. Order matters: the textures come before the materials, the programs
// before the programmable materials, and material 0 before WaterBuildModel, which puts it on the
// disc.
const uint32_t WATER_MODEL_GROUP = 7;
const uint32_t WATER_MATERIAL_FLAGS = 64;
const uint32_t WATER_SORT_ORDER = 6;
// Stage arguments and flags: a textured stage over the stages before it, with generated
// (camera-space) coordinates placed by a texture transform.
const uint32_t STAGE_ARGS = 0xC03;
const uint32_t STAGE_TRANSFORMED = 0x2100 | GR_TEXFLAG_TRANSFORM;
const int32_t GENERATED_COORDS = -1;
const int32_t NO_TRANSFORM = -1;
// Fixed-function operations of the back end.
const uint32_t OP_SELECT_TEXTURE = 0;
const uint32_t OP_BLEND_TEXTURE_ALPHA = 7;
const uint32_t OP_MODULATE = 13;
const uint32_t OP_SELECT_CURRENT = 16;
const uint32_t OP_BUMP = 23;
// How a pass meets the frame: replacing it, respectively blended by alpha.
const uint32_t BUFFER_REPLACE = 0;
const uint32_t BUFFER_BLEND = 7;
// Texture-transform entries: one per stage the update places.
const int32_t TRANSFORM_PATTERN = 0;
const int32_t TRANSFORM_REFLECTION = 1;
const int32_t TRANSFORM_NOISE = 2;
const int32_t TRANSFORM_SPECULAR = 3;

struct Stage {
    HGrTexture texture;
    uint32_t colorOp;
    uint32_t alphaOp;
    uint32_t flags;
    int32_t transform;
};

HGrMaterial CreateFromPasses(const Stage* first, uint32_t firstCount, const Stage* second, uint32_t secondCount) {
    const uint32_t total = firstCount + secondCount;
    uint32_t argMask[8], colorOp[8], alphaOp[8], flags[8];
    HGrTexture texture[8];
    int32_t texArray[8], texTransform[8];
    ASSERT(total <= 8);
    // The stages of both passes lie one after another: with 3 and 2 stages, index 3 is the first
    // stage of the second pass. stageCount tells the call where to split them.
    for (uint32_t i = 0; i < total; ++i) {
        const Stage& stage = i < firstCount ? first[i] : second[i - firstCount];
        argMask[i] = STAGE_ARGS;
        texture[i] = stage.texture;
        colorOp[i] = stage.colorOp;
        alphaOp[i] = stage.alphaOp;
        flags[i] = stage.flags;
        texArray[i] = GENERATED_COORDS;
        texTransform[i] = stage.transform;
    }
    // The first pass covers what is in the frame and the second is blended over it by alpha, so
    // the pattern lies on the reflection.
    const uint32_t bufferOp[2] = {BUFFER_REPLACE, BUFFER_BLEND};
    const uint32_t stageCount[2] = {firstCount, secondCount};
    return GrMaterialCreateFromPasses(2, bufferOp, stageCount, total, argMask, texture, colorOp, alphaOp, flags,
                                      texArray, texTransform, WATER_MATERIAL_FLAGS, WATER_SORT_ORDER);
}

// The reflection tinted by the colour texture, then the pattern modulated by one noise layer.
HGrMaterial CreateNoiseMaterial(const MapWater* water, uint32_t layer) {
    const Stage first[2] = {
        {water->textureReflection, OP_SELECT_TEXTURE, OP_SELECT_TEXTURE, STAGE_TRANSFORMED, TRANSFORM_REFLECTION},
        {water->textureColor, OP_BLEND_TEXTURE_ALPHA, OP_SELECT_CURRENT, 0, NO_TRANSFORM}};
    const Stage second[2] = {
        {water->texturePattern, OP_SELECT_TEXTURE, OP_SELECT_TEXTURE, STAGE_TRANSFORMED, TRANSFORM_PATTERN},
        {water->textureNoise[layer], OP_MODULATE, OP_MODULATE, STAGE_TRANSFORMED, TRANSFORM_NOISE}};
    return CreateFromPasses(first, 2, second, 2);
}

// The reflection and the pattern, each read through the perturbation.
HGrMaterial CreatePerturbedMaterial(const MapWater* water) {
    // A bump stage shifts the lookup of the stage after it, so the perturbation comes right before
    // the texture it distorts; the second pass lists it again because stages do not carry over
    // between passes.
    const Stage first[3] = {
        {water->texturePerturbation, OP_BUMP, OP_BUMP, STAGE_TRANSFORMED, TRANSFORM_NOISE},
        {water->textureReflection, OP_SELECT_TEXTURE, OP_SELECT_TEXTURE, STAGE_TRANSFORMED, TRANSFORM_REFLECTION},
        {water->textureColor, OP_BLEND_TEXTURE_ALPHA, OP_SELECT_CURRENT, 0, NO_TRANSFORM}};
    const Stage second[2] = {
        {water->texturePerturbation, OP_BUMP, OP_BUMP, STAGE_TRANSFORMED, TRANSFORM_NOISE},
        {water->texturePattern, OP_SELECT_TEXTURE, OP_SELECT_TEXTURE, STAGE_TRANSFORMED, TRANSFORM_PATTERN}};
    return CreateFromPasses(first, 3, second, 2);
}

HGrMaterial CreatePatternMaterial(const MapWater* water) {
    const uint32_t op = OP_SELECT_TEXTURE;
    const uint32_t flags = STAGE_TRANSFORMED;
    const int32_t texArray = GENERATED_COORDS;
    const int32_t transform = TRANSFORM_PATTERN;
    return GrMaterialCreate(1, &water->texturePattern, &op, &flags, &texArray, &transform, WATER_MATERIAL_FLAGS,
                            WATER_SORT_ORDER);
}

// The programmable techniques: with programs preferred, one pass of the first pair over the
// perturbation, reflection, Fresnel ramp and pattern, and for the glint a second pass of the second
// pair over the perturbation, glint and Fresnel ramp; otherwise the compiled material of the first
// pass alone. Null while a texture it reads is missing.
HGrMaterial CreateProgrammableMaterial(const MapWater* water, int32_t technique) {
    // Both passes in binding order: four textures for the first, three for the second. The
    // perturbation and the Fresnel ramp are listed twice because each pass binds its own set.
    const HGrTexture textures[7] = {water->texturePerturbation, water->textureReflection, water->textureFresnel,
                                    water->texturePattern,      water->texturePerturbation, water->textureSpecular,
                                    water->textureFresnel};
    const bool glint = technique == WATER_TECHNIQUE_SPECULAR;
    // Without the glint the last three entries are not checked, so a null specular texture does
    // not stop the Fresnel technique. With it all seven must exist, also where the compiled
    // material then takes just the first four.
    const uint32_t used = glint ? 7 : 4;
    for (uint32_t i = 0; i < used; ++i) {
        if (!textures[i])
            return nullptr;
    }
    if (!(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & WATER_CAPS_PROGRAMS)) {
        const AtmosMaterialData& data = ATMOS_MATERIAL_DATA[ATMOS_WATER_MATERIAL];
        const uint32_t transforms[3] = {TRANSFORM_PATTERN, TRANSFORM_REFLECTION, TRANSFORM_NOISE};
        return GrMaterialCreateFromData(data.bytes, data.data, 4, textures, 3, transforms, WATER_MATERIAL_FLAGS);
    }
    const HGrMaterialProgram pixel[2] = {water->programs[WATER_PROGRAM_PIXEL0], water->programs[WATER_PROGRAM_PIXEL1]};
    const HGrMaterialProgram vertex[2] = {water->programs[WATER_PROGRAM_VERTEX0],
                                          water->programs[WATER_PROGRAM_VERTEX1]};
    const uint32_t textureCount[2] = {4, 3};
    const int32_t transforms[7] = {TRANSFORM_NOISE, TRANSFORM_REFLECTION, NO_TRANSFORM, TRANSFORM_PATTERN,
                                   TRANSFORM_NOISE, TRANSFORM_SPECULAR,   NO_TRANSFORM};
    uint32_t flags[7];
    int32_t arrays[7];
    for (uint32_t i = 0; i < 7; ++i) {
        // The Fresnel ramp, entries 2 and 6, has no transform and so goes without the transform
        // flags; the other entries are placed by the matrices the update sets.
        flags[i] = transforms[i] == NO_TRANSFORM ? 0 : STAGE_TRANSFORMED;
        arrays[i] = GENERATED_COORDS;
    }
    const uint32_t frameBlend[2] = {BUFFER_BLEND, BUFFER_BLEND};
    return GrMaterialCreateFromProgram(glint ? 2 : 1, pixel, vertex, textureCount, textures, flags, arrays, transforms,
                                       frameBlend, WATER_MATERIAL_FLAGS, WATER_SORT_ORDER);
}

}  // namespace

void WaterCreatePrograms(MapWater* water) {
    // Must follow the order of WaterProgram: entry i fills programs[i], and the kind below is read
    // from i alone, vertex for 0 and 1, pixel for 2 and 3.
    const EAtmosMaterial data[WATER_PROGRAMS] = {ATMOS_WATER_VERTEX0, ATMOS_WATER_VERTEX1, ATMOS_WATER_PIXEL0,
                                                 ATMOS_WATER_PIXEL1};
    for (uint32_t i = 0; i < WATER_PROGRAMS; ++i) {
        if (water->programs[i])
            continue;
        const AtmosMaterialData& program = ATMOS_MATERIAL_DATA[data[i]];
        const uint32_t kind = i < WATER_PROGRAM_PIXEL0 ? GR_MATERIAL_PROGRAM_VERTEX : GR_MATERIAL_PROGRAM_PIXEL;
        water->programs[i] =
            GrMaterialProgramCreate(kind, program.bytes, program.data, program.constantCount, program.constants);
    }
}

HGrMaterial WaterCreateMaterial(MapWater* water, int32_t technique, uint32_t layer) {
    ASSERT(layer < WATER_NOISE_LAYERS);
    switch (technique) {
    case WATER_TECHNIQUE_PATTERN:
        return CreatePatternMaterial(water);
    case WATER_TECHNIQUE_NOISE:
        return CreateNoiseMaterial(water, layer);
    case WATER_TECHNIQUE_PERTURBED:
        return CreatePerturbedMaterial(water);
    case WATER_TECHNIQUE_FRESNEL:
    case WATER_TECHNIQUE_SPECULAR:
        return CreateProgrammableMaterial(water, technique);
    default:
        // WATER_TECHNIQUE_NONE ends up here too, so a technique must be chosen before a material
        // is asked for.
        ASSERT_MSG(false, "No valid case for switch variable 'm_technique'");
        return nullptr;
    }
}

void WaterReleaseMaterials(MapWater* water) {
    for (HGrMaterial& material : water->material) {
        HandleCloseSafe(material);
        material = nullptr;
    }
}

void WaterBuildDisc(float radius, WaterDiscVertex* vertices, uint16_t* indices) {
    const float pi = 3.14159265358979f;
    vertices[0] = {{0, 0, 0}, {0, 0, -1}};
    for (uint32_t r = 0; r < WATER_DISC_RINGS; ++r) {
        // Squaring the fraction crowds the rings near the centre: ring 1 lies at 1/225 of the
        // radius, ring 8 at 64/225 and ring 15 at the full radius. Ring 0 has radius 0 and falls
        // on the centre vertex.
        float ringRadius = float(r) / float(WATER_DISC_RINGS - 1);
        ringRadius *= ringRadius * radius;
        for (uint32_t k = 0; k < WATER_DISC_RING_VERTICES; ++k) {
            // Dividing by 23 puts vertex 23 at a full turn, on top of vertex 0, so the bands below
            // need no wrap-around.
            float angle = 2 * pi * float(k) / float(WATER_DISC_RING_VERTICES - 1);
            vertices[1 + r * WATER_DISC_RING_VERTICES + k] = {
                {ringRadius * std::cos(angle), ringRadius * std::sin(angle), 0}, {0, 0, -1}};
        }
    }
    const uint32_t n = WATER_DISC_RING_VERTICES;
    uint16_t* out = indices;
    auto triangle = [&out](uint32_t a, uint32_t b, uint32_t c) {
        *out++ = uint16_t(a);
        *out++ = uint16_t(b);
        *out++ = uint16_t(c);
    };
    // The fan joins the centre and ring 0, so its triangles have no area; they still count in
    // WATER_DISC_INDICES.
    for (uint32_t k = 0; k + 1 < n; ++k)
        triangle(0, k + 2, k + 1);
    triangle(0, 1, n);
    for (uint32_t r = 0; r + 1 < WATER_DISC_RINGS; ++r) {
        for (uint32_t k = 0; k + 1 < n; ++k) {
            // k stops at 22, so next is at most 23 and the modulo does not wrap. For r = 1 and k =
            // 0 the quad gives 25, 26, 50 and 25, 50, 49, both wound the same way.
            uint32_t next = (k + 1) % n;
            triangle(r * n + k + 1, r * n + next + 1, r * n + n + 1 + next);
            triangle(r * n + k + 1, r * n + n + 1 + next, r * n + n + 1 + k);
        }
    }
    // 24 fan triangles and 15 * 23 * 2 band triangles make 714, times 3 is 2142. Changing the
    // rings or their vertices means changing that constant as well, since the caller sizes the
    // buffer by it before the build.
    ASSERT(uint32_t(out - indices) == WATER_DISC_INDICES);
}

void WaterBuildModel(MapWater* water) {
    ASSERT_MSG(!water->model, "!m_model");
    std::vector<WaterDiscVertex> vertices(WATER_DISC_VERTICES);
    std::vector<uint16_t> indices(WATER_DISC_INDICES);
    // The radius goes into the vertex positions, so a new radius needs a new model.
    WaterBuildDisc(water->radius, vertices.data(), indices.data());
    HGrGeoset geoset = GrGeosetCreate(WATER_DISC_VERTICES, GR_FVF_POSITION | GR_FVF_NORMAL, vertices.data(),
                                      WATER_DISC_INDICES, indices.data(), 0);
    if (geoset && water->material[0])
        water->model = GrModelCreate(1, &geoset, &water->material[0], nullptr, nullptr);
    // Closed whether or not the model was created, so a failure leaves no geoset behind.
    HandleCloseSafe(geoset);
    ASSERT_MSG(water->model, "m_model");
    GrModelSetGroup(water->model, WATER_MODEL_GROUP);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(water->model, 0);
}

void WaterReleaseModel(MapWater* water) {
    HandleCloseSafe(water->model);
    // Clearing the handle prevents a second close and meets the assertion in WaterBuildModel.
    water->model = nullptr;
}
