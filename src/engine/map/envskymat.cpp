// The sky's materials: the dome's ramp and alpha textures as a compiled shader material, a material
// of programs or fixed-function layers, and the cloud dome's material of the cloud textures.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmatconst.h"
#include "engine/map/atmosmat.h"
#include "engine/map/env.h"
#include "engine/map/envskyint.h"

namespace {

// Builds the materials of the sky's dome and cloud dome from one or two weighted settings.
// EnvSkyBuildMaterials opens a ramp, alpha and cloud texture for each entry, passes the arrays to
// the dome and cloud builders, puts the results on the models and closes its own handles. The
// builders choose among compiled data, material programs and fixed layers by the sky's shader flag
// and the device's capability bits. The program route reads sky->programs, so EnvSkyCreatePrograms
// has to run before a build that takes it.
const uint32_t DOME_FLAGS = 192;
const uint32_t DOME_SORT = 3;
const uint32_t CLOUD_FLAGS = 449;
const uint32_t CLOUD_SORT = 7;
const uint32_t FIXED_FLAGS = 448;
const uint32_t LAYER_FLAGS = 768;
const uint32_t DOME_FRAME_BLEND = 0;
const uint32_t CLOUD_FRAME_BLEND = 11;

// A negative key selects the global record. Any other key is used directly as an index, so it must
// name an existing entry of envArray.
const EnvRecord& SkyRecordOf(const Environment* env, int32_t key) {
    return key < 0 ? env->envGlobal.record : env->envArray[uint32_t(key)]->record;
}

bool PrefersPrograms() {
    return (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & ENV_SKY_CAPS_PROGRAMS) != 0;
}

// Whichever way the texture is found, the caller owns the returned handle. The placeholder and a
// cached texture are duplicated for that reason: EnvSkyBuildMaterials closes every texture alike,
// and without the duplicate it would close the sky's own handle.
HGrTexture NamedTexture(const EnvSky* sky, const wchar_t* name, bool cached) {
    if (!name)
        return HandleDuplicate(sky->placeholder);
    // Where `cached` is set but the cache has no such texture, the file is loaded after all.
    HGrTexture found = cached ? EnvSkyFindCached(sky, name) : nullptr;
    return found ? HandleDuplicate(found) : GrTextureCreateFromFile(name, 0);
}

// The ramps, and their alpha textures where a setting has one, faded into each other by stages.
HGrMaterial CreateFixedMaterial(uint32_t count, const HGrTexture* ramps, const HGrTexture* alphas, bool anyAlpha) {
    if (count == 1 && !anyAlpha) {
        const uint32_t op = 0, layerFlags = LAYER_FLAGS;
        return GrMaterialCreate(1, ramps, &op, &layerFlags, nullptr, nullptr, FIXED_FLAGS, DOME_SORT);
    }
    // One setting with an alpha texture: the ramp is the first layer and its alpha the second.
    if (count == 1) {
        const HGrTexture textures[2] = {ramps[0], alphas[0]};
        const uint32_t ops[2] = {0, 7}, layerFlags[2] = {LAYER_FLAGS, 2816};
        const int32_t arrays[2] = {0, 0};
        return GrMaterialCreate(2, textures, ops, layerFlags, arrays, nullptr, FIXED_FLAGS, DOME_SORT);
    }
    // Two settings without alpha need only the two ramps, the first setting's below the second's.
    if (!anyAlpha) {
        const HGrTexture textures[2] = {ramps[0], ramps[1]};
        const uint32_t ops[2] = {0, 7}, layerFlags[2] = {LAYER_FLAGS, 786};
        const int32_t arrays[2] = {0, 0};
        return GrMaterialCreate(2, textures, ops, layerFlags, arrays, nullptr, FIXED_FLAGS, DOME_SORT);
    }
    // If just one of the two settings has an alpha texture, the other's slot holds the
    // placeholder, so four layers are still valid. The flags build on 768: alpha layers add 2048
    // (2816), layers of the second setting add 18 (786), and the second alpha has both (2834).
    const HGrTexture textures[4] = {ramps[0], alphas[0], ramps[1], alphas[1]};
    const uint32_t ops[4] = {0, 7, 7, 7}, layerFlags[4] = {LAYER_FLAGS, 2816, 786, 2834};
    const int32_t arrays[4] = {0, 0, 0, 0}, transforms[4] = {-1, 0, -1, 0};
    return GrMaterialCreate(4, textures, ops, layerFlags, arrays, transforms, FIXED_FLAGS, DOME_SORT);
}

// With shaders, the ramp and alpha textures of each layer in one material: compiled data, or
// programs when the device prefers them and takes them; otherwise, or when refused, stages.
HGrMaterial CreateDomeMaterial(const EnvSky* sky, uint32_t count, const HGrTexture* ramps, const HGrTexture* alphas,
                               bool anyAlpha) {
    ASSERT_MSG(count, "count");
    ASSERT_MSG(ramps[0], "ramps[0]");
    if (!sky->useShaders)
        return CreateFixedMaterial(count, ramps, alphas, anyAlpha);
    // Textures alternate ramp and alpha by setting: ramp 0, alpha 0, ramp 1, alpha 1. Two settings
    // therefore pass four textures, and the arrays are sized for that maximum.
    HGrTexture textures[2 * ENV_WEIGHT_MAX_SHOWN];
    for (uint32_t i = 0; i < count; ++i) {
        textures[2 * i] = ramps[i];
        textures[2 * i + 1] = alphas[i];
    }
    const uint32_t textureCount = 2 * count;
    if (!PrefersPrograms()) {
        const AtmosMaterialData& data = ATMOS_MATERIAL_DATA[count == 1 ? ATMOS_SKY_RAMP_MATERIAL1 : ATMOS_SKY_RAMP_MATERIAL2];
        return GrMaterialCreateFromData(data.bytes, data.data, textureCount, textures, 0, nullptr, DOME_FLAGS);
    }
    const uint32_t flags[2 * ENV_WEIGHT_MAX_SHOWN] = {LAYER_FLAGS, LAYER_FLAGS, LAYER_FLAGS, LAYER_FLAGS};
    const uint32_t frameBlend = DOME_FRAME_BLEND;
    // Only the vertex program depends on the number of settings; the other program is the same for
    // one and two.
    HGrMaterialProgram vertex = sky->programs[count == 1 ? ENV_SKY_PROGRAM_RAMP1 : ENV_SKY_PROGRAM_RAMP2];
    HGrMaterial material =
        GrMaterialCreateFromProgram(1, &sky->programs[ENV_SKY_PROGRAM_RAMP_SECOND], &vertex, &textureCount, textures,
                                    flags, nullptr, nullptr, &frameBlend, DOME_FLAGS, DOME_SORT);
    // A material can be created and still be refused by the device, so both are tested. The close
    // below must accept null, because a failed creation gets there too, and it releases a refused
    // material before the layers replace it.
    if (material && GrDeviceValidateMaterial(nullptr, material))
        return material;
    HandleCloseSafe(material);
    return CreateFixedMaterial(count, ramps, alphas, anyAlpha);
}

// Takes one cloud texture per setting, with no alpha between them. There is no fixed-function
// route here, so the sky must be using shaders. The result can be null, which the caller checks.
HGrMaterial CreateCloudMaterial(const EnvSky* sky, uint32_t count, const HGrTexture* clouds) {
    ASSERT_MSG(count, "count");
    ASSERT_MSG(sky->useShaders, "m_useShaders");
    if (!PrefersPrograms()) {
        const AtmosMaterialData& data =
            ATMOS_MATERIAL_DATA[count == 1 ? ATMOS_SKY_CLOUD_MATERIAL1 : ATMOS_SKY_CLOUD_MATERIAL2];
        return GrMaterialCreateFromData(data.bytes, data.data, count, clouds, 0, nullptr, CLOUD_FLAGS);
    }
    const uint32_t flags[ENV_WEIGHT_MAX_SHOWN] = {LAYER_FLAGS, LAYER_FLAGS};
    const uint32_t frameBlend = CLOUD_FRAME_BLEND;
    HGrMaterialProgram vertex = sky->programs[count == 1 ? ENV_SKY_PROGRAM_CLOUD1 : ENV_SKY_PROGRAM_CLOUD2];
    return GrMaterialCreateFromProgram(1, &sky->programs[ENV_SKY_PROGRAM_CLOUD_SECOND], &vertex, &count, clouds, flags,
                                       nullptr, nullptr, &frameBlend, CLOUD_FLAGS, CLOUD_SORT);
}

}  // namespace

void EnvSkyCreatePrograms(EnvSky* sky) {
    // The order must follow the ENV_SKY_PROGRAM_ indices, because slot i of this table fills slot
    // i of sky->programs.
    const EAtmosMaterial data[ENV_SKY_PROGRAMS] = {ATMOS_SKY_RAMP_PROGRAM1,  ATMOS_SKY_RAMP_PROGRAM2,
                                                   ATMOS_SKY_CLOUD_PROGRAM1, ATMOS_SKY_CLOUD_PROGRAM2,
                                                   ATMOS_SKY_CLOUD_PIXEL,    ATMOS_SKY_RAMP_PIXEL};
    for (uint32_t i = 0; i < ENV_SKY_PROGRAMS; ++i) {
        const AtmosMaterialData& program = ATMOS_MATERIAL_DATA[data[i]];
        // Vertex programs come first in the table; from ENV_SKY_PROGRAM_CLOUD_SECOND on, the
        // entries are pixel programs. Moving an entry across that index would create it as the
        // wrong kind.
        const uint32_t kind = i < ENV_SKY_PROGRAM_CLOUD_SECOND ? GR_MATERIAL_PROGRAM_VERTEX : GR_MATERIAL_PROGRAM_PIXEL;
        sky->programs[i] =
            GrMaterialProgramCreate(kind, program.bytes, program.data, program.constantCount, program.constants);
    }
    // The position of a name here is its index in sky->constants, so reordering the names changes
    // which constant a reader gets.
    const char* const names[ENV_SKY_CONSTANTS] = {"skyBlendWeights0", "skyBlendWeights1", "skyCloudScroll1",
                                                  "skyCloudScroll2", "skyHazeScale"};
    for (uint32_t i = 0; i < ENV_SKY_CONSTANTS; ++i)
        sky->constants[i] = GrMaterialConstGet(names[i]);
}

void EnvSkyBuildMaterials(EnvSky* sky, const EnvWeightList& weights) {
    const uint32_t count = weights.entries.Count();
    // The local arrays hold ENV_WEIGHT_MAX_SHOWN textures, so the list must already have been cut
    // by EnvWeightListSelect, and it must not be empty.
    ASSERT_MSG(count && count <= ENV_WEIGHT_MAX_SHOWN, "count");
    HGrTexture ramps[ENV_WEIGHT_MAX_SHOWN] = {}, alphas[ENV_WEIGHT_MAX_SHOWN] = {},
               clouds[ENV_WEIGHT_MAX_SHOWN] = {};
    bool anyAlpha = false;
    sky->cloudsPresent = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const EnvRecord& record = SkyRecordOf(sky->environment, weights.entries[i].key);
        ramps[i] = NamedTexture(sky, record.skyRamp, true);
        alphas[i] = NamedTexture(sky, record.skyAlpha, false);
        clouds[i] = NamedTexture(sky, record.skyClouds, false);
        // One setting with an alpha texture is enough to make the fixed-function dome use alpha
        // layers for all settings. cloudsPresent works the same way: it is cleared before the loop
        // and set by the first setting with clouds.
        anyAlpha = anyAlpha || record.skyAlpha;
        sky->cloudsPresent |= record.skyClouds != nullptr;
    }
    HGrMaterial dome = CreateDomeMaterial(sky, count, ramps, alphas, anyAlpha);
    // If no material could be made, the dome keeps the one it has.
    if (dome)
        GrModelSetMaterialAll(sky->dome, dome);
    HandleCloseSafe(dome);
    if (sky->cloudDome) {
        HGrMaterial cloud = CreateCloudMaterial(sky, count, clouds);
        if (cloud)
            GrModelSetMaterialAll(sky->cloudDome, cloud);
        HandleCloseSafe(cloud);
    }
    // The textures are closed only here because both material builders read them. None is skipped,
    // since a setting without a name still received a duplicate of the placeholder.
    for (uint32_t i = 0; i < count; ++i) {
        HandleClose(ramps[i]);
        HandleClose(alphas[i]);
        HandleClose(clouds[i]);
    }
}
