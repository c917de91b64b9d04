// Implements envsky.h: the domes, the texture cache, the sun and the per-frame and per-view steps;
// the materials are envskymat.cpp's.
#include "engine/map/envsky.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/map/env.h"
#include "engine/map/envskyint.h"

namespace {

const uint32_t SKY_GROUP = 4;
// Eleven rings of 24 vertices make 264 vertices, well within 16-bit indices, and ten bands of 23
// quads make 460 triangles.
const uint32_t SKY_RINGS = 11;
const uint32_t SKY_RING_VERTICES = 24;
// The billboard's half size per unit of sunSize: a sunSize of 0.02 gives 500.
const float SKY_SUN_SCALE = 25000.0f;
// Radians of scroll per setting unit and second: a setting of 2 over half a second adds 0.03125.
const float SKY_SCROLL_RATE = 0.03125f;
const float TWO_PI = 6.2831855f;

// The field order and sizes must match the position, diffuse and one texture coordinate pair named
// in the GrGeosetCreate calls.
struct SkyVertex {
    float position[3];
    uint32_t color;
    float uv[2];
};

// Height, radius and texture row of each ring, from the horizon up.
const float SKY_RING_TABLE[SKY_RINGS][3] = {
    {0.0f, 1.0f, 1.0f},         {0.03125f, 1.0f, 0.96875f}, {0.0625f, 1.0f, 0.9375f}, {0.125f, 1.0f, 0.875f},
    {0.25f, 1.0f, 0.75f},       {1.0f, 1.0f, 0.25f},        {1.0f, 0.5f, 0.125f},     {1.0f, 0.25f, 0.0625f},
    {1.0f, 0.125f, 0.03125f},   {1.0f, 0.0625f, 0.015625f}, {1.0f, 0.0f, 0.001953f},
};

// Builds a cylinder wall closed by a flat lid: the rings first rise at full radius, then shrink to
// a point at full height. Up is negative z, hence the negated height.
HGrGeoset CreateDomeGeoset(float radius) {
    const float pi = 3.14159265358979f;
    std::vector<SkyVertex> vertices;
    for (const auto& ring : SKY_RING_TABLE) {
        float a = ring[0], b = ring[1], v = ring[2];
        // Darkens toward the horizon: the row at 0.25 gives 143, while the horizon row at 1 would
        // give 0 and is raised to 1.
        uint32_t grey = uint32_t(std::fmax(1.0f, (1 - v) * (1 - v) * 255.0f));
        uint32_t color = 0xFF000000u | grey << 16 | grey << 8 | grey;
        for (uint32_t k = 0; k < SKY_RING_VERTICES; ++k) {
            // Dividing by 23 rather than 24 puts the last vertex of a ring on the first. The seam
            // needs both, since they share a position but carry u = 1 and u = 0.
            float angle = 2 * pi * float(k) / float(SKY_RING_VERTICES - 1);
            vertices.push_back({{b * radius * std::cos(angle), b * radius * std::sin(angle), -a * radius},
                                color,
                                {1 - float(k) / float(SKY_RING_VERTICES - 1), v}});
        }
    }
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i + 1 < SKY_RINGS; ++i) {
        uint32_t a = SKY_RING_VERTICES * i, b = a + SKY_RING_VERTICES;
        for (uint32_t k = 0; k + 1 < SKY_RING_VERTICES; ++k) {
            indices.insert(indices.end(), {uint16_t(a + k), uint16_t(b + k + 1), uint16_t(a + k + 1)});
            indices.insert(indices.end(), {uint16_t(a + k), uint16_t(b + k), uint16_t(b + k + 1)});
        }
    }
    return GrGeosetCreate(uint32_t(vertices.size()), GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1),
                          vertices.data(), uint32_t(indices.size()), indices.data(), 0);
}

// GrModelSetTransform takes no matrix, so the world transform is set just before it. Whatever the
// world transform held is lost.
void SetIdentity(HGrModel model) {
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
}


// The image of a sky file as an RGB 565 texture, or the placeholder when the file cannot serve.
HGrTexture LoadFixedFunctionTexture(const EnvSky* sky, const wchar_t* name) {
    ImgLevels bits = nullptr;
    uint32_t format, levels;
    Coord2u dims;
    HGrTexture texture = nullptr;
    // The order matters: dims and format are read only once the load has filled them. A power of
    // two shares no bit with the number below it, so 256 passes (256 & 255 is 0) and 300 does not.
    if (GrImageLoadFile(name, &bits, nullptr, &format, &dims, &levels) && dims.x >= 4 && dims.y >= 4 &&
        !(dims.x & (dims.x - 1)) && !(dims.y & (dims.y - 1)) &&
        ImgBltCanConvert(GR_FORMAT_RGB565, format, 0, true)) {
        ImgLevels converted = GrImageAlloc(GR_FORMAT_RGB565, dims, levels, nullptr);
        GrImageBlt(converted, nullptr, GR_FORMAT_RGB565, bits, nullptr, format, dims, levels, 0);
        texture = GrTextureCreate(converted, GR_FORMAT_RGB565, dims, levels, 0);
        GrImageFree(converted);
    }
    GrImageFree(bits);
    // Hands out a duplicate of the placeholder, because each cache entry closes its own texture in
    // EnvSkyDestroy and the placeholder is closed there separately.
    return texture ? texture : HandleDuplicate(sky->placeholder);
}

// Fills the cache with the ramp of the global environment and of each region that defines a sky
// block. Regions without that block are skipped, whatever their skyRamp holds.
void LoadAllTextures(EnvSky* sky) {
    ASSERT_MSG(sky->environment, "m_env");
    const Environment* env = sky->environment;
    EnvSkyLoadTexture(sky, env->envGlobal.record.skyRamp);
    for (const EnvRegion* region : env->envArray) {
        if (region->record.blockFlags & ENV_BLOCK_SKY)
            EnvSkyLoadTexture(sky, region->record.skyRamp);
    }
}

// Replaces the sun model. The old one is closed first, so a setting without a texture or with size
// zero leaves no sun, and EnvSkyCollectModels then adds none.
void BuildSun(EnvSky* sky, const EnvRecord& record, const Vec3& sunDirection) {
    HandleCloseSafe(sky->sun);
    sky->sun = nullptr;
    if (!record.sunTexture || record.sunSize == 0)
        return;
    Vec3 corners[4];
    // sunDirection is the way the light travels, so its negation points from the viewer to the
    // sun.
    EnvSkyBillboard({-sunDirection.x, -sunDirection.y, -sunDirection.z}, record.sunSize * SKY_SUN_SCALE,
                    sky->domeRadius, corners);
    // Pairs with the corner order of EnvSkyBillboard: corner 0 is minus p, plus q, and corner 3 is
    // plus p, minus q. The two triangles below share the edge between corners 1 and 2.
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    SkyVertex vertices[4];
    for (uint32_t i = 0; i < 4; ++i)
        vertices[i] = {{corners[i].x, corners[i].y, corners[i].z}, 0xFFFFFFFF, {uv[i][0], uv[i][1]}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    HGrGeoset geoset =
        GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1), vertices, 6, indices, 0);
    HGrTexture texture = GrTextureCreateFromFile(record.sunTexture, 0);
    const uint32_t op = 7, flags = 384;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 448, 4);
    if (geoset && material) {
        HGrGeometry geometry = geoset;
        sky->sun = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    }
    if (sky->sun) {
        GrModelSetGroup(sky->sun, SKY_GROUP);
        // The corners already include the distance and direction, so the model needs no transform
        // of its own.
        SetIdentity(sky->sun);
    }
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    HandleClose(texture);
}

// The solid material only lets the model be created; EnvSkyBuildMaterials supplies the ones that
// show the sky.
HGrModel CreateDome(float radius) {
    HGrGeoset geoset = CreateDomeGeoset(radius);
    HGrMaterial material = GrMaterialCreateSolidDefault(0);
    HGrModel dome = nullptr;
    if (geoset && material) {
        HGrGeometry geometry = geoset;
        dome = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    }
    ASSERT_MSG(dome, "dome");
    GrModelSetGroup(dome, SKY_GROUP);
    SetIdentity(dome);
    HandleClose(geoset);
    HandleClose(material);
    return dome;
}

// Runs once, on the first update, and its order counts. The placeholder must exist before any
// EnvSkyLoadTexture call, and useShaders decides whether there is a cloud dome and how textures
// load. The dome radius is fixed here, so a later EnvSkyBind with another distance does not resize
// the domes.
void Create(EnvSky* sky, const EnvRecord& record, const Vec3& sunDirection) {
    sky->domeRadius = sky->farDistance;
    sky->created = 1;
    sky->placeholder = GrTextureCreateSolid(0);
    // All the bits of the mask are needed; a device lacking just one takes the fixed-function
    // path.
    sky->useShaders = (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & ENV_SKY_CAPS_SHADERS) == ENV_SKY_CAPS_SHADERS;
    sky->dome = CreateDome(sky->domeRadius);
    if (sky->useShaders) {
        sky->cloudDome = CreateDome(sky->domeRadius);
        EnvSkyCreatePrograms(sky);
    }
    BuildSun(sky, record, sunDirection);
    LoadAllTextures(sky);
}

// Called only on the shader path, where EnvSkyCreatePrograms has run before.
void SetConstant(const EnvSky* sky, EnvSkyConstant constant, float x, float y, float z, float w) {
    const float value[4] = {x, y, z, w};
    GrDeviceSetConstant(nullptr, sky->constants[constant], value);
}

}  // namespace

// Compares text rather than pointers, because entries keep their own copy of the name. The texture
// still belongs to the cache, so the caller must not close it.
HGrTexture EnvSkyFindCached(const EnvSky* sky, const wchar_t* name) {
    for (const EnvSkyTexture* entry : sky->cache) {
        if (StrCmp(entry->name.Ptr(), name) == 0)
            return entry->texture;
    }
    return nullptr;
}

void EnvSkyInit(EnvSky* sky) {
    for (uint32_t& constant : sky->constants)
        constant = 0;
    sky->shownKeys.SetCount(0);
    sky->cloudsPresent = 1;
    sky->environment = nullptr;
    sky->domeRadius = 0;
    sky->farDistance = 0;
    sky->created = 0;
    sky->dome = nullptr;
    sky->cloudDome = nullptr;
    for (HGrMaterialProgram& program : sky->programs)
        program = nullptr;
    sky->placeholder = nullptr;
    sky->scroll1 = 0;
    // A quarter turn ahead of scroll1, so the two cloud layers start a quarter of a texture apart.
    sky->scroll2 = 1.5707964f;
    sky->sun = nullptr;
    sky->useShaders = 0;
}

// Leaves created and the other plain fields as they are, so EnvSkyInit and EnvSkyBind must follow
// before the sky is used again.
void EnvSkyDestroy(EnvSky* sky) {
    for (HGrModel* model : {&sky->dome, &sky->cloudDome, &sky->sun}) {
        HandleCloseSafe(*model);
        *model = nullptr;
    }
    for (HGrMaterialProgram& program : sky->programs) {
        HandleCloseSafe(program);
        program = nullptr;
    }
    HandleCloseSafe(sky->placeholder);
    sky->placeholder = nullptr;
    for (EnvSkyTexture* entry : sky->cache) {
        HandleClose(entry->texture);
        MemDeleteObject(entry);
    }
    sky->cache.Clear();
    sky->shownKeys.Clear();
}

// Keeps only a pointer to the environment, which must outlive its use here. The distance must be
// nonzero by the first update, which takes it as the dome radius.
void EnvSkyBind(EnvSky* sky, const Environment* env, float farDistance) {
    sky->environment = env;
    sky->farDistance = farDistance;
}

void EnvSkyInvalidate(EnvSky* sky) {
    // EnvSkyUpdate takes an empty key list as a sign to rebuild. The models and cached textures
    // stay.
    sky->shownKeys.SetCount(0);
}

void EnvSkyLoadTexture(EnvSky* sky, const wchar_t* name) {
    ASSERT_MSG(sky->placeholder, "m_placeHolderTexture");
    if (!name || EnvSkyFindCached(sky, name))
        return;
    EnvSkyTexture* entry = MemNewObject<EnvSkyTexture>(__FILE__, __LINE__);
    // The added one copies the terminating zero, which the string comparison in EnvSkyFindCached
    // needs.
    entry->name.Set(name, uint32_t(wcslen(name) + 1));
    entry->texture = sky->useShaders ? GrTextureCreateFromFile(name, 0) : LoadFixedFunctionTexture(sky, name);
    sky->cache.Add(entry);
}

void EnvSkyUpdate(EnvSky* sky, float dt, EnvWeightList* weights, const EnvRecord& previous, const EnvRecord& current,
                  const Vec3& sunDirection) {
    if (!sky->created) {
        ASSERT_MSG(sky->farDistance != 0, "m_farDist != 0");
        // Create builds the sun from the current settings itself, so the comparison with the
        // previous ones matters only on later updates. Those compare texture names by pointer,
        // which works because the names are pooled.
        Create(sky, current, sunDirection);
    } else if (current.sunSize != previous.sunSize || current.sunTexture != previous.sunTexture ||
               current.sunAngle != previous.sunAngle) {
        BuildSun(sky, current, sunDirection);
    }
    ASSERT_MSG(weights->entries.Count(), "m_selectArray.Count()");
    // Must come before the keys are compared and the weights read, because it sorts and cuts the
    // list.
    EnvWeightListSelect(weights);
    // Only a change in which settings are shown rebuilds the materials. A change of weight alone
    // goes through the constants or the dome colour below, which is far cheaper per frame.
    if (!sky->shownKeys.Count() || !EnvWeightListSameKeys(*weights, sky->shownKeys)) {
        EnvWeightListKeepKeys(*weights, &sky->shownKeys);
        EnvSkyBuildMaterials(sky, *weights);
    }
    ASSERT_MSG(weights->entries.Count() <= ENV_WEIGHT_MAX_SHOWN, "m_selectArray.Count() <= MAX_LAYERS");
    if (weights->entries.Count() > 1) {
        if (sky->useShaders) {
            SetConstant(sky, ENV_SKY_BLEND_WEIGHTS0, 0, 0, 0, weights->entries[0].weight);
            SetConstant(sky, ENV_SKY_BLEND_WEIGHTS1, 0, 0, 0, weights->entries[1].weight);
        } else {
            // Without shaders the dome colour carries the blend, and the first weight is enough
            // for two layers.
            const uint32_t color = EnvSkyBlendColor(weights->entries[0].weight);
            GrModelSetColor(sky->dome, &color);
        }
    }
    sky->scroll1 += current.skyScroll1 * dt * SKY_SCROLL_RATE;
    sky->scroll2 += current.skyScroll2 * dt * SKY_SCROLL_RATE;
}

void EnvSkyCollectModels(EnvSky* sky, const EnvRecord& current, TArray<HGrModel>* models) {
    if (!sky->created)
        return;
    // A full turn of scroll is one texture width, so only the fraction matters: a scroll of 8
    // radians gives about 0.273.
    float s1 = std::fmod(sky->scroll1 / TWO_PI, 1.0f);
    if (sky->useShaders) {
        float haze[4];
        EnvSkyHazeScale(current.skyHazeRange, current.skyHazeOffset, haze);
        GrDeviceSetConstant(nullptr, sky->constants[ENV_SKY_HAZE_SCALE], haze);
        SetConstant(sky, ENV_SKY_CLOUD_SCROLL1, s1, 0, 0, 0);
        if (sky->cloudDome)
            SetConstant(sky, ENV_SKY_CLOUD_SCROLL2, std::fmod(sky->scroll2 / TWO_PI, 1.0f), 0, 0, 0);
    } else {
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {s1, 0, 0});
        GrModelSetTexTransform0(sky->dome, 0);
    }
    models->Add(sky->dome);
    if (sky->cloudDome && sky->cloudsPresent) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // Set anew for each view, because the blended dome scale can change without the cloud dome
        // being rebuilt.
        GrTransformScale(GR_TRANSFORM_WORLD, EnvSkyCloudDomeScale(current.skyCloudDomeScale));
        GrModelSetTransform(sky->cloudDome, 0);
        models->Add(sky->cloudDome);
    }
    if (sky->sun)
        models->Add(sky->sun);
}

void EnvSkyHazeScale(float range, float offset, float out[4]) {
    // A zero range would divide by zero, so a huge factor stands in for it. A range of 0.5 gives
    // 4.
    out[0] = range == 0 ? 1e8f : 1 / (range * range);
    out[1] = -offset;
    out[2] = 0;
    out[3] = 0;
}

float EnvSkyCloudDomeScale(float setting) {
    // The cap keeps the result at 0.975 or less, so the cloud dome stays inside the sky dome,
    // which is drawn at scale 1.
    return std::fmin(setting, 0.95f) * 0.5f + 0.5f;
}

uint32_t EnvSkyBlendColor(float firstWeight) {
    // Clamping first keeps the byte within 0 to 255. A weight of 0.625 scales to 159.375, floors
    // to 159 and inverts to 96, so the colour is 0x60606060.
    uint32_t byte = 255 - uint32_t(std::floor(std::fmin(std::fmax(firstWeight, 0.0f), 1.0f) * 255.0f));
    return byte << 24 | byte << 16 | byte << 8 | byte;
}

// Spans a square around d * distance with two axes perpendicular to d: p is horizontal and q is
// the cross product of p and d. For d = (-0.6, 0, -0.8), p is (0, 1, 0) and q is (-0.8, 0, 0.6).
void EnvSkyBillboard(const Vec3& d, float size, float distance, Vec3 corners[4]) {
    Vec3 c = {d.x * distance, d.y * distance, d.z * distance};
    float length = std::sqrt(d.y * d.y + d.x * d.x);
    // A sun straight up or down has no horizontal: any horizontal axis serves.
    Vec3 p = length > 0 ? Vec3{d.y / length, -d.x / length, 0} : Vec3{1, 0, 0};
    Vec3 q = {p.y * d.z - p.z * d.y, p.z * d.x - p.x * d.z, p.x * d.y - p.y * d.x};
    float qLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Restores unit length when d is slightly off, and skips a zero vector, which would divide by
    // zero.
    if (qLength > 0)
        q = {q.x / qLength, q.y / qLength, q.z / qLength};
    const float signs[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (uint32_t i = 0; i < 4; ++i) {
        corners[i] = {c.x + size * (signs[i][0] * p.x + signs[i][1] * q.x),
                      c.y + size * (signs[i][0] * p.y + signs[i][1] * q.y),
                      c.z + size * (signs[i][0] * p.z + signs[i][1] * q.z)};
    }
}
