// The map file: a chunked container with one data chunk (and optionally one dependency list) per
// kind of map member, in one of three stages. Loads a bloated container into a Map, makes an empty
// Map without a file, converts a container to the next stage, and destroys a Map; each chunk kind
// has its create, destroy, load and bloat steps in one table.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/map/mapparams.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/services/msprogress.h"

struct Map;
struct Terrain;
struct Collision;
struct Props;
struct CZones;

enum MapType : uint32_t {
    MAP_TYPE_CLIENT,
    MAP_TYPE_EDIT,
    MAP_TYPE_SERVER,
    MAP_TYPE_EDIT_BLOATED,
    MAP_TYPES
};

enum MapChunkId : uint32_t {
    MAP_CHUNK_HEADER,
    MAP_CHUNK_EDITOR_OLD,
    MAP_CHUNK_TERRAIN,
    MAP_CHUNK_ZONES,
    MAP_CHUNK_PROPS,
    MAP_CHUNK_OBSOLETE_1,
    MAP_CHUNK_WATER,
    MAP_CHUNK_MISSION,
    MAP_CHUNK_PATH,
    MAP_CHUNK_ENVIRONMENT,
    MAP_CHUNK_LOCATIONS,
    MAP_CHUNK_OBSOLETE_2,
    MAP_CHUNK_PARAMETERS,
    MAP_CHUNK_EDITOR,
    MAP_CHUNK_COLLISION,
    MAP_CHUNK_LIGHT,
    MAP_CHUNK_SHORE,
    MAP_CHUNK_SIGHT,
    MAP_CHUNK_SOUND,
    MAP_CHUNK_CUBEMAP,
    MAP_CHUNK_VISDATA,
    MAP_CHUNK_OCCLUDERS,
    MAP_CHUNK_PATHENGINE,
    MAP_CHUNK_IDS
};

// A chunk id: the kind in bits 0-23, the chunk type (data or dependency list) in 24-27, the stage
// in 28-31.
const uint32_t MAP_CHUNK_TYPE_SHIFT = 24;
const uint32_t MAP_CHUNK_STAGE_SHIFT = 28;
const uint32_t MAP_CHUNK_TYPE_DATA = 0;
const uint32_t MAP_CHUNK_TYPE_DEPENDENCIES = 1;

inline uint32_t MapMakeChunkId(uint32_t kind, uint32_t type, MapStage stage) {
    return kind | type << MAP_CHUNK_TYPE_SHIFT | uint32_t(stage) << MAP_CHUNK_STAGE_SHIFT;
}

// Container types of map files.
const uint32_t MAP_RIFF_TYPE_EDIT = 1;
const uint32_t MAP_RIFF_TYPE_CLIENT = 3;

// The header chunk's payload: signature and version.
const uint32_t MAP_HEADER_SIGNATURE = 0x39871124;
const uint32_t MAP_HEADER_VERSION = 3;

// Dependency lists: signature, version byte, then zero-terminated UTF-16 names of 1 to 259 characters.
const uint32_t MAP_PATH_SIGNATURE = 0x29939830;
const uint32_t MAP_PATH_SIGNATURE_OLD = 0x76981124;
const uint8_t MAP_PATH_VERSION = 1;
const uint32_t MAP_PATH_MAX_CHARS = 260;

// What one convert pass keeps for the kinds after the one that built it.
struct MapBloatState {
    const wchar_t* fileName;  // the name the converted file is known by
    MapParams params;
    Props* props;
    CZones* zones;
    Terrain* terrain;
    Collision* collision;
};

// The steps of a chunk kind; any may be null.
typedef void (*MapChunkCreateProc)(const MapWorldSize& size, MapType type, MapStage stage, MsProgress* progress, Map* map);
typedef void (*MapChunkDestroyProc)(MapStage stage, Map* map);
typedef bool (*MapChunkLoadProc)(MapStage stage, const wchar_t* fileName, MapType type, uint32_t bytes,
                                 const void* data, const wchar_t* deps, MsProgress* progress, Map* map);
typedef bool (*MapChunkBloatProc)(MapStage stage, MapType type, uint32_t bytes, const void* data, const wchar_t* deps,
                                  MapBloatState* state, MsProgress* progress, TArray<uint8_t>* buffer);

struct MapChunkInfo {
    const wchar_t* name;
    MapChunkCreateProc create;
    MapChunkDestroyProc destroy;
    MapChunkLoadProc load;
    MapChunkBloatProc bloat;
};

// Renames a dependency for the converted file: the new name into `buffer` of `chars` characters,
// which it returns (null is fatal).
typedef const wchar_t* (*MapNameTranslateProc)(const wchar_t* name, uint32_t chars, wchar_t* buffer, uintptr_t user);

// The map of a whole container of `bytes` bytes at `data`, built kind by kind, or null (logged,
// everything built so far destroyed) when it is no map or a chunk is missing or corrupt.
// `fileName` names the file in messages and unmasks the parameters' keys.
Map* MapDataLoad(MapType type, const wchar_t* fileName, uint32_t bytes, const void* data, MsProgress* progress);

// A map of `type` and `size` made by every kind's create step; never null.
Map* MapDataCreate(MapType type, const MapWorldSize& size, MsProgress* progress);

// Converts the container to `stage` and appends it to `buffer`. False (logged, nothing appended)
// when it is no map or a chunk is missing or corrupt.
bool MapDataConvert(const wchar_t* fileName, uint32_t bytes, const void* data, MapType type, MapStage stage,
                    MsProgress* progress, TArray<uint8_t>* buffer, MapNameTranslateProc translate, uintptr_t user);

// Destroys every member through the destroy steps, in reverse order, and frees the map.
void MapDataDestroy(Map* map);

// Appends the names of a dependency-list payload to `names`, each with its terminator. False
// (logged, `names` as it was) for a bad header or a bad name; with `idNamesOnly` (the list of a
// map from the archive) every name must be an archive file-id name.
bool MapPath(uint32_t bytes, const void* data, TArray<wchar_t>* names, bool idNamesOnly);

// Appends a dependency-list payload of `names` (zero-terminated names closed by an empty one).
void MapPathWrite(const wchar_t* names, TArray<uint8_t>* buffer);

// The steps of `kind`.
const MapChunkInfo& MapGetChunkInfo(uint32_t kind);

// Test hook: replaces the steps of `kind` and returns the previous ones.
MapChunkInfo MapTestSetChunkInfo(uint32_t kind, const MapChunkInfo& info);
