// Implements env.h: binding, the per-frame blend, fades and the queries.
#include "engine/map/env.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdevice.h"
#include "engine/map/envint.h"
#include "engine/services/polygon.h"
#include "engine/services/postproc/postproc.h"

namespace {

// Each environment is filed by its circle into cells of 16 tiles.
const uint32_t ENV_PARTITION_TILES = 16;
// The focus is looked up as a square of this side.
const float ENV_FOCUS_SIZE = 16.0f;
const float ENV_HAZE_SCALE_MIN = 0.1f;

// Shared by every environment. A change reaches the device at the next EnvBind or EnvUpdate; the
// latter notices it by comparing with hazeScaleSent.
float s_hazeScale = 1.0f;

// A blended value of a record: a float, or a colour channel byte.
struct BlendField {
    // The flag that must be set in a region's blockFlags for its own value to count; otherwise the
    // global value stands in for it.
    uint32_t block;
    uint32_t offset;
    bool byte;
};

// Relies on the channels lying one byte apart. Each becomes a field of its own and is blended
// separately.
void AddColor(std::vector<BlendField>* fields, uint32_t block, size_t offset, uint32_t channels) {
    for (uint32_t c = 0; c < channels; ++c)
        fields->push_back({block, uint32_t(offset + c), true});
}

void AddFloats(std::vector<BlendField>* fields, uint32_t block, std::initializer_list<size_t> offsets) {
    for (size_t offset : offsets)
        fields->push_back({block, uint32_t(offset), false});
}

// Everything the blend weighs: screen, haze, lights but the sun angle, the sky's numbers, the
// water's numbers and colours, the wind.
std::vector<BlendField> MakeBlendFields() {
    std::vector<BlendField> f;
    AddFloats(&f, ENV_BLOCK_SCREEN,
              {offsetof(EnvRecord, screenValue0), offsetof(EnvRecord, screenValue1), offsetof(EnvRecord, screenValue2)});
    AddColor(&f, ENV_BLOCK_SCREEN, offsetof(EnvRecord, screenColor), 3);
    AddColor(&f, ENV_BLOCK_HAZE, offsetof(EnvRecord, hazeColor), 3);
    AddFloats(&f, ENV_BLOCK_HAZE,
              {offsetof(EnvRecord, hazeStart), offsetof(EnvRecord, hazeEnd), offsetof(EnvRecord, hazeHeight0),
               offsetof(EnvRecord, hazeHeight1)});
    AddColor(&f, ENV_BLOCK_LIGHTS, offsetof(EnvRecord, secondColor), 3);
    AddColor(&f, ENV_BLOCK_LIGHTS, offsetof(EnvRecord, sunColor), 3);
    AddFloats(&f, ENV_BLOCK_LIGHTS, {offsetof(EnvRecord, secondIntensity), offsetof(EnvRecord, sunIntensity)});
    AddFloats(&f, ENV_BLOCK_SKY,
              {offsetof(EnvRecord, skyCloudDomeScale), offsetof(EnvRecord, skyHazeOffset),
               offsetof(EnvRecord, skyHazeRange), offsetof(EnvRecord, skyScroll1), offsetof(EnvRecord, skyScroll2),
               offsetof(EnvRecord, sunSize)});
    for (uint32_t i = 0; i < ENV_WATER_PARAMS; ++i)
        AddFloats(&f, ENV_BLOCK_WATER, {offsetof(EnvRecord, waterParams) + i * sizeof(float)});
    AddColor(&f, ENV_BLOCK_WATER, offsetof(EnvRecord, waterColor0), 4);
    AddColor(&f, ENV_BLOCK_WATER, offsetof(EnvRecord, waterColor1), 4);
    AddFloats(&f, ENV_BLOCK_WIND,
              {offsetof(EnvRecord, windYaw), offsetof(EnvRecord, windPitch), offsetof(EnvRecord, windGust),
               offsetof(EnvRecord, windSpeed)});
    return f;
}

// Built on first use and fixed from then on. EnvUpdate keeps one sum per entry at the same index,
// so the list must not change between its two passes.
const std::vector<BlendField>& BlendFields() {
    static const std::vector<BlendField> fields = MakeBlendFields();
    return fields;
}

float FieldValue(const EnvRecord& record, const BlendField& field) {
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&record) + field.offset;
    if (field.byte)
        return float(*at);
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void SetField(EnvRecord* record, const BlendField& field, float value) {
    uint8_t* at = reinterpret_cast<uint8_t*>(record) + field.offset;
    if (!field.byte) {
        std::memcpy(at, &value, sizeof(value));
        return;
    }
    // Weights stay within 0..1, so a blend of bytes is a byte; clamping keeps a stray weight from
    // turning into a wrapped colour.
    *at = uint8_t(std::clamp(std::lrint(value), 0L, 255L));
}

// An opaque A8R8G8B8 word of a colour of the settings.
uint32_t ColorWord(const EnvColor3& color) {
    // Red 255, green 127, blue 118 give 0xFFFF7F76.
    return uint32_t(color.b) | uint32_t(color.g) << 8 | uint32_t(color.r) << 16 | 0xFF000000u;
}

// Maps are made and read without a device too (conversions, tools, tests): then no haze is sent.
void SendHaze(const EnvRecord& record, float scale) {
    if (!GrDeviceHasDefault())
        return;
    const uint32_t color = ColorWord(record.hazeColor);
    // The scale moves only the far end: at 0.5, a haze from 100 to 1000 is sent as 100 to 500.
    GrDeviceSetHaze(nullptr, &color, record.hazeStart, record.hazeEnd * scale);
}

void SendHazeHeight(const EnvRecord& record) {
    if (!GrDeviceHasDefault())
        return;
    GrDeviceSetHazeHeight(nullptr, -record.hazeHeight0, -record.hazeHeight1);
}

// Projects p onto the line through a and b and clamps the foot to the segment; equal ends count as
// a single point. For a (0, 0), b (10, 0) and p (13, 4), t is 1.3, clamped to 1, and the result is
// 9 + 16 = 25.
float SegmentDistanceSq(const Vec2& p, const Vec2& a, const Vec2& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSq = dx * dx + dy * dy;
    float t = lengthSq > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - p.x;
    const float ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

bool IsTemplate(const EnvRegion& region) {
    return region.tag && region.tag->isTemplate;
}

void FreeRegion(EnvRegion* region) {
    EnvRecordReleaseNames(region->record);
    MemDeleteObject(region);
}

// The environment the fade writes into, or null when the tag does not name one.
EnvRegion* RegionOfTag(Environment* env, const EnvTag* tag) {
    // Index -1 marks the global environment, so its tag yields null here just as a missing tag
    // does.
    if (!tag || tag->index < 0 || uint32_t(tag->index) >= env->envArray.Count())
        return nullptr;
    return env->envArray[uint32_t(tag->index)];
}

// A region holds arrays and lists, so it is not standard layout; its members still sit at fixed
// offsets, which the partition needs to find the record.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
uint32_t RegionRecordOffset() {
    // This is the PartitionRecord member, not the EnvRecord that the region calls `record`.
    return uint32_t(offsetof(EnvRegion, partition));
}
#pragma GCC diagnostic pop

}  // namespace

Environment::Environment() : tags(offsetof(EnvTag, link)) {
    CloudLayerInit(&clouds);
    fireworks = nullptr;
    saved = {};
    EnvLightInit(&lights);
    EnvSkyInit(&sky);
    envGlobal.record = EnvDefaultRecord;
    envGlobal.index = -1;
    envGlobal.tag = nullptr;
    current = envGlobal.record;
    waterState = 0;
    hazeScaleSent = 1.0f;
    windDirection = {1, 0, 0};
    windClock = 0;
    PartitionInit(&partition);
    // Has to be set before EnvBind files the first region, since the partition finds a region's
    // record through it.
    partition.m_recordOffset = RegionRecordOffset();
    partition.m_queryStamp = 0;
}

Environment* EnvCreate(const MapParams& params) {
    Environment* env = MemNewObject<Environment>(__FILE__, __LINE__);
    EnvBind(env, params.rect, nullptr, nullptr);
    return env;
}

Environment* EnvImport(const MapParams& params, uint32_t bytes, const void* data, const wchar_t* names,
                       Terrain* terrain, MapWater* water) {
    Environment* env = EnvDataImport(bytes, data, names);
    if (env)
        EnvBind(env, params.rect, terrain, water);
    return env;
}

// Expects envArray to be filled already. It leaves `current` in agreement with the haze on the
// device, which matters because EnvUpdate sends haze only when it differs from `current` or the
// scale has changed.
void EnvBind(Environment* env, const MapRect& rect, Terrain* terrain, MapWater* water) {
    env->windDirection = {1, 0, 0};
    env->current = env->envGlobal.record;
    env->hazeScaleSent = s_hazeScale;
    env->waterState = 0;
    EnvLightBind(&env->lights, rect, env->envGlobal.record);
    CloudLayerBind(&env->clouds, env, rect);
    EnvSkyBind(&env->sky, env, ENV_FAR_DISTANCE);
    PartitionCreate(&env->partition, {rect.x0, rect.y0, rect.x1, rect.y1}, ENV_PARTITION_TILES);
    for (uint32_t i = 0; i < env->envArray.Count(); ++i) {
        EnvRegion* region = env->envArray[i];
        // The weight lists carry this index, so it must equal the region's position in envArray.
        region->index = int32_t(i);
        // Polygons are filed by their outer circle too, so a polygon is found only from cells that
        // this circle reaches.
        PartitionInsertCircle(&env->partition, region, region->record.centreX, region->record.centreY,
                              MathSqrt(region->record.outerRadiusSq));
    }
    SendHaze(env->envGlobal.record, s_hazeScale);
    SendHazeHeight(env->envGlobal.record);
    if (terrain)
        CloudBuildAlphaTextures(&env->clouds, terrain);
    if (water)
        EnvBindWater(env, water);
}

void IEnvFree(Environment* env) {
    // Comes first because it puts the saved global record back, whose names are released further
    // down.
    EnvStopFireworks(env);
    for (EnvTag* tag = env->tags.Head(); tag;) {
        EnvTag* next = env->tags.Next(tag);
        env->tags.Remove(tag);
        MemDeleteObject(tag);
        tag = next;
    }
    // Emptied while the regions, which hold the partition's records, still exist.
    PartitionClear(&env->partition);
    EnvSkyDestroy(&env->sky);
    EnvLightDestroy(&env->lights);
    CloudLayerDestroy(&env->clouds);
    EnvRecordReleaseNames(env->envGlobal.record);
    for (EnvRegion* region : env->envArray)
        FreeRegion(region);
    MemDeleteObject(env);
}

void EnvDestroy(Environment* env) {
    IEnvFree(env);
    EnvRecord cleared = {};
    SendHaze(cleared, 0);
    SendHazeHeight(cleared);
    PostProcResetBase();
}

bool EnvRegionWeight(const EnvRegion& region, float x, float y, float* weight) {
    const EnvRecord& r = region.record;
    // The fall-off runs over squared distances: with radii 10 and 20, a point at 15 weighs (400 -
    // 225) / 300, about 0.58 and not 0.5. On the outer rim the weight is 0, yet the point counts
    // as inside. Outside, *weight is left untouched.
    if (!region.vertices.Count()) {
        const float dSq = (x - r.centreX) * (x - r.centreX) + (y - r.centreY) * (y - r.centreY);
        if (dSq > r.outerRadiusSq)
            return false;
        // Without a fall-off band (equal radii, or a radius of 0) the whole circle weighs 1: the
        // ratio below would be 0 / 0 on its rim.
        if (dSq < r.innerRadiusSq || r.outerRadiusSq <= r.innerRadiusSq)
            *weight = 1.0f;
        else
            *weight = (r.outerRadiusSq - dSq) / (r.outerRadiusSq - r.innerRadiusSq);
        return true;
    }
    const Vec2 point = {x, y};
    if (!PolygonContainsPoint(point, region.vertices))
        return false;
    // For a polygon, innerRadiusSq is the squared width of the soft edge inside the outline; 0
    // means no such edge and would be a zero divisor below. With a width of 10, a point 5 from the
    // nearest side weighs 25 / 100 = 0.25.
    if (r.innerRadiusSq == 0) {
        *weight = 1.0f;
        return true;
    }
    float nearest = INFINITY;
    const uint32_t count = region.vertices.Count();
    // The modulo joins the last vertex to the first and so closes the outline.
    for (uint32_t i = 0; i < count; ++i)
        nearest = std::min(nearest, SegmentDistanceSq(point, region.vertices[i], region.vertices[(i + 1) % count]));
    *weight = std::min(nearest / r.innerRadiusSq, 1.0f);
    return true;
}

// Sums the weighted fields of the regions around the focus, then tops the sums up from the global
// record or normalises them. The result goes to the haze, wind, lights, sky and water together
// with the previous one, and is stored last.
void EnvUpdate(Environment* env, MapWater* water, float dt, const Vec3& focus, const Vec3& viewDir) {
    // Clouds, sky, water and fireworks are models: without a device (the environment's own tests)
    // they stay.
    const bool drawn = GrDeviceHasDefault();
    if (env->fireworks && drawn)
        FireworksUpdate(env->fireworks, dt, focus, viewDir);
    env->cloudWeights.entries.SetCount(0);
    env->skyWeights.entries.SetCount(0);
    CPartition* partition = &env->partition;
    PartitionQueryRect(partition, PartitionGetCellRect(partition, {focus.x, focus.y, focus.x + ENV_FOCUS_SIZE,
                                                                   focus.y + ENV_FOCUS_SIZE}));
    // A region can lie in several of the queried cells. The new stamp marks those already handled
    // in this update, so that none adds its weight twice.
    ++partition->m_queryStamp;
    const int32_t stamp = int32_t(partition->m_queryStamp);

    const EnvRecord& global = env->envGlobal.record;
    const std::vector<BlendField>& fields = BlendFields();
    std::vector<float> sums(fields.size(), 0.0f);
    float total = 0;
    // Cloud settings, the sun texture and the water's type, height and textures are not averaged
    // but taken from the heaviest region that has the block. Starting at -1 lets even a region of
    // weight 0 displace the global one; on a tie the first one met stays.
    const EnvRegion* strongest[3] = {&env->envGlobal, &env->envGlobal, &env->envGlobal};
    float strongestWeight[3] = {-1, -1, -1};
    const uint32_t strongestBlocks[3] = {ENV_BLOCK_CLOUDS, ENV_BLOCK_SKY, ENV_BLOCK_WATER};
    for (PartitionCell* cell : partition->m_results) {
        for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
            EnvRegion* region = static_cast<EnvRegion*>(tag->object);
            if (region->partition.stamps[0] == stamp)
                continue;
            // Set before the tests, so a rejected region is not weighed again from another cell.
            region->partition.stamps[0] = stamp;
            float w = 0;
            if (IsTemplate(*region) || !EnvRegionWeight(*region, focus.x, focus.y, &w))
                continue;
            const EnvRecord& own = region->record;
            for (uint32_t s = 0; s < 3; ++s) {
                if ((own.blockFlags & strongestBlocks[s]) && w > strongestWeight[s]) {
                    strongest[s] = region;
                    strongestWeight[s] = w;
                }
            }
            // A region without the block still adds its weight, but on behalf of the global
            // environment (-1), just as the sums below take the global value for it.
            EnvWeightListAdd(&env->cloudWeights, (own.blockFlags & ENV_BLOCK_CLOUDS) ? region->index : -1, w);
            EnvWeightListAdd(&env->skyWeights, (own.blockFlags & ENV_BLOCK_SKY) ? region->index : -1, w);
            total += w;
            for (size_t i = 0; i < fields.size(); ++i)
                sums[i] += w * FieldValue((own.blockFlags & fields[i].block) ? own : global, fields[i]);
        }
    }
    // Either way the weights in both lists end up adding to 1: the global environment fills a
    // shortfall, and an excess is scaled away.
    if (total < 1) {
        EnvWeightListAdd(&env->cloudWeights, -1, 1 - total);
        EnvWeightListAdd(&env->skyWeights, -1, 1 - total);
    } else {
        EnvWeightListScale(&env->cloudWeights, 1 / total);
        EnvWeightListScale(&env->skyWeights, 1 / total);
    }

    // Fields that neither the blend nor the copies below write keep their global value.
    EnvRecord next = global;
    for (size_t i = 0; i < fields.size(); ++i) {
        // A region of weight 0.25 with hazeEnd 400 over a global 1000 gives 100 + 750 = 850. Two
        // regions of weights 1 and 0.6 with 100 and 200 give 220 / 1.6 = 137.5.
        const float sum = sums[i] + std::max(0.0f, 1 - total) * FieldValue(global, fields[i]);
        SetField(&next, fields[i], sum / std::max(1.0f, total));
    }
    const EnvRecord& clouds = strongest[0]->record;
    next.cloudOpacity = clouds.cloudOpacity;
    next.cloudFadeBand = clouds.cloudFadeBand;
    next.cloudHeight = clouds.cloudHeight;
    next.cloudTexScale = clouds.cloudTexScale;
    next.cloudSpeed = clouds.cloudSpeed;
    next.cloudTexture = clouds.cloudTexture;
    next.sunTexture = strongest[1]->record.sunTexture;
    const EnvRecord& waterSource = strongest[2]->record;
    next.waterType = waterSource.waterType;
    next.waterFlags = waterSource.waterFlags;
    next.waterHeight = waterSource.waterHeight;
    // The chosen water may name no texture of its own; the global one then takes its place.
    next.waterPatternTexture =
        waterSource.waterPatternTexture ? waterSource.waterPatternTexture : global.waterPatternTexture;
    next.waterPerturbationTexture =
        waterSource.waterPerturbationTexture ? waterSource.waterPerturbationTexture : global.waterPerturbationTexture;

    // A reference to env->current, not a copy: everything that compares old and new must run
    // before the assignment at the end.
    const EnvRecord& previous = env->current;
    PostProcSetBloom(next.screenValue0, 0);
    PostProcSetColorBase(next.screenValue2, ColorWord(next.screenColor), next.screenValue1);
    PostProcEffectUpdate(dt);
    // The scale is compared too, since EnvSetHazeScale can change it while the records stay equal.
    if (s_hazeScale != env->hazeScaleSent || !EnvColor3Equal(next.hazeColor, previous.hazeColor) ||
        next.hazeStart != previous.hazeStart || next.hazeEnd != previous.hazeEnd)
        SendHaze(next, s_hazeScale);
    if (next.hazeHeight0 != previous.hazeHeight0 || next.hazeHeight1 != previous.hazeHeight1)
        SendHazeHeight(next);
    // Precedes CloudUpdate, which takes windDirection, just as the lights precede the sky, which
    // takes their sun direction.
    EnvUpdateWind(env, dt, previous, next);
    // The sun's angle is the global environment's: `next` started as its copy.
    if (drawn)
        CloudUpdate(&env->clouds, &env->cloudWeights, dt, env->windDirection);
    EnvLightUpdate(&env->lights, viewDir, previous, next);
    if (drawn)
        EnvSkyUpdate(&env->sky, dt, &env->skyWeights, previous, next, env->lights.sunDirection);
    if (water && drawn)
        EnvUpdateWater(env, water, dt, focus, previous, next);
    env->current = next;
    env->hazeScaleSent = s_hazeScale;
}

void EnvFade(Environment* env, uint32_t targetTag, uint32_t sourceTag) {
    EnvTag* target = env->tags.Find(targetTag);
    EnvTag* sourceEntry = env->tags.Find(sourceTag);
    // Only placed environments are sources; a tag of the global one has nothing to copy from.
    EnvRegion* source = RegionOfTag(env, sourceEntry);
    if (!source) {
        LogMsg(2, "EnvFade() could not find tagged environment %u", sourceTag);
        return;
    }
    // Fading an environment into itself skips the copy but still invalidates clouds and sky.
    if (target != sourceEntry) {
        EnvRegion* into = RegionOfTag(env, target);
        if (!into)
            into = &env->envGlobal;
        // The new names are acquired before the old ones are released, because both records may
        // share a name whose last reference would otherwise be lost.
        EnvRecordAcquireNames(source->record);
        EnvRecordReleaseNames(into->record);
        EnvRecordCopyBlocks(&into->record, source->record);
    }
    CloudInvalidate(&env->clouds);
    EnvSkyInvalidate(&env->sky);
}

void EnvCollectRenderModels(Environment* env, const Vec3& viewPoint, TArray<HGrModel>* models) {
    // Works from the weights and the blended record that the last EnvUpdate left behind.
    CloudCollectModels(&env->clouds, env->cloudWeights, viewPoint, models);
    EnvSkyCollectModels(&env->sky, env->current, models);
    if (env->fireworks)
        FireworksCollectRenderModels(env->fireworks, models);
}

void EnvGetLights(const Environment* env, uint32_t out[5]) {
    EnvRecordGetLights(env->current, out);
}

void EnvGetBaseLights(const Environment* env, uint32_t out[5]) {
    EnvRecordGetLights(env->envGlobal.record, out);
}

void EnvSelectLightZone(const Environment* env, uint32_t zone) {
    EnvLightSelectZone(&env->lights, zone);
}

const Vec3* EnvGetSunDirection(const Environment* env) {
    return &env->lights.sunDirection;
}

float EnvGetHazeFarDistance(const Environment* env) {
    // Takes the scale last sent, so the answer fits the latest update. Above 1 the factor gains an
    // extra half: a hazeEnd of 1000 gives 2050 at 1.55, but 1000 at 1 and 500 at 0.5.
    const float s = env->hazeScaleSent;
    return s > 1 ? env->current.hazeEnd * (s + 0.5f) : env->current.hazeEnd * s;
}

void EnvGetHazeColor(const Environment* env, EnvColor3* color) {
    *color = env->current.hazeColor;
}

float EnvGetWaterHeight(const Environment* env) {
    return env->current.waterHeight;
}

uint32_t EnvGetWaterType(const Environment* env) {
    return env->current.waterType;
}

uint32_t EnvGetWaterFlags(const Environment* env) {
    return env->current.waterFlags;
}

uint32_t EnvGetWaterState(const Environment* env) {
    return env->waterState;
}

float EnvGetWindStrength(const Environment* env) {
    // A windSpeed of 400 gives 0.5; nothing caps the result at 1.
    return env->current.windSpeed / 800.0f;
}

void EnvSetHazeScale(float scale) {
    // A scale of 0 or less becomes 0.1, so the haze distance can neither collapse to nothing nor
    // turn negative through it.
    s_hazeScale = std::max(scale, ENV_HAZE_SCALE_MIN);
}

void EnvStartFireworks(Environment* env, const wchar_t* const textures[FIREWORKS_BUCKETS], const wchar_t* skyTexture,
                       const wchar_t* sound, int32_t colorSet) {
    if (env->fireworks)
        return;
    env->fireworks = FireworksCreate(textures, sound, colorSet);
    EnvRecord& global = env->envGlobal.record;
    // The plain copy shares its name references with the global record. Acquiring them gives
    // `saved` its own, which outlast the releases below.
    env->saved = global;
    EnvRecordAcquireNames(env->saved);
    // Only the global record changes; placed environments still blend over it with their own
    // blocks.
    global.secondColor = {118, 116, 105};
    global.secondIntensity = 0.2f;
    global.sunColor = {255, 127, 118};
    global.sunIntensity = 0.89609402f;
    global.hazeColor = {0, 0, 0};
    global.screenValue0 = 0.6f;
    global.skyHazeRange = 1.0f;
    global.sunSize = 0;
    EnvNameRelease(global.skyAlpha);
    EnvNameRelease(global.skyClouds);
    // Cleared after the release, so that EnvStopFireworks does not give the same references back a
    // second time.
    global.skyAlpha = nullptr;
    global.skyClouds = nullptr;
    EnvSkyInvalidate(&env->sky);
    if (env->sky.placeholder)
        EnvSkyLoadTexture(&env->sky, skyTexture);
}

void EnvStopFireworks(Environment* env) {
    if (env->fireworks) {
        FireworksDestroy(env->fireworks);
        env->fireworks = nullptr;
        // Drops the names the night record still holds before it is overwritten. The references in
        // `saved` then pass to the global record without another acquire, and clearing `saved`
        // leaves them a single owner.
        EnvRecordReleaseNames(env->envGlobal.record);
        env->envGlobal.record = env->saved;
        env->saved = {};
    }
    EnvSkyInvalidate(&env->sky);
}
