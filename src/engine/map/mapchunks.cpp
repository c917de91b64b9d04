// Implements the chunk table of mapfile.h: each kind's create, destroy, load and bloat steps.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/collision/collision.h"
#include "engine/map/env.h"
#include "engine/map/locations/locations.h"
#include "engine/map/path/path.h"
#include "engine/map/props/props.h"
#include "engine/map/props/propsbloat.h"
#include "engine/map/sight/sight.h"
#include "engine/map/sightbuild.h"
#include "engine/map/mapfile.h"
#include "engine/map/mapint.h"
#include "engine/map/mappathbloat.h"
#include "engine/map/maplight.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/pathengine/pathengine.h"
#include "engine/map/zones/zones.h"
#include "engine/map/mapvisdata.h"
#include "engine/map/occluders.h"
#include "engine/map/mapsounds.h"
#include "engine/map/cubemap/cubemap.h"
#include "engine/map/shore/shore.h"
#include "engine/map/water.h"

namespace {

// Shared by steps that understand only the bloated form of their chunk. Steps that ignore the
// stage, such as the header and parameter loads, do not call it.
void AssertBloatedStage(MapStage stage) {
    ASSERT_MSG(stage == MAP_STAGE_BLOAT, "No valid case for switch variable 'stage'");
}

// --- Header ---

bool HeaderLoad(MapStage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*, MsProgress*,
                Map*) {
    // The signature and the version take four bytes each, so anything shorter than 8 bytes is
    // refused before the copy below reads it. Extra bytes are accepted and ignored.
    if (bytes < 8)
        return false;
    // Copied out rather than read through a cast pointer, so the chunk data needs no particular
    // alignment.
    uint32_t words[2];
    std::memcpy(words, data, sizeof(words));
    // A wrong signature fails without a message, while a wrong version is logged with both
    // numbers, since it points to a map of another format rather than to damaged data.
    if (words[0] != MAP_HEADER_SIGNATURE)
        return false;
    if (words[1] != MAP_HEADER_VERSION) {
        LogMsg(2, "Map incorrect header version (found %u, expected %u)", words[1], MAP_HEADER_VERSION);
        return false;
    }
    return true;
}

// --- Terrain ---

// The terrain takes its dependency list ended by an empty name; a chunk stored without one has none.
const wchar_t NO_DEPENDENCIES[] = L"";

// Makes a terrain without chunk data. It reads the rectangle and flags from map->params, so the
// parameters must be set before this step, although their row stands later in the table.
void TerrainStepCreate(const MapWorldSize&, MapType type, MapStage, MsProgress*, Map* map) {
    ASSERT_MSG(type == MAP_TYPE_CLIENT, "Client cannot create server maps");
    ASSERT_MSG(!map->terrain, "!map->terrain");
    map->terrain = TerrainNew(map->params.rect, map->params.flags);
    ASSERT_MSG(map->terrain, "map->terrain");
    // The zones steps never look for a terrain themselves. The link is made from this side, so the
    // zones must already exist when the terrain is made; otherwise they stay without one.
    if (map->zones)
        ZonesSetTerrain(map->zones, map->terrain);
}

// Clearing the pointer matters beyond tidiness: the create and load steps assert that it is null
// before they store a new terrain.
void TerrainStepDestroy(MapStage, Map* map) {
    ASSERT_MSG(map->terrain, "map->terrain");
    TerrainDestroy(map->terrain);
    map->terrain = nullptr;
}

// Makes the terrain straight from the bloated bytes and links it to the zones, as the create step
// does. Only the client type can succeed; other types that get past the assertions return false
// and leave the map without a terrain.
bool TerrainStepLoad(MapStage stage, const wchar_t*, MapType type, uint32_t bytes, const void* data,
                     const wchar_t* deps, MsProgress* progress, Map* map) {
    ASSERT_MSG(!map->terrain, "!map->terrain");
    AssertBloatedStage(stage);
    ASSERT_MSG(type != MAP_TYPE_SERVER, "Clients cannot create server maps");
    if (type != MAP_TYPE_CLIENT)
        return false;
    // A file may hold the chunk's dependency list alone; the terrain cannot be made without its data.
    if (!bytes)
        return false;
    // A missing dependency list is replaced by the empty one, so TerrainCreate is never handed
    // null for it.
    map->terrain = TerrainCreate(map->params.rect, map->params.flags, bytes, static_cast<const uint8_t*>(data),
                                 deps ? deps : NO_DEPENDENCIES, progress);
    if (map->terrain && map->zones)
        ZonesSetTerrain(map->zones, map->terrain);
    return map->terrain != nullptr;
}

// Works in two halves of the progress: the downloaded bytes are first converted into the buffer,
// then a terrain is made from that result and left in the state for later kinds of the pass.
// Stages other than the bloated one need no conversion here and succeed without writing anything.
bool TerrainStepBloat(MapStage stage, MapType type, uint32_t bytes, const void* data, const wchar_t* deps,
                      MapBloatState* state, MsProgress* progress, TArray<uint8_t>* buffer) {
    if (stage != MAP_STAGE_BLOAT)
        return true;
    ASSERT_MSG(type == MAP_TYPE_CLIENT || type == MAP_TYPE_EDIT_BLOATED, "Clients cannot bloat server maps");
    MsProgressBegin(progress, 0.5f);
    bool bloated = TerrainBloat(state->params.rect, bytes, static_cast<const uint8_t*>(data), progress, buffer);
    // The share is closed before the result is tested, so a failed conversion does not leave it
    // open.
    MsProgressEnd(progress);
    if (!bloated)
        return false;
    MsProgressBegin(progress, 0.5f);
    // Takes the buffer from its first byte, unlike the zones and props steps, which remember a
    // start offset. The buffer must therefore hold nothing but this chunk.
    state->terrain = TerrainCreate(state->params.rect, state->params.flags, buffer->Count(), buffer->Ptr(),
                                   deps ? deps : NO_DEPENDENCIES, progress);
    MsProgressEnd(progress);
    // A map without ground cover has no zones to attach the terrain to.
    if (state->terrain && state->zones)
        ZonesSetTerrain(state->zones, state->terrain);
    // The chunk's bytes are complete by now, so the step succeeds even when no terrain came of
    // them; state->terrain may then be null for its later readers.
    return true;
}

// --- Mission ---

void MissionStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    // The mission is a member held by value, not a pointer. That is why there is nothing to assert
    // here and why its table row has no destroy step.
    MapMissionCreate(&map->mission);
}

bool MissionStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*,
                     MsProgress*, Map* map) {
    AssertBloatedStage(stage);
    return MapMissionLoad(&map->mission, bytes, data);
}

// --- Zones ---

void ZonesStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    // An existing object would be lost when the pointer is overwritten, so the slot has to be
    // empty. Other create and load steps assert the same about their own member.
    ASSERT_MSG(!map->zones, "!map->zones");
    map->zones = ZonesCreate(map->params, map->params.flags);
    ASSERT_MSG(map->zones, "map->zones");
}

void ZonesStepDestroy(MapStage stage, Map* map) {
    AssertBloatedStage(stage);
    ASSERT_MSG(map->zones, "map->zones");
    ZonesDestroy(map->zones);
    map->zones = nullptr;
}

bool ZonesStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t* deps,
                   MsProgress*, Map* map) {
    ASSERT_MSG(!map->zones, "!map->zones");
    AssertBloatedStage(stage);
    // The import takes its extent and flags from the map parameters, which must have been loaded
    // before this chunk. A null result fails the load and leaves the slot empty.
    map->zones = ZonesImport(map->params, map->params.flags, bytes, data, deps);
    return map->zones != nullptr;
}

// Appends the converted chunk to the buffer, then imports the fresh bytes again into state->zones,
// where the terrain and sight conversions look for them.
bool ZonesStepBloat(MapStage stage, MapType, uint32_t bytes, const void* data, const wchar_t* deps,
                    MapBloatState* state, MsProgress*, TArray<uint8_t>* buffer) {
    if (stage != MAP_STAGE_BLOAT)
        return true;
    // Kept as an offset and not as a pointer, because appending may move the array's storage. With
    // 100 bytes present and 40 appended, the import below reads 40 bytes from offset 100.
    uint32_t start = buffer->Count();
    if (!ZonesBloat(state->params, state->params.flags, bytes, data, buffer))
        return false;
    // The later kinds of the pass read the ground cover from the object made of the bytes just written.
    state->zones = ZonesImport(state->params, state->params.flags, buffer->Count() - start, buffer->Ptr() + start, deps);
    // Output that cannot be imported again counts as a failed conversion, although its bytes are
    // already in the buffer.
    return state->zones != nullptr;
}

// --- Props ---

void PropsStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    ASSERT_MSG(!map->props, "!map->props");
    map->props = PropsCreate(map->params);
    ASSERT_MSG(map->props, "map->props");
}

void PropsStepDestroy(MapStage stage, Map* map) {
    AssertBloatedStage(stage);
    ASSERT_MSG(map->props, "map->props");
    PropsDestroy(map->props);
    map->props = nullptr;
}

bool PropsStepLoad(MapStage stage, const wchar_t*, MapType type, uint32_t bytes, const void* data,
                   const wchar_t* deps, MsProgress*, Map* map) {
    ASSERT_MSG(!map->props, "!map->props");
    AssertBloatedStage(stage);
    ASSERT_MSG(type == MAP_TYPE_CLIENT, "Only clients can bloat client maps");
    // The last argument is false here and true in PropsStepBloat, whose object serves the path
    // build with collision data.
    map->props = PropsImport(map->params, bytes, data, deps, false);
    return map->props != nullptr;
}

// Converts the props, then imports the result into state->props. The sight conversion depends on
// that object, so the props have to be bloated before the sight chunk.
bool PropsStepBloat(MapStage stage, MapType type, uint32_t bytes, const void* data, const wchar_t* deps,
                    MapBloatState* state, MsProgress* progress, TArray<uint8_t>* buffer) {
    if (stage != MAP_STAGE_BLOAT)
        return true;
    ASSERT_MSG(type != MAP_TYPE_SERVER, "Only servers can bloat server maps");
    if (type == MAP_TYPE_SERVER)
        return false;
    uint32_t start = buffer->Count();
    // The conversion gets nine tenths of this step's progress and the import of its result the
    // remaining tenth.
    MsProgressBegin(progress, 0.9f);
    bool bloated = PropsBloat({bytes, data, deps, progress, buffer});
    MsProgressEnd(progress);
    // Opened and closed even when the conversion failed, so the begin and end calls stay paired
    // and the step's shares still add up to 1.
    MsProgressBegin(progress, 0.1f);
    // The path build reads the props' collision data from the object made of the bytes just written.
    if (bloated)
        state->props = PropsImport(state->params, buffer->Count() - start, buffer->Ptr() + start, deps, true);
    MsProgressEnd(progress);
    // Reports the conversion alone. A failed import leaves state->props null and shows up later,
    // when SightStepBloat refuses to work without props.
    return bloated;
}

// --- Map Parameters ---

void ParamsStepCreate(const MapWorldSize& size, MapType, MapStage, MsProgress*, Map* map) {
    // The only create step here that uses the world size. Other kinds read the rectangle, flags or
    // keys that this one leaves in map->params, so it has to run before them.
    MapParamsInit(&map->params, size);
}

bool ParamsStepLoad(MapStage, const wchar_t* fileName, MapType, uint32_t bytes, const void* data, const wchar_t*,
                    MsProgress*, Map* map) {
    return MapParamsLoad(&map->params, fileName, bytes, data);
}

// The bytes are stored exactly as they came, still masked, and are also read into state->params.
// The terrain, zones, props and sight conversions take their rectangle or flags from there, so
// this chunk has to be handled before them.
bool ParamsStepBloat(MapStage stage, MapType, uint32_t bytes, const void* data, const wchar_t*,
                     MapBloatState* state, MsProgress*, TArray<uint8_t>* buffer) {
    if (stage != MAP_STAGE_BLOAT)
        return true;
    MapCopyChunk(bytes, data, buffer);
    // Unmasked with the file's own name, as loading the converted file will.
    MapParamsLoad(&state->params, state->fileName, bytes, data);
    return true;
}

// --- Collision ---

void CollisionStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    // Needs nothing from the parameters, so unlike the terrain or path it does not depend on their
    // having been set.
    ASSERT_MSG(!map->collision, "!map->collision");
    map->collision = CollisionCreate();
}

void CollisionStepDestroy(MapStage stage, Map* map) {
    AssertBloatedStage(stage);
    ASSERT_MSG(map->collision, "map->collision");
    CollisionDestroy(map->collision);
    map->collision = nullptr;
}

bool CollisionStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*,
                       MsProgress*, Map* map) {
    AssertBloatedStage(stage);
    // False here and true in the bloat step, which needs the outlines for the path builder. A map
    // that is merely being loaded does not ask for them.
    map->collision = CollisionLoad(bytes, data, false);
    return map->collision != nullptr;
}

// The chunk has the same form before and after, so it is copied. The real work is reading it back
// into state->collision for the path builder.
bool CollisionStepBloat(MapStage stage, MapType type, uint32_t bytes, const void* data, const wchar_t*,
                        MapBloatState* state, MsProgress*, TArray<uint8_t>* buffer) {
    if (stage != MAP_STAGE_BLOAT)
        return true;
    ASSERT_MSG(type == MAP_TYPE_CLIENT || type == MAP_TYPE_EDIT_BLOATED, "Cannot bloat server collision data");
    MapCopyChunk(bytes, data, buffer);
    // The path builder needs the outlines: outlines that do not parse make the chunk corrupt.
    state->collision = CollisionLoad(buffer->Count(), buffer->Ptr(), true);
    return state->collision != nullptr;
}

// --- Path ---

void PathStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    // A map made without a path chunk still gets a path object, built with the parameters' data
    // keys and a single start point at the origin.
    ASSERT_MSG(!map->path, "!map->path");
    const Vec2 start = {0.0f, 0.0f};
    map->path = PathCreate(map->params.dataKeys, 1, &start);
    ASSERT_MSG(map->path, "map->path");
}

void PathStepDestroy(MapStage, Map* map) {
    ASSERT_MSG(map->path, "map->path");
    PathDestroy(map->path);
    map->path = nullptr;
}

// Hands the progress on to the import, which most load steps do not. The keys come from the map
// parameters, so those have to be loaded first. The conversion for this kind is MapPathStepBloat,
// declared in mappathbloat.h.
bool PathStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*,
                  MsProgress* progress, Map* map) {
    ASSERT_MSG(!map->path, "!map->path");
    AssertBloatedStage(stage);
    map->path = PathImport(map->params.dataKeys, bytes, data, progress);
    return map->path != nullptr;
}

// --- Sight ---

void SightStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    ASSERT_MSG(!map->sight, "!map->sight");
    // The rectangle is passed as a float array that begins at x0. This depends on x0 being its
    // first member with the other edges directly behind it, so the layout must not be rearranged.
    // The load and bloat steps pass it the same way.
    map->sight = SightCreate(map->params.dataKeys, &map->params.rect.x0);
}

// Has no assertion, so the pointer is handed over as it is, whether or not a sight object was
// made.
void SightStepDestroy(MapStage, Map* map) {
    SightDestroy(map->sight);
    map->sight = nullptr;
}

bool SightStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*,
                   MsProgress*, Map* map) {
    ASSERT_MSG(!map->sight, "!map->sight");
    AssertBloatedStage(stage);
    map->sight = SightImport(map->params.dataKeys, &map->params.rect.x0, bytes, data);
    return map->sight != nullptr;
}

// Unlike the other conversions, this one takes input from earlier kinds as well as from its own
// chunk: a tree is built from the props and zones in the state, then written together with the
// chunk's bytes.
bool SightStepBloat(MapStage stage, MapType, uint32_t bytes, const void* data, const wchar_t*, MapBloatState* state,
                    MsProgress*, TArray<uint8_t>* buffer) {
    if (stage != MAP_STAGE_BLOAT)
        return true;
    // The sight tree is built from the props: without them the chunk cannot be made.
    if (!state->props)
        return false;
    SightBuilt built;
    // Only the props are checked. state->zones is null for a map without ground cover and is
    // passed on that way.
    SightBuild(state->props, state->zones, &state->params.rect.x0, &built);
    return SightBloat(bytes, data, built, buffer);
}

// --- Locations ---

void LocationsStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    ASSERT_MSG(!map->locations, "!map->locations");
    // Takes nothing from the parameters or from other kinds, so its place among the create steps
    // is free.
    map->locations = LocCreate();
    ASSERT_MSG(map->locations, "map->locations");
}

void LocationsStepDestroy(MapStage, Map* map) {
    ASSERT_MSG(map->locations, "map->locations");
    LocDestroy(map->locations);
    map->locations = nullptr;
}

bool LocationsStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*,
                       MsProgress*, Map* map) {
    ASSERT_MSG(!map->locations, "!map->locations");
    AssertBloatedStage(stage);
    map->locations = LocLoad(bytes, data);
    return map->locations != nullptr;
}

// The state parameter is unnamed because this conversion leaves nothing behind for later kinds;
// its whole result is the bytes in the buffer.
bool LocationsStepBloat(MapStage stage, MapType type, uint32_t bytes, const void* data, const wchar_t*,
                        MapBloatState*, MsProgress*, TArray<uint8_t>* buffer) {
    if (stage != MAP_STAGE_BLOAT)
        return true;
    ASSERT_MSG(type != MAP_TYPE_SERVER, "Only servers can bloat server maps");
    return LocBloat(bytes, data, buffer);
}

// --- Light ---

void LightStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    map->light = MapLightCreate();
}

// Can assert the pointer even after a failed load, because LightStepLoad stores its object before
// it reads any data.
void LightStepDestroy(MapStage stage, Map* map) {
    AssertBloatedStage(stage);
    ASSERT_MSG(map->light, "map->light");
    MapLightDestroy(map->light);
    map->light = nullptr;
}

// Works the other way round from most loads: an empty light is stored in the map first and then
// filled. When the data is refused the step returns false but the object stays in map->light, and
// the destroy step has to free it.
bool LightStepLoad(MapStage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*, MsProgress*,
                   Map* map) {
    map->light = MapLightCreate();
    return MapLightLoad(map->light, bytes, data);
}

// --- VisData ---

// The member stays null until a load fills it.
void VisStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map*) {}

// With no vis data chunk, or with a refused one, the member is null, so MapVisDataDestroy has to
// accept null.
void VisStepDestroy(MapStage, Map* map) {
    MapVisDataDestroy(map->visData);
    map->visData = nullptr;
}

bool VisStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*,
                 MsProgress*, Map* map) {
    AssertBloatedStage(stage);
    // Vis data is an optimisation: a map whose vis data is refused loads without it.
    map->visData = MapVisDataLoad(map->params, bytes, data);
    return true;
}

// --- Environment ---

void EnvStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    ASSERT_MSG(!map->environment, "!map->environment");
    // Built from the parameters alone, whereas the load step also passes in the terrain and the
    // water.
    map->environment = EnvCreate(map->params);
}

void EnvStepDestroy(MapStage stage, Map* map) {
    AssertBloatedStage(stage);
    ASSERT_MSG(map->environment, "map->environment");
    EnvDestroy(map->environment);
    map->environment = nullptr;
}

// The terrain and the water are handed to the import as they stand at this moment, so their steps
// have to run before this one, although the table lists the water behind the terrain and zones.
bool EnvStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t* deps,
                 MsProgress*, Map* map) {
    ASSERT_MSG(!map->environment, "!map->environment");
    AssertBloatedStage(stage);
    map->environment = EnvImport(map->params, bytes, data, deps, map->terrain, map->water);
    // The zones do not fetch the environment themselves, so they must exist before this chunk is
    // loaded to receive it.
    if (map->environment && map->zones)
        ZonesSetEnvironment(map->zones, map->environment);
    return map->environment != nullptr;
}

// --- Water ---

void WaterStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    map->water = WaterCreate();
}

void WaterStepDestroy(MapStage, Map* map) {
    WaterDestroy(map->water);
    map->water = nullptr;
}

// Does not check the stage: the kind has no bloat step in the table, and the import is given the
// bytes whatever stage they are said to be in. A null result fails the load.
bool WaterStepLoad(MapStage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t* deps,
                   MsProgress*, Map* map) {
    map->water = WaterImport(bytes, data, deps);
    return map->water != nullptr;
}

// --- Shore ---

void ShoreStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    // Reads the parameters like the zones and props do, so it has to come after them.
    map->shore = ShoreCreate(map->params);
}

void ShoreStepDestroy(MapStage, Map* map) {
    ShoreDestroy(map->shore);
    map->shore = nullptr;
}

// The dependency list is passed on unchanged and may be null, since only the terrain steps replace
// a missing one with an empty list.
bool ShoreStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t* deps,
                   MsProgress*, Map* map) {
    AssertBloatedStage(stage);
    map->shore = ShoreImport(map->params, bytes, data, deps);
    return map->shore != nullptr;
}

// --- Cube maps ---

void CubeMapStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    map->cubeMap = CubeMapCreate();
}

void CubeMapStepDestroy(MapStage, Map* map) {
    CubeMapDestroy(map->cubeMap);
    map->cubeMap = nullptr;
}

// Takes neither a dependency list nor the parameters: the chunk's bytes alone decide the result.
bool CubeMapStepLoad(MapStage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*,
                     MsProgress*, Map* map) {
    map->cubeMap = CubeMapImport(bytes, data);
    return map->cubeMap != nullptr;
}

// --- Occluders ---

void OccludersStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    map->occluders = OccludersCreate();
}

void OccludersStepDestroy(MapStage, Map* map) {
    OccludersDestroy(map->occluders);
    map->occluders = nullptr;
}

// A refused chunk returns false and so fails its load, in contrast to vis data, which a map may go
// without.
bool OccludersStepLoad(MapStage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t* deps,
                       MsProgress*, Map* map) {
    map->occluders = OccludersImport(bytes, data, deps);
    return map->occluders != nullptr;
}

// --- Sound emitters ---

void SoundStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    map->sound = MapSoundsCreate();
}

void SoundStepDestroy(MapStage, Map* map) {
    MapSoundsDestroy(map->sound);
    map->sound = nullptr;
}

// The old pointer is not checked before it is overwritten, so the caller must not load this chunk
// into a map that already has its sounds.
bool SoundStepLoad(MapStage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t* deps,
                   MsProgress*, Map* map) {
    map->sound = MapSoundsImport(bytes, data, deps);
    return map->sound != nullptr;
}

// --- PathEngine ---

void PathEngineStepCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map* map) {
    ASSERT_MSG(!map->pathEngine, "!map->pathEngine");
    map->pathEngine = PathEngineCreate();
    ASSERT_MSG(map->pathEngine, "map->pathEngine");
}

// The assertion demands an object, so this step may run only after a successful create or load of
// the same kind.
void PathEngineStepDestroy(MapStage, Map* map) {
    ASSERT_MSG(map->pathEngine, "map->pathEngine");
    PathEngineDestroy(map->pathEngine);
    map->pathEngine = nullptr;
}

bool PathEngineStepLoad(MapStage stage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t*,
                        MsProgress*, Map* map) {
    AssertBloatedStage(stage);
    ASSERT_MSG(!map->pathEngine, "!map->pathEngine");
    map->pathEngine = PathEngineImport(bytes, data);
    return map->pathEngine != nullptr;
}

// The mesh is the library's own: it is copied as it came.
bool PathEngineStepBloat(MapStage stage, MapType, uint32_t bytes, const void* data, const wchar_t*, MapBloatState*,
                         MsProgress*, TArray<uint8_t>* buffer) {
    // For other stages nothing is written and the step still reports success, like the early
    // returns of the other bloat steps.
    if (stage == MAP_STAGE_BLOAT)
        MapCopyChunk(bytes, data, buffer);
    return true;
}

// A row's position is its chunk kind: Terrain is kind 2 and Map Parameters kind 12. Rows of
// retired kinds must stay, or every kind behind them would shift. The functions stand in the order
// create, destroy, load, bloat, and null means the kind has no such step. Row order is not a
// usable running order, since the terrain at 2 needs the parameters at 12. The table is not const
// because MapTestSetChunkInfo replaces rows.
MapChunkInfo s_chunkInfo[MAP_CHUNK_IDS] = {
    {L"Header", nullptr, nullptr, HeaderLoad, nullptr},
    {L"Editor (old)", nullptr, nullptr, nullptr, nullptr},
    {L"Terrain", TerrainStepCreate, TerrainStepDestroy, TerrainStepLoad, TerrainStepBloat},
    {L"Zones", ZonesStepCreate, ZonesStepDestroy, ZonesStepLoad, ZonesStepBloat},
    {L"Props", PropsStepCreate, PropsStepDestroy, PropsStepLoad, PropsStepBloat},
    {L"Obsolete (1)", nullptr, nullptr, nullptr, nullptr},
    {L"Water", WaterStepCreate, WaterStepDestroy, WaterStepLoad, nullptr},
    {L"Mission", MissionStepCreate, nullptr, MissionStepLoad, nullptr},
    {L"Path", PathStepCreate, PathStepDestroy, PathStepLoad, MapPathStepBloat},
    // The chunk is read in the form it was downloaded in: there is nothing to bloat.
    {L"Environment", EnvStepCreate, EnvStepDestroy, EnvStepLoad, nullptr},
    {L"Locations", LocationsStepCreate, LocationsStepDestroy, LocationsStepLoad, LocationsStepBloat},
    {L"Obsolete (2)", nullptr, nullptr, nullptr, nullptr},
    {L"Map Parameters", ParamsStepCreate, nullptr, ParamsStepLoad, ParamsStepBloat},
    {L"Editor", nullptr, nullptr, nullptr, nullptr},
    {L"Collision", CollisionStepCreate, CollisionStepDestroy, CollisionStepLoad, CollisionStepBloat},
    {L"Light", LightStepCreate, LightStepDestroy, LightStepLoad, nullptr},
    {L"Shore", ShoreStepCreate, ShoreStepDestroy, ShoreStepLoad, nullptr},
    {L"Sight", SightStepCreate, SightStepDestroy, SightStepLoad, SightStepBloat},
    {L"Sound", SoundStepCreate, SoundStepDestroy, SoundStepLoad, nullptr},
    {L"CubeMap", CubeMapStepCreate, CubeMapStepDestroy, CubeMapStepLoad, nullptr},
    {L"VisData", VisStepCreate, VisStepDestroy, VisStepLoad, nullptr},
    {L"Occluders", OccludersStepCreate, OccludersStepDestroy, OccludersStepLoad, nullptr},
    {L"PathEngine", PathEngineStepCreate, PathEngineStepDestroy, PathEngineStepLoad, PathEngineStepBloat},
};

}  // namespace

// Returns a reference into the live table, so a row replaced later by MapTestSetChunkInfo shows
// through references already held. Kinds read from a file have to be checked against MAP_CHUNK_IDS
// before they are passed in.
const MapChunkInfo& MapGetChunkInfo(uint32_t kind) {
    ASSERT_MSG(kind < MAP_CHUNK_IDS, "ptr->id < arrsize(s_chunkInfo)");
    return s_chunkInfo[kind];
}

// Swaps in a whole row and hands back the old one, so that a test can restore it with a second
// call. The change applies to every map loaded or bloated in the process until then.
MapChunkInfo MapTestSetChunkInfo(uint32_t kind, const MapChunkInfo& info) {
    ASSERT(kind < MAP_CHUNK_IDS);
    MapChunkInfo previous = s_chunkInfo[kind];
    s_chunkInfo[kind] = info;
    return previous;
}
