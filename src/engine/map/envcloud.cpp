// Implements envcloud.h.
#include "engine/map/envcloud.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtransform.h"
#include "engine/map/env.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terraingrid.h"

namespace {

// Draws the clouds as flat discs, one per shown setting, that share one geoset and differ in
// material. An initialised layer is bound to an environment first; the alpha textures are then
// baked from terrain heights, and a rebuild looks them up by cloud height. Each frame CloudUpdate
// sorts the weights, rebuilds the models when the shown keys have changed and advances the drift.
// CloudCollectModels must then get that same sorted list, because models are matched to entries by
// position. World z points down, so altitudes are negated wherever they meet a z.
const float CLOUD_DISC_RADIUS = 28072.0f;
// The disc's diameter is the unit of the drift.
const float CLOUD_DISC_DIAMETER = 2 * CLOUD_DISC_RADIUS;
const uint32_t CLOUD_RINGS = 7;
const uint32_t CLOUD_RING_VERTICES = 24;
// One centre vertex and 7 rings of 24 make 169.
const uint32_t CLOUD_VERTICES = 1 + CLOUD_RINGS * CLOUD_RING_VERTICES;
// Three indices for each of 300 triangles: 24 in the centre fan and 2 * 23 in each of the 6 bands
// between rings. CreateCloudDome asserts the total, so a change to the ring constants must be
// carried over here.
const uint32_t CLOUD_INDICES = 900;
const uint32_t CLOUD_GROUP = 4;
const float CLOUD_FADE_DISTANCE = 500.0f;

// The member order has to match the vertex format given to GrGeosetCreate: position, diffuse
// colour, one pair of texture coordinates.
struct CloudVertex {
    float position[3];
    uint32_t color;
    float uv[2];
};

HGrGeoset CreateCloudDome() {
    const float pi = 3.14159265358979f;
    std::vector<CloudVertex> vertices;
    vertices.push_back({{0, 0, 0}, 0xFFFFFFFF, {0, 0}});
    for (uint32_t r = 0; r < CLOUD_RINGS; ++r) {
        // f runs from 0 to 1, so the first ring lies on the centre and the last on the rim. Alpha
        // falls as 1 - f * f: ring 3 has f = 0.5 and alpha 191, and the rim has 0, which hides the
        // edge of the disc.
        float f = float(r) / float(CLOUD_RINGS - 1);
        uint32_t alpha = uint32_t((1 - f * f) * 255.0f);
        for (uint32_t k = 0; k < CLOUD_RING_VERTICES; ++k) {
            // Dividing by 23 instead of 24 puts a ring's last vertex at the full turn, on top of
            // its first, so the bands need no closing quad.
            float angle = 2 * pi * float(k) / float(CLOUD_RING_VERTICES - 1);
            float c = std::cos(angle), s = std::sin(angle);
            // Texture coordinates span -0.5 to 0.5 across the disc, which makes one texture unit
            // equal to one disc diameter.
            vertices.push_back({{CLOUD_DISC_RADIUS * f * c, CLOUD_DISC_RADIUS * f * s, 0}, alpha << 24 | 0xFFFFFF,
                                {0.5f * f * c, 0.5f * f * s}});
        }
    }
    std::vector<uint16_t> indices;
    auto triangle = [&indices](uint32_t a, uint32_t b, uint32_t c) {
        indices.insert(indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    };
    for (uint32_t j = 0; j + 1 < CLOUD_RING_VERTICES; ++j)
        triangle(0, j + 1, j + 2);
    triangle(0, CLOUD_RING_VERTICES, 1);
    for (uint32_t r = 0; r + 1 < CLOUD_RINGS; ++r) {
        // First vertices of the band's inner and outer rings; the 1 skips the centre vertex. For r
        // = 1 they are 25 and 49.
        uint32_t a = 1 + CLOUD_RING_VERTICES * r, b = a + CLOUD_RING_VERTICES;
        for (uint32_t k = 0; k + 1 < CLOUD_RING_VERTICES; ++k) {
            triangle(a + k, b + k + 1, a + k + 1);
            triangle(a + k, b + k, b + k + 1);
        }
    }
    ASSERT(vertices.size() == CLOUD_VERTICES && indices.size() == CLOUD_INDICES);
    return GrGeosetCreate(CLOUD_VERTICES, GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1), vertices.data(),
                          CLOUD_INDICES, indices.data(), 0);
}

// A power of two comes back unchanged, 0 and 1 both give 1, and 129 gives 256.
uint32_t PowerOfTwoAtLeast(uint32_t value) {
    uint32_t power = 1;
    while (power < value)
        power *= 2;
    return power;
}

// A key is an index into envArray, and a negative one stands for the global environment. The
// result refers into the environment itself, so it lives only as long as that does.
const EnvRecord& RecordOf(const Environment* env, int32_t key) {
    return key < 0 ? env->envGlobal.record : env->envArray[uint32_t(key)]->record;
}

// A fade band of 0 leaves no range of heights to thin over, so such a record gets no alpha texture
// and its clouds use the plain material.
bool ThinsOverHighGround(const EnvRecord& record) {
    return (record.blockFlags & ENV_BLOCK_CLOUDS) && record.cloudTexture && record.cloudFadeBand != 0;
}

HGrTexture CreateAlphaTexture(const CloudHeights& heights, const EnvRecord& record) {
    Coord2u dims;
    TArray<uint32_t> texels;
    CloudAlphaImage(heights, record.cloudHeight, record.cloudFadeBand, &dims, &texels);
    ImgLevels image = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    std::memcpy(image[0], texels.Ptr(), texels.Bytes());
    HGrTexture texture = nullptr;
    // The sides are powers of two and at least 4, so they divide evenly into the 4 x 4 blocks of
    // DXT5. Without a converter the uncompressed texels are used as they are.
    if (ImgBltCanConvert(GR_FORMAT_DXT5, GR_FORMAT_ARGB8888, 0, true)) {
        ImgLevels compressed = GrImageAlloc(GR_FORMAT_DXT5, dims, 1, nullptr);
        GrImageBlt(compressed, nullptr, GR_FORMAT_DXT5, image, nullptr, GR_FORMAT_ARGB8888, dims, 1, 0);
        texture = GrTextureCreate(compressed, GR_FORMAT_DXT5, dims, 1, 0);
        GrImageFree(compressed);
    } else {
        texture = GrTextureCreate(image, GR_FORMAT_ARGB8888, dims, 1, 0);
    }
    GrImageFree(image);
    return texture;
}

// Slots fill from the front and are keyed by cloud height alone, so records at the same height
// share the texture made for the first of them. When all slots hold other heights the record goes
// without, and AlphaTextureFor later returns null for it.
void AddAlphaTexture(CloudLayer* layer, const EnvRecord& record, const CloudHeights& heights) {
    if (!ThinsOverHighGround(record))
        return;
    for (uint32_t slot = 0; slot < CLOUD_ALPHA_TEXTURES; ++slot) {
        if (layer->alphaTextures[slot] && layer->alphaHeights[slot] == record.cloudHeight)
            return;
        if (!layer->alphaTextures[slot]) {
            layer->alphaHeights[slot] = record.cloudHeight;
            layer->alphaTextures[slot] = CreateAlphaTexture(heights, record);
            return;
        }
    }
    LogMsg(1, "Maps can have a maximum of %d cloud alpha textures.", int(CLOUD_ALPHA_TEXTURES));
}

void ReleaseAlphaTextures(CloudLayer* layer) {
    for (uint32_t slot = 0; slot < CLOUD_ALPHA_TEXTURES; ++slot) {
        HandleCloseSafe(layer->alphaTextures[slot]);
        layer->alphaTextures[slot] = nullptr;
        layer->alphaHeights[slot] = 0;
    }
}

// The exact float comparison works because both sides are the same stored cloudHeight, never a
// recomputed one.
HGrTexture AlphaTextureFor(const CloudLayer* layer, float cloudHeight) {
    for (uint32_t slot = 0; slot < CLOUD_ALPHA_TEXTURES; ++slot) {
        if (layer->alphaTextures[slot] && layer->alphaHeights[slot] == cloudHeight)
            return layer->alphaTextures[slot];
    }
    return nullptr;
}

// With an alpha texture the material gains a middle stage that reads texture transform 1, which
// CloudCollectModels sets only when alphaMaterial is set. The per-stage arrays run in parallel and
// must keep equal lengths.
HGrMaterial CreateMaterial(HGrTexture cloud, HGrTexture alpha) {
    const uint32_t bufferOp = 7;
    if (alpha) {
        const uint32_t stageCount = 3;
        const uint32_t argMask[3] = {35, 3, 8};
        const HGrTexture textures[3] = {cloud, alpha, nullptr};
        const uint32_t colorOp[3] = {13, 13, 16};
        const uint32_t alphaOp[3] = {13, 13, 13};
        const uint32_t flags[3] = {0xE00, 0x980, 0};
        const int32_t texArray[3] = {0, 0, 0};
        const int32_t transform[3] = {0, 1, -1};
        return GrMaterialCreateFromPasses(1, &bufferOp, &stageCount, 3, argMask, textures, colorOp, alphaOp, flags,
                                          texArray, transform, 192, 8);
    }
    const uint32_t stageCount = 2;
    const uint32_t argMask[2] = {35, 8};
    const HGrTexture textures[2] = {cloud, nullptr};
    const uint32_t colorOp[2] = {13, 16};
    const uint32_t alphaOp[2] = {13, 13};
    const uint32_t flags[2] = {0xE00, 0};
    const int32_t texArray[2] = {0, 0};
    const int32_t transform[2] = {0, -1};
    return GrMaterialCreateFromPasses(1, &bufferOp, &stageCount, 2, argMask, textures, colorOp, alphaOp, flags,
                                      texArray, transform, 192, 8);
}

// A material the device takes: with the alpha texture when there is one, else without; null
// when it takes neither.
HGrMaterial CreateValidMaterial(HGrTexture cloud, HGrTexture alpha, uint32_t* alphaMaterial) {
    if (alpha) {
        HGrMaterial material = CreateMaterial(cloud, alpha);
        if (GrDeviceValidateMaterial(nullptr, material)) {
            *alphaMaterial = 1;
            return material;
        }
        // The refused material is still owned here, so it is released before the plain one is
        // tried.
        HandleClose(material);
    }
    *alphaMaterial = 0;
    HGrMaterial material = CreateMaterial(cloud, nullptr);
    if (GrDeviceValidateMaterial(nullptr, material))
        return material;
    HandleClose(material);
    return nullptr;
}

// Makes one model per weight entry, in list order, and clears the slots beyond the list. A setting
// without a cloud texture, or whose materials the device refuses, leaves a null model that
// CloudCollectModels skips.
void Rebuild(CloudLayer* layer, const EnvWeightList& weights) {
    if (!layer->dome)
        layer->dome = CreateCloudDome();
    HGrModel old[ENV_WEIGHT_MAX_SHOWN];
    std::copy(layer->models, layer->models + ENV_WEIGHT_MAX_SHOWN, old);
    for (uint32_t i = 0; i < ENV_WEIGHT_MAX_SHOWN; ++i) {
        layer->models[i] = nullptr;
        layer->alphaMaterial[i] = 0;
        if (i >= weights.entries.Count())
            continue;
        const EnvRecord& record = RecordOf(layer->environment, weights.entries[i].key);
        if (!record.cloudTexture)
            continue;
        HGrTexture cloud = GrTextureCreateFromFile(record.cloudTexture, 0);
        HGrMaterial material = CreateValidMaterial(cloud, AlphaTextureFor(layer, record.cloudHeight),
                                                   &layer->alphaMaterial[i]);
        if (material && layer->dome) {
            HGrGeometry geometry = layer->dome;
            layer->models[i] = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
            if (layer->models[i])
                GrModelSetGroup(layer->models[i], CLOUD_GROUP);
        }
        // The material is null here if the device took neither version, hence the Safe form; the
        // cloud handle is released on both paths.
        HandleCloseSafe(material);
        HandleClose(cloud);
    }
    // The old models go last, so whatever they share with the new ones stays referenced throughout
    // the rebuild.
    for (HGrModel model : old)
        HandleCloseSafe(model);
}

// The heights of the current terrain, a row at a time.
struct TerrainRows {
    const Terrain* terrain;
    TerrainVertexRect rect;
    std::vector<float> row;
};

// Every call refills the same buffer, so the returned pointer holds good only until the next row
// is read. CloudAlphaImage finishes with one row before it asks for another.
const float* ReadTerrainRow(const void* user, uint32_t y) {
    TerrainRows* rows = static_cast<TerrainRows*>(const_cast<void*>(user));
    MapGridIter iter;
    TerrainClipRect(&iter, rows->terrain, {rows->rect.x0, y, rows->rect.x1, y + 1});
    for (float& value : rows->row) {
        std::memcpy(&value, iter.cur, sizeof(float));
        MapIterNext(&iter);
    }
    return rows->row.data();
}

}  // namespace

// Puts every handle to null, which the other functions rely on to tell empty slots from used ones;
// it releases nothing, so a layer in use must be destroyed first.
void CloudLayerInit(CloudLayer* layer) {
    for (uint32_t slot = 0; slot < CLOUD_ALPHA_TEXTURES; ++slot) {
        layer->alphaTextures[slot] = nullptr;
        layer->alphaHeights[slot] = 0;
    }
    layer->shownKeys.SetCount(0);
    layer->scrollU = layer->scrollV = 0;
    layer->environment = nullptr;
    layer->world = {0, 0, 0, 0};
    layer->dome = nullptr;
    for (uint32_t i = 0; i < ENV_WEIGHT_MAX_SHOWN; ++i) {
        layer->models[i] = nullptr;
        layer->alphaMaterial[i] = 0;
    }
}

void CloudLayerDestroy(CloudLayer* layer) {
    HandleCloseSafe(layer->dome);
    layer->dome = nullptr;
    ReleaseAlphaTextures(layer);
    for (HGrModel& model : layer->models) {
        HandleCloseSafe(model);
        model = nullptr;
    }
    layer->shownKeys.Clear();
}

void CloudLayerBind(CloudLayer* layer, const Environment* env, const MapRect& world) {
    layer->environment = env;
    layer->world = world;
}

// Needs CloudLayerBind first. The global record is added before the placed ones and so has first
// claim on the slots. Models already built keep their materials until CloudInvalidate or a change
// of keys brings a rebuild.
void CloudBuildAlphaTexturesFrom(CloudLayer* layer, const CloudHeights& heights) {
    ASSERT_MSG(layer->environment, "m_env");
    ReleaseAlphaTextures(layer);
    const Environment* env = layer->environment;
    AddAlphaTexture(layer, env->envGlobal.record, heights);
    for (const EnvRegion* region : env->envArray)
        AddAlphaTexture(layer, region->record, heights);
}

void CloudBuildAlphaTextures(CloudLayer* layer, Terrain* terrain) {
    TerrainRows rows = {terrain, TerrainGetVertexRect(terrain), {}};
    rows.row.resize(rows.rect.x1 - rows.rect.x0);
    CloudHeights heights = {rows.rect.x1 - rows.rect.x0, rows.rect.y1 - rows.rect.y0, ReadTerrainRow, &rows};
    CloudBuildAlphaTexturesFrom(layer, heights);
}

// Each side is half the next power of two, so 129 vertices give 128 texels. Alpha is full up to
// `bottom` and falls to 0 over `band`: clouds at 1000 with a fadeBand of 0.25 have a band of 500
// starting at 500, and ground at 750 gives alpha 127.
void CloudAlphaImage(const CloudHeights& heights, float cloudHeight, float fadeBand, Coord2u* dims,
                     TArray<uint32_t>* texels) {
    const uint32_t w = heights.width, h = heights.height;
    // The graphics core takes textures of at least 4 texels a side.
    *dims = Coord2u(std::max(4u, PowerOfTwoAtLeast(w) / 2), std::max(4u, PowerOfTwoAtLeast(h) / 2));
    texels->SetCount(dims->x * dims->y);
    const float band = cloudHeight * fadeBand * 2;
    const float bottom = cloudHeight - band;
    for (uint32_t j = 0; j < dims->y; ++j) {
        // Scaling j by h / dims->y picks the nearest lower row and stays below h; the 64-bit
        // product cannot wrap.
        const float* row = heights.row(heights.user, uint32_t(uint64_t(j) * h / dims->y));
        for (uint32_t i = 0; i < dims->x; ++i) {
            float up = -row[uint64_t(i) * w / dims->x];
            float alpha = 1;
            if (up > bottom) {
                float t = (up - bottom) / band;
                alpha = t > 1 ? 0 : 1 - t;
            }
            (*texels)[j * dims->x + i] = uint32_t(alpha * 255.0f) << 24 | 0xFFFFFF;
        }
    }
}

void CloudInvalidate(CloudLayer* layer) {
    layer->shownKeys.SetCount(0);
}

// The list is sorted and cut before the comparison, since the models are built by position in it.
// A change of weights alone needs no rebuild, because weights only enter the opacity and the
// drift.
void CloudUpdate(CloudLayer* layer, EnvWeightList* weights, float dt, const Vec3& windDirection) {
    EnvWeightListSelect(weights);
    if (!layer->shownKeys.Count() || !EnvWeightListSameKeys(*weights, layer->shownKeys)) {
        EnvWeightListKeepKeys(*weights, &layer->shownKeys);
        Rebuild(layer, *weights);
    }
    float speed = 0;
    for (const EnvWeight& entry : weights->entries)
        speed += RecordOf(layer->environment, entry.key).cloudSpeed * entry.weight;
    // The offset is accumulated, so a new speed changes the rate without making the pattern jump.
    // It counts disc diameters: speed 0.5 along x for a total dt of 1 adds 0.005, about 281 world
    // units.
    layer->scrollU += speed * dt * windDirection.x * 0.01f;
    layer->scrollV += speed * dt * windDirection.y * 0.01f;
}

// Squaring the clamped distance makes the clouds vanish smoothly as the eye passes through their
// height, where the flat disc would show edge-on. From 250 units away with opacity 0.5 and weight
// 1: 0.5 * 0.5 * 0.5 = 0.125, byte 31.
uint32_t CloudAlphaByte(const EnvRecord& record, float weight, float eyeZ) {
    float d = std::min(1.0f, std::fabs(-eyeZ - record.cloudHeight) / CLOUD_FADE_DISTANCE);
    float a = d * d * record.cloudOpacity * weight;
    return uint32_t(std::clamp(a, 0.0f, 1.0f) * 255.0f);
}

void CloudCollectModels(CloudLayer* layer, const EnvWeightList& weights, const Vec3& viewPoint,
                        TArray<HGrModel>* models) {
    const MapRect& world = layer->world;
    for (uint32_t i = 0; i < weights.entries.Count() && i < ENV_WEIGHT_MAX_SHOWN; ++i) {
        const EnvRecord& record = RecordOf(layer->environment, weights.entries[i].key);
        HGrModel model = layer->models[i];
        if (!record.cloudTexture || !model)
            continue;
        const float scale = record.cloudTexScale;
        // Only the height enters the world transform, so the eye's x and y go into the texture
        // offset instead; this keeps the pattern fixed to the ground while the camera moves.
        float u = viewPoint.x / CLOUD_DISC_DIAMETER + layer->scrollU;
        float v = viewPoint.y / CLOUD_DISC_DIAMETER + layer->scrollV;
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE0, {scale, scale, 0}, {u * scale, v * scale, 0});
        GrModelSetTexTransform0(model, 0);
        if (layer->alphaMaterial[i]) {
            float width = world.x1 - world.x0, height = world.y1 - world.y0;
            GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
            // Maps the disc onto the whole world rectangle, so the alpha texture lies over the
            // terrain it was made from. With x from -10000 to 10000 and the eye at 5000, the
            // centre gets u = 0.75. v is reversed, which puts v = 0 at world.y1.
            GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE0,
                                      {CLOUD_DISC_DIAMETER / width, -CLOUD_DISC_DIAMETER / height, 0},
                                      {(viewPoint.x - world.x0) / width, 1 - (viewPoint.y - world.y0) / height, 0});
            GrModelSetTexTransform0(model, 1);
        }
        uint32_t alpha = CloudAlphaByte(record, weights.entries[i].weight, viewPoint.z);
        // The strongest setting comes first: once one is not seen, none after it is.
        if (!alpha)
            return;
        const uint32_t color = alpha << 24 | 0xFFFFFF;
        GrModelSetPartColor(model, 0, &color);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, -record.cloudHeight});
        GrModelSetTransform(model, 0);
        models->Add(model);
    }
}
