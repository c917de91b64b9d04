// The quality presets of uioptgrquality.h.
#include "ui/uioptgrquality.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/pref/pref.h"
#include "engine/gr/grdevice.h"
#include "engine/map/map.h"
#include "engine/services/postproc/postprocrender.h"

namespace {

// One row of the slider's table. Several fields feed two or three settings at once, so a value
// must be valid for each of them: terrain 3, for example, is also shader level 3.
struct Preset {
    uint32_t terrain;        // map preference, TerrainQuality and the shader level
    uint32_t reflections;    // map preference and Reflections
    uint32_t shadows;        // the agent views' shadow setting and ShadowQuality
    uint32_t textureDetail;  // 1 reduced, 0 full
    bool postProcess;
    uint32_t fullResolution;  // forced filtering and the player's full resolution
};

// Indexed by slider position. Rows 2 and 3 share terrain quality 3 and post-processing, so only
// reflections, shadows and full resolution tell them apart.
const Preset PRESETS[UI_OPT_GR_QUALITY_PRESETS] = {
    {1, 0, 1, 1, false, 0},
    {2, 1, 2, 0, false, 0},
    {3, 2, 3, 0, true, 0},
    {3, 3, 4, 0, true, 1},
};

// The terrain texture qualities the presets use.
const uint32_t TERRAIN_LOWEST = 1;
const uint32_t TERRAIN_HIGHEST = 3;
// Row of PRESETS where post-processing is first on; it has to follow the table if the rows change.
const uint32_t POSITION_POST_PROCESS = 2;
const uint32_t POSITION_HIGHEST = 3;

// The preference file allows terrain qualities 0 to 4, of which the presets use 1 to 3: the
// others read as the nearest.
uint32_t PositionOfTerrain(uint32_t terrain) {
    if (terrain < TERRAIN_LOWEST || terrain > TERRAIN_HIGHEST)
        LogMsg(1, "Graphics options: terrain texture quality %u read as the nearest preset", terrain);
    // Quality 0 clamps to 1 and gives position 0, quality 4 clamps to 3 and gives position 2.
    // Terrain alone therefore never yields position 3.
    return std::clamp(terrain, TERRAIN_LOWEST, TERRAIN_HIGHEST) - TERRAIN_LOWEST;
}

}  // namespace

void UiOptGrQualitySet(uint32_t position) {
    ASSERT(position < UI_OPT_GR_QUALITY_PRESETS);
    const Preset& preset = PRESETS[position];
    MapSetPref(MAP_PREF_TEX_QUALITY, preset.terrain);
    PrefSetEnum(PREF_ENUM_TERRAIN_QUALITY, int32_t(preset.terrain));
    UiOptGrSetBothModes(GR_METRIC_SHADER_LEVEL, preset.terrain);
    PrefSetEnum(PREF_ENUM_SHADER_QUALITY, int32_t(preset.terrain));
    MapSetPref(MAP_PREF_REFLECTIONS, preset.reflections);
    PrefSetEnum(PREF_ENUM_REFLECTIONS, int32_t(preset.reflections));
    AvPrefSet(AV_PREF_SHADOWS, preset.shadows);
    PrefSetEnum(PREF_ENUM_SHADOW_QUALITY, int32_t(preset.shadows));
    UiOptGrSetBothModes(GR_METRIC_TEXTURE_DETAIL, preset.textureDetail);
    PrefSetValue(PREF_VALUE_TEXTURE_LOD, preset.textureDetail);
    UiOptGrSetPostProcess(preset.postProcess);
    UiOptGrSetBothModes(GR_METRIC_ANISOTROPIC, preset.fullResolution);
    PrefSetValue(PREF_VALUE_TEX_FILTER_MODE, preset.fullResolution);
    PrefSetFlag(PREF_FLAG_PLAYER_RESOLUTION, preset.fullResolution);
    // Comes after both map preferences are set, so that the terrain is re-applied with the new
    // values.
    MapApplyTerrainPrefs();
}

uint32_t UiOptGrQualityGet() {
    uint32_t position = PositionOfTerrain(MapGetPref(MAP_PREF_TEX_QUALITY));
    // Terrain gives at most 2, so this only ever raises: terrain 1 with post-processing reads as
    // 2.
    if (PostProcIsInitialised())
        position = std::max(position, POSITION_POST_PROCESS);
    const Preset& highest = PRESETS[POSITION_HIGHEST];
    // Both must match, and terrain is not consulted: terrain 1 with reflections 3 and shadows 4
    // still reads as 3.
    if (MapGetPref(MAP_PREF_REFLECTIONS) == highest.reflections && AvPrefGet(AV_PREF_SHADOWS) == highest.shadows)
        position = POSITION_HIGHEST;
    return position;
}

void UiOptGrSetBothModes(uint32_t metric, uint32_t value) {
    // Writing both modes keeps the quality the same when the player switches between window and
    // full screen.
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, metric, value);
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULLSCREEN, metric, value);
}

void UiOptGrSetPostProcess(bool on) {
    // Init and shutdown run only on a change of state, so repeating a choice does not start or end
    // post-processing twice.
    if (on && !PostProcIsInitialised())
        PostProcInit();
    else if (!on && PostProcIsInitialised())
        PostProcShutdown();
    // Stored even when the running state already matched.
    PrefSetFlag(PREF_FLAG_POST_PROCESS, on);
}
