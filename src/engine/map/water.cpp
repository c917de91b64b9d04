// Implements water.h: the water's life, its names and the reflection pass.
#include "engine/map/water.h"

#include <cstring>
#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdevice.h"
#include "engine/map/waterint.h"

namespace {

// Creates, imports and destroys the water record and runs the reflection pass. A setter that
// changes what is drawn releases the affected handles and sets the technique to
// WATER_TECHNIQUE_NONE, which makes the next update choose and build again. The model therefore
// exists only between an update and the next such change, and WaterAddRenderModel relies on it.
const uint32_t WATER_CHUNK_VERSION = 1;
const uint32_t WATER_CHUNK_BYTES = 5;
const float WATER_INITIAL_RADIUS = 28072.0f;
const uint8_t WATER_INITIAL_COLOR = 0xC0;

void SetName(TArray<wchar_t>* array, const wchar_t* name) {
    // The count takes in the terminator, so Ptr() can be read as a C string; an empty name is
    // stored as one zero.
    array->Set(name, uint32_t(wcslen(name) + 1));
}

// Everything is rebuilt on the next update.
void Reset(MapWater* water) {
    WaterReleaseModel(water);
    WaterReleaseMaterials(water);
    WaterReleaseTextures(water);
    water->technique = WATER_TECHNIQUE_NONE;
}

}  // namespace

MapWater* WaterCreate() {
    MapWater* water = MemNewObject<MapWater>(__FILE__, __LINE__);
    std::memset(water->constants, 0, sizeof(water->constants));
    water->constantsFetched = false;
    for (uint32_t& allowed : water->allowed)
        allowed = 1;
    std::memset(water->color, WATER_INITIAL_COLOR, sizeof(water->color));
    water->radius = WATER_INITIAL_RADIUS;
    for (HGrMaterial& material : water->material)
        material = nullptr;
    water->model = nullptr;
    const wchar_t none[2] = {0, 0};
    water->noiseNames.Set(none, 2);
    SetName(&water->patternName, L"");
    SetName(&water->perturbationName, L"");
    for (HGrMaterialProgram& program : water->programs)
        program = nullptr;
    water->reflectQuality = 0;
    water->level = 0;
    water->technique = WATER_TECHNIQUE_NONE;
    water->textureColor = nullptr;
    water->textureFresnel = nullptr;
    for (HGrTexture& texture : water->textureNoise)
        texture = nullptr;
    water->texturePattern = nullptr;
    water->texturePerturbation = nullptr;
    water->textureReflection = nullptr;
    water->reflectionDims = {0, 0};
    water->textureSpecular = nullptr;
    water->visible = 1;
    return water;
}

MapWater* WaterImport(uint32_t bytes, const void* payload, const wchar_t* names) {
    ASSERT_MSG(!bytes || payload, "!bytes || payload");
    // A water chunk names all 32 noise layers; a shorter list is a broken chunk.
    TArray<wchar_t> noise;
    const wchar_t* name = names;
    // Each name is copied with its terminator and the walk steps past it, so an empty name ends
    // the list. Names after the 32nd are not read. The water is created only after this loop, so a
    // refusal has no water to release.
    for (uint32_t layer = 0; layer < WATER_NOISE_LAYERS; ++layer) {
        if (!name || !name[0]) {
            LogMsg(2, "Water: %u of %u noise texture names", layer, WATER_NOISE_LAYERS);
            return nullptr;
        }
        uint32_t chars = uint32_t(wcslen(name) + 1);
        noise.AddRange(name, chars);
        name += chars;
    }
    MapWater* water = WaterCreate();
    // No payload means high quality. Otherwise byte 4 counts only behind version 1: 1, 0, 0, 0, 7
    // gives 1, while a payload under 5 bytes or another version keeps the 0 from WaterCreate.
    if (!bytes) {
        water->reflectQuality = 1;
    } else if (bytes >= WATER_CHUNK_BYTES) {
        uint32_t version;
        std::memcpy(&version, payload, sizeof(version));
        if (version == WATER_CHUNK_VERSION)
            water->reflectQuality = static_cast<const uint8_t*>(payload)[4] ? 1 : 0;
    }
    water->noiseNames.Set(noise.Ptr(), noise.Count());
    return water;
}

void WaterDestroy(MapWater* water) {
    if (!water)
        return;
    Reset(water);
    for (HGrMaterialProgram& program : water->programs) {
        HandleCloseSafe(program);
        program = nullptr;
    }
    MemDeleteObject(water);
}

void WaterSetReflectQuality(MapWater* water, int32_t quality) {
    if (quality == water->reflectQuality)
        return;
    water->reflectQuality = quality;
    WaterReleaseModel(water);
    water->technique = WATER_TECHNIQUE_NONE;
}

void WaterSetPatternName(MapWater* water, const wchar_t* name) {
    Reset(water);
    SetName(&water->patternName, name);
}

void WaterSetPerturbationName(MapWater* water, const wchar_t* name) {
    Reset(water);
    SetName(&water->perturbationName, name);
}

float WaterGetLevel(const MapWater* water) {
    return water->level;
}

void WaterAddRenderModel(MapWater* water, TArray<HGrModel>* models) {
    if (!water->visible)
        return;
    // A new water is visible but has no model, so an update must come before the first call.
    ASSERT_MSG(water->model, "m_model");
    models->Add(water->model);
}

void WaterRenderReflection(MapWater* water, uint32_t count, const HGrModel* models) {
    if (!water->textureReflection)
        return;
    GrDeviceSetRenderTarget(nullptr, water->textureReflection, true);
    // Keeps what lies above the surface: z grows downward.
    const GrPlane above = {0, 0, -1, water->level + 1};
    // At level -10 the plane lies at z = -9, one unit below the surface, so geometry just under
    // the waterline stays in the reflection.
    GrDeviceSetClipPlanes(nullptr, 1, &above);
    const uint32_t black = 0;
    GrDeviceClear(nullptr, GR_CLEAR_COLOR, &black);
    GrDeviceDraw(nullptr, count, models, 0);
    // Target and clip plane are device state: both are put back, or later draws would still go to
    // the texture and be clipped.
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrDeviceSetClipPlanes(nullptr, 0, nullptr);
}
