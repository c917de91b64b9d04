// Implements map.h: the current map's lifecycle and its state switches.
#include "engine/map/map.h"

#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/event/event.h"
#include "engine/map/env.h"
#include "engine/map/mapint.h"
#include "engine/map/mapsounds.h"
#include "engine/map/mapvis.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/terrainupdate.h"
#include "engine/map/zones/zones.h"
#include "engine/model/model.h"
#include "sound/sound.h"

namespace {

const uint32_t SCRATCH_GROWTH = 256;
const uint8_t STREAM_DOWNLOADED = 0;
const uint8_t STREAM_BLOATED = 1;
// Full detail draws further, so the haze recedes with it.
const float FULL_DETAIL_HAZE_SCALE = 1.55f;

struct MapPrefs {
    uint32_t visDebug;
    uint32_t reflections;
    uint32_t fullDetail;
};

// Starts at zero and is kept apart from the map, so the values outlast a change of map.
MapPrefs s_prefs;

// The sound system hears 3D sounds through the current map's obstacles.
const bool s_sightRegistered = [] {
    // The constant is never read; its initialisation is what makes this call run at start-up.
    SndSetMapSight(MapIsCreated, MapHasLineOfSight);
    return true;
}();

// Silent during event playback. The display name is allocated for the message and freed here.
void LogUnlessPlayback(const wchar_t* format, const wchar_t* fileName) {
    if (EventContextIsPlayback())
        return;
    wchar_t* display = FileMakeDisplayName(fileName);
    LogMsgUnicode(2, format, display);
    MemFree(display);
}

// The map of one stream of the file, or null when it does not open or load.
Map* LoadStream(const wchar_t* fileName, uint32_t fileId, MapType type, MsProgress* progress) {
    // A nonzero id opens the bloated stream in the archive; id 0 means a plain file, opened by
    // name.
    HFile file = fileId ? FileOpenArchiveId(nullptr, fileId, STREAM_BLOATED, FILE_OPEN_READ, nullptr)
                        : FileOpen(fileName, FILE_OPEN_READ, nullptr);
    if (!file)
        return nullptr;
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    // An empty file counts as a failure without being parsed. The map is built while the data is
    // locked, so the unlock has to follow.
    Map* map = bytes ? MapDataLoad(type, fileName, bytes, data, progress) : nullptr;
    FileUnlockData(file, data);
    HandleClose(file);
    return map;
}

// Bloats the downloaded stream of `fileId` into its bloated stream again; false when that fails.
bool Rebloat(uint32_t fileId, MapType type) {
    HFile file = FileOpenArchiveId(nullptr, fileId, STREAM_DOWNLOADED, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    bool bloated = false;
    if (bytes) {
        TArray<uint8_t> scratch(SCRATCH_GROWTH);
        MsProgress progress;
        // No callback, so the repair stays out of the caller's progress.
        MsProgressInit(&progress, nullptr, 0);
        bloated = MapBloatFile(fileId, type, bytes, data, &scratch, &progress);
    }
    FileUnlockData(file, data);
    HandleClose(file);
    return bloated;
}

// Switches haze, zones, props, terrain and models together. Apart from the level-of-detail scale,
// which goes to the current map's terrain or to null without a map, these settings are not tied to
// a map.
void SetFullDetail(uint32_t on) {
    EnvSetHazeScale(on ? FULL_DETAIL_HAZE_SCALE : 1.0f);
    ZonesSetDetail(on ? 2 : 1);
    PropsSetRangeScale(on ? 2.0f : 1.0f);
    TerrainSetDetail(on ? 2 : 1);
    Map* map = MapGetCurrent();
    TerrainSetLodScale(map ? map->terrain : nullptr, on ? 10.0f : 1.0f);
    ModelForceFullDetail(on ? 1 : 0);
    ModelSuppressImpostors(on ? 1 : 0);
}

}  // namespace

// The current map lives in a property slot rather than in a variable here; null means there is
// none.
Map* MapGetCurrent() {
    return static_cast<Map*>(PropGet(PROP_SLOT_MAP));
}

int MapIsCreated() {
    return MapGetCurrent() != nullptr;
}

Map* MapLoadFile(const wchar_t* fileName, MapType type, MsProgress* progress) {
    // The literal name "(null)" asks for an empty map of the default size and touches no file.
    if (std::wcscmp(fileName, L"(null)") == 0) {
        Map* map = MapDataCreate(type, {MAP_DEFAULT_SIZE, MAP_DEFAULT_SIZE}, progress);
        ASSERT(map);
        return map;
    }
    uint32_t fileId = ExtractArchiveFileId(fileName, nullptr);
    // Two attempts at most. If an archive file's bloated stream does not load, it is rebuilt from
    // the downloaded stream and tried once more. A plain file has no second stream to rebuild
    // from, so its first failure is final.
    for (uint32_t attempt = 1;; ++attempt) {
        if (Map* map = LoadStream(fileName, fileId, type, progress))
            return map;
        if (attempt == 2 || !fileId)
            break;
        wchar_t* display = FileMakeDisplayName(fileName);
        LogMsgUnicode(1, L"Map file '%s' failed to load.  Attempting to re-bloat.", display);
        MemFree(display);
        if (!Rebloat(fileId, type))
            break;
    }
    LogUnlessPlayback(L"Map '%s' failed to load", fileName);
    return nullptr;
}

// Always ends with a current map: when the file fails to load, an empty default map takes its
// place, so the result is true either way. `fileName` must not be null.
bool MapCreate(const wchar_t* fileName, MsProgressProc callback, uintptr_t user) {
    ASSERT_MSG(fileName, "filename");
    MapVisReset();
    MsProgress progress;
    MsProgressInit(&progress, callback, user);
    Map* map = MapLoadFile(fileName, MAP_TYPE_CLIENT, &progress);
    if (!map) {
        if (!EventContextIsPlayback())
            LogMsg(2, "Creating default map");
        // The failed load may have advanced the progress, so it goes back to the start of the
        // current task and the callback is told, before the default map is built.
        progress.fraction = progress.m_tasks.Top().start;
        if (progress.callback) {
            progress.reported = progress.fraction;
            progress.callback(nullptr, progress.user, progress.fraction);
        }
        map = MapDataCreate(MAP_TYPE_CLIENT, {MAP_DEFAULT_SIZE, MAP_DEFAULT_SIZE}, &progress);
        ASSERT(map);
    }
    // The old map goes only once its replacement exists, and it is still the current map while it
    // is being destroyed.
    if (Map* old = MapGetCurrent())
        MapDataDestroy(old);
    PropSet(PROP_SLOT_MAP, map);
    return true;
}

void MapDestroy() {
    MapVisDebugDestroy();
    // Streaming sounds fade rather than cut; the map's sound emitters then only close handles.
    SndFadeOut(500);
    // The slot is cleared after the destruction, so teardown code can still reach the map through
    // MapGetCurrent. Without a map this step is skipped.
    if (Map* map = MapGetCurrent())
        MapDataDestroy(map);
    PropSet(PROP_SLOT_MAP, nullptr);
}

// Converts the payload into `output`, replacing its contents, then writes it to the file's bloated
// stream. If only the writing fails, the result is false but `output` still holds the converted
// data.
bool MapBloatFile(uint32_t fileId, MapType type, uint32_t bytes, const void* data, TArray<uint8_t>* output,
                  MsProgress* progress) {
    output->SetCount(0);
    wchar_t idName[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, idName);
    if (!MapDataConvert(idName, bytes, data, type, MAP_STAGE_BLOAT, progress, output, nullptr, 0))
        return false;
    // Opened for writing only after the conversion succeeded, so a payload that is refused leaves
    // the stored stream alone.
    HFile file = FileOpenArchiveId(nullptr, fileId, STREAM_BLOATED, FILE_OPEN_WRITE, nullptr);
    if (!file) {
        LogUnlessPlayback(L"Map '%s' could not be opened for writing", idName);
        return false;
    }
    bool written = FileWrite(file, output->Ptr(), output->Count());
    HandleClose(file);
    return written;
}

bool MapBloat(uint32_t fileId, uint32_t bytes, const void* data, TArray<uint8_t>* output, MsProgressProc callback,
              uintptr_t user) {
    MsProgress progress;
    MsProgressInit(&progress, callback, user);
    TArray<uint8_t> scratch(SCRATCH_GROWTH);
    // `output` may be null when only the stored stream matters; the scratch array then takes the
    // data and is freed on return.
    return MapBloatFile(fileId, MAP_TYPE_CLIENT, bytes, data, output ? output : &scratch, &progress);
}

// Does nothing without a map. The cinematic mark is a flag, not a count, so nested calls are not
// tracked.
void MapBeginCinematic() {
    Map* map = MapGetCurrent();
    if (!map)
        return;
    map->cinematic = 1;
    TerrainSetBudget(map->terrain, 1);
    PropsEnableFading(map->props, false);
    ZonesEnableUpdates(map->zones, false);
    if (map->sound)
        MapSoundsEnable(map->sound, false, true);
}

void MapEndCinematic() {
    Map* map = MapGetCurrent();
    if (!map)
        return;
    map->cinematic = 0;
    // The budget returns to 0, not to its value before the cinematic, so one set through
    // MapSetTerrainBudget has to be set again. Terrain updates are switched on here although
    // MapBeginCinematic does not switch them off.
    TerrainSetBudget(map->terrain, 0);
    TerrainEnableUpdates(map->terrain, 1);
    PropsEnableFading(map->props, true);
    // The sound part that follows is optional, as a map may have no sound object.
    ZonesEnableUpdates(map->zones, true);
    if (map->sound)
        MapSoundsEnable(map->sound, true, true);
}

uint32_t MapGetId() {
    Map* map = MapGetCurrent();
    // Needs a current map, as does MapSetId; callers that are unsure ask MapIsCreated first.
    ASSERT(map);
    return map->id;
}

void MapSetId(uint32_t id) {
    Map* map = MapGetCurrent();
    ASSERT(map);
    map->id = id;
}

void MapSetPref(uint32_t pref, uint32_t value) {
    switch (pref) {
    case MAP_PREF_VIS_DEBUG:
        // Only the value 1 turns this on; 2, for instance, turns it off.
        s_prefs.visDebug = value == 1;
        break;
    case MAP_PREF_REFLECTIONS:
        s_prefs.reflections = value;
        TerrainSetPref(TERRAIN_PREF_REFLECTIONS, value);
        break;
    case MAP_PREF_TEX_QUALITY:
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, value);
        break;
    case MAP_PREF_FULL_DETAIL:
        // Compares on and off rather than the raw values, so going from 1 to 2 does not apply the
        // whole set of detail settings again.
        if ((value != 0) != (s_prefs.fullDetail != 0)) {
            s_prefs.fullDetail = value != 0;
            SetFullDetail(s_prefs.fullDetail);
        }
        break;
    default:
        break;
    }
}

uint32_t MapGetPref(uint32_t pref) {
    switch (pref) {
    case MAP_PREF_VIS_DEBUG:
        return s_prefs.visDebug;
    case MAP_PREF_REFLECTIONS:
        return s_prefs.reflections;
    case MAP_PREF_TEX_QUALITY:
        // Terrain keeps this value, so it is asked for it; s_prefs has no copy.
        return TerrainGetPref(TERRAIN_PREF_TEX_QUALITY);
    default:
        ASSERT_NO_SWITCH_CASE(pref);
        return 0;
    }
}

// Without a map this does nothing, whereas MapSetTerrainBudget asserts that there is one.
void MapApplyTerrainPrefs() {
    if (Map* map = MapGetCurrent())
        TerrainApplyPrefs(map->terrain);
}

void MapSetTerrainBudget(uint32_t budget) {
    Map* map = MapGetCurrent();
    ASSERT(map);
    // Shares its setting with the cinematic switches, which overwrite it with 1 at the start and 0
    // at the end.
    TerrainSetBudget(map->terrain, budget);
}
