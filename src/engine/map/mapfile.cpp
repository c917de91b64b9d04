// Implements the passes of mapfile.h: load, create, convert and destroy.
#include "engine/map/mapfile.h"

#include <cstring>
#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/riff.h"
#include "engine/map/collision/collision.h"
#include "engine/map/mapint.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/zones.h"

namespace {

// Growth step in bytes (128 KiB) handed to SetChunk for the output buffer and for each target
// chunk.
const uint32_t BUFFER_GROWTH = 0x20000;
// Makes a conversion ignore the dependency list of an entry: no list is written for it, and a kind
// that holds only a list counts as having nothing. Loading does not look at this flag.
const uint32_t FLAG_NO_DEPENDENCIES = 1;

// One step of a pass. `kind` indexes the chunk table and goes into the chunk ids.
struct MapListEntry {
    uint32_t kind;
    uint32_t flags;
};

// `riffType` is the container type a conversion writes, `stage` is the stage whose chunks a load
// reads, and `list` gives the build order, which destruction walks backwards.
struct MapTypeInfo {
    uint32_t riffType;
    MapStage stage;
    const MapListEntry* list;
    uint32_t count;
};

// The order matters. Kind 12 fills `map->params`, and LoadMembers takes the size for later create
// steps from there, so it must stay ahead of the kinds that may be absent from a file.
const MapListEntry CLIENT_LIST[] = {{0, 0},  {12, 0}, {4, 0},  {3, 0},  {14, 0}, {19, 0}, {2, 0},
                                    {7, 0},  {6, 0},  {8, 0},  {9, 0},  {10, 0}, {15, 0}, {16, 0},
                                    {17, 0}, {18, 0}, {20, 0}, {21, 0}, {22, 0}};
// The client's kinds in the same order, plus kinds 1 and 13.
const MapListEntry EDIT_LIST[] = {{0, 0},  {12, 0}, {1, 0},  {4, 0},  {3, 0},  {14, 0}, {19, 0},
                                  {2, 0},  {7, 0},  {6, 0},  {8, 0},  {9, 0},  {10, 0}, {15, 0},
                                  {16, 0}, {17, 0}, {18, 0}, {20, 0}, {21, 0}, {22, 0}, {13, 0}};
// Kinds left out here, such as 3, are neither loaded for a server map nor carried over by a
// conversion to one.
const MapListEntry SERVER_LIST[] = {{0, 0}, {12, 0}, {4, 1}, {2, 1}, {7, 0}, {8, 0}, {10, 0}, {17, 0}, {22, 0}};

// Indexed by MapType, so the rows must keep the order of that enum. The two bloated rows after the
// raw edit row still use the edit container type.
const MapTypeInfo s_types[MAP_TYPES] = {
    {MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, CLIENT_LIST, uint32_t(std::size(CLIENT_LIST))},
    {MAP_RIFF_TYPE_EDIT, MAP_STAGE_RAW, EDIT_LIST, uint32_t(std::size(EDIT_LIST))},
    {MAP_RIFF_TYPE_EDIT, MAP_STAGE_BLOAT, SERVER_LIST, uint32_t(std::size(SERVER_LIST))},
    {MAP_RIFF_TYPE_EDIT, MAP_STAGE_BLOAT, EDIT_LIST, uint32_t(std::size(EDIT_LIST))},
};

// Indexed by MapStage; the order must match the enum.
const wchar_t* const s_stageText[MAP_STAGES] = {L"Raw", L"Stripped", L"Bloated"};
const wchar_t* const s_typeText[2] = {L"Data", L"Dependencies"};

// Either container type passes whatever MapType was asked for; the two are not matched against
// each other.
bool IsMapRiff(uint32_t bytes, const void* data) {
    uint32_t type = RiffGetType(bytes, data);
    return type == MAP_RIFF_TYPE_EDIT || type == MAP_RIFF_TYPE_CLIENT;
}

void LogNotRiff(const wchar_t* fileName) {
    wchar_t* display = FileMakeDisplayName(fileName);
    LogMsgUnicode(2, L"Map '%s' is not a valid riff type", display);
    MemFree(display);
}

// Gives, for example, "Map 'x' missing chunk 'Header Bloated Data'". The display name is allocated
// for this call and must be freed here.
void LogChunk(const wchar_t* fileName, const wchar_t* problem, uint32_t kind, MapStage stage, uint32_t chunkType) {
    wchar_t* display = FileMakeDisplayName(fileName);
    LogMsgUnicode(2, L"Map '%s' %s chunk '%s %s %s'", display, problem, MapGetChunkInfo(kind).name,
                  s_stageText[stage], s_typeText[chunkType]);
    MemFree(display);
}

// Reads the dependency list of `kind` into `names`, closed by an empty name; an absent list leaves
// `names` empty. False when the list is corrupt.
bool ReadDependencies(HRiff riff, uint32_t kind, MapStage stage, bool idNamesOnly, TArray<wchar_t>* names) {
    names->SetCount(0);
    uint32_t id = MapMakeChunkId(kind, MAP_CHUNK_TYPE_DEPENDENCIES, stage);
    uint32_t bytes;
    const void* data = RiffChunkLock(riff, id, &bytes);
    if (!data)
        return true;
    // MapPath puts the names into `names`, so the chunk can be unlocked before the caller uses
    // them.
    bool read = MapPath(bytes, data, names, idNamesOnly);
    RiffChunkUnlock(riff, id);
    // Two names end up as "a.dds\0b.dds\0\0". The extra terminator is what stops the loops that
    // walk the list; it is left off an empty list so that a zero count still means no
    // dependencies.
    if (read && names->Count())
        names->Add(L'\0');
    return read;
}

bool IsArchiveName(const wchar_t* fileName) {
    return ExtractArchiveFileId(fileName, nullptr) != 0;
}

// `built` is the number of finished list entries, not an index: 3 visits entries 2, 1 and 0, and 0
// does nothing.
void DestroyMembers(Map* map, MapStage stage, const MapTypeInfo& type, uint32_t built) {
    while (built-- > 0) {
        MapChunkDestroyProc destroy = MapGetChunkInfo(type.list[built].kind).destroy;
        if (destroy)
            destroy(stage, map);
    }
}

// Runs the load (or create) step of each kind of the list in turn; false after rolling back what
// was built when a chunk is missing or corrupt.
bool LoadMembers(HRiff riff, const wchar_t* fileName, const MapTypeInfo& type, MapType mapType, MsProgress* progress,
                 Map* map) {
    MapStage stage = type.stage;
    TArray<wchar_t> names;
    for (uint32_t i = 0; i < type.count; ++i) {
        uint32_t kind = type.list[i].kind;
        ASSERT_MSG(kind < MAP_CHUNK_IDS, "ptr->id < arrsize(s_chunkInfo)");
        const MapChunkInfo& info = MapGetChunkInfo(kind);
        ASSERT_MSG(info.load, "info.load");
        MsProgressBegin(progress, 1.0f / float(type.count));

        const wchar_t* problem = nullptr;
        uint32_t chunkType = MAP_CHUNK_TYPE_DATA;
        uint32_t id = MapMakeChunkId(kind, MAP_CHUNK_TYPE_DATA, stage);
        uint32_t bytes = 0;
        const void* data = nullptr;
        // A map that itself has an archive name may only name archive files in its lists.
        if (!ReadDependencies(riff, kind, stage, IsArchiveName(fileName), &names)) {
            problem = L"corrupt";
            chunkType = MAP_CHUNK_TYPE_DEPENDENCIES;
        } else {
            data = RiffChunkLock(riff, id, &bytes);
            const wchar_t* deps = names.Count() ? names.Ptr() : nullptr;
            // Only a kind with neither data nor a list is created empty. With just one of them the
            // load step runs and gets null for the other.
            if (!data && !deps) {
                const MapParams& params = map->params;
                // A rect from -3072 to 3072 on both axes gives a size of 6144 by 6144.
                MapWorldSize size = {params.rect.x1 - params.rect.x0, params.rect.y1 - params.rect.y0};
                // A kind without a create step is mandatory in the file.
                if (info.create)
                    info.create(size, mapType, stage, progress, map);
                else
                    problem = L"missing";
            } else if (!info.load(stage, fileName, mapType, bytes, data, deps, progress, map)) {
                problem = L"corrupt";
            }
            if (data)
                RiffChunkUnlock(riff, id);
        }
        if (problem) {
            LogChunk(fileName, problem, kind, stage, chunkType);
            // Passing `i` leaves out the failing kind itself: its destroy step is not run, so its
            // load step must not count on it. The Map object stays for the caller to free.
            DestroyMembers(map, stage, type, i);
            // The pass ends here; the progress record is the caller's and is left balanced.
            MsProgressEnd(progress);
            return false;
        }
        MsProgressEnd(progress);
    }
    return true;
}

// Releases what the bloat steps left in the state. The members start out null, so this also works
// after a conversion that stopped early.
void DestroyBloatState(MapBloatState* state) {
    if (state->props)
        PropsDestroy(state->props);
    if (state->zones)
        ZonesDestroy(state->zones);
    if (state->terrain)
        TerrainDestroy(state->terrain);
    if (state->collision)
        CollisionDestroy(state->collision);
}

// Converts one kind from `source` into `target`; false after logging when it is missing or corrupt.
bool ConvertKind(HRiff source, HRiff target, const wchar_t* fileName, const MapListEntry& entry, MapType mapType,
                 MapStage stage, MapBloatState* state, MsProgress* progress, TArray<wchar_t>* names,
                 MapNameTranslateProc translate, uintptr_t user) {
    // Each stage is made from the one before it: bloated from stripped, stripped from raw. Raw has
    // no predecessor and is rewritten from raw.
    MapStage sourceStage = stage == MAP_STAGE_RAW ? MAP_STAGE_RAW : MapStage(stage - 1);
    const MapChunkInfo& info = MapGetChunkInfo(entry.kind);
    names->SetCount(0);
    if (!(entry.flags & FLAG_NO_DEPENDENCIES) &&
        !ReadDependencies(source, entry.kind, sourceStage, IsArchiveName(fileName), names)) {
        LogChunk(fileName, L"corrupt", entry.kind, sourceStage, MAP_CHUNK_TYPE_DEPENDENCIES);
        return false;
    }
    const wchar_t* deps = names->Count() ? names->Ptr() : nullptr;
    uint32_t sourceId = MapMakeChunkId(entry.kind, MAP_CHUNK_TYPE_DATA, sourceStage);
    uint32_t bytes;
    const void* data = RiffChunkLock(source, sourceId, &bytes);
    if (!data && !deps) {
        if (info.create)
            return true;  // made empty by its create step when the map is loaded
        LogChunk(fileName, L"missing", entry.kind, sourceStage, MAP_CHUNK_TYPE_DATA);
        return false;
    }

    // The target id carries the new stage. Kind 4 has 0x10000004 as its stripped data id and
    // 0x20000004 as its bloated one.
    uint32_t targetId = MapMakeChunkId(entry.kind, MAP_CHUNK_TYPE_DATA, stage);
    TArray<uint8_t>* chunk = RiffChunkWriteLock(target, targetId);
    chunk->SetChunk(BUFFER_GROWTH);
    bool converted = true;
    if (info.bloat)
        converted = info.bloat(stage, mapType, bytes, data, deps, state, progress, chunk);
    // A kind without a bloat step, or whose step succeeds without writing anything, keeps its
    // payload unchanged.
    if (converted && !chunk->Count())
        MapCopyChunk(bytes, data, chunk);
    // Both locks are released before the result is looked at, so the failure path leaves none
    // held. A half-written target chunk does no harm, since the caller saves the target only on
    // success.
    RiffChunkWriteUnlock(target, targetId);
    if (data)
        RiffChunkUnlock(source, sourceId);
    if (!converted) {
        LogChunk(fileName, L"corrupt", entry.kind, sourceStage, MAP_CHUNK_TYPE_DATA);
        return false;
    }
    if (!deps)
        return true;

    // The renamed list needs an array of its own: `deps` points into `names`, and growing that
    // during the walk could move the text being read.
    TArray<wchar_t> written;
    // Each step skips a name and its terminator, and the empty name that ReadDependencies added
    // ends the walk.
    for (const wchar_t* name = deps; *name; name += wcslen(name) + 1) {
        wchar_t buffer[MAP_PATH_MAX_CHARS];
        const wchar_t* renamed = translate ? translate(name, MAP_PATH_MAX_CHARS, buffer, user) : name;
        ASSERT_MSG(renamed, "dst");
        // `renamed` may point into `buffer`, which lasts for one turn of the loop, so the name is
        // copied at once. The +1 takes its terminator along.
        written.AddRange(renamed, uint32_t(wcslen(renamed) + 1));
    }
    // Closes the list with the empty name that MapPathWrite expects.
    written.Add(L'\0');
    uint32_t depsId = MapMakeChunkId(entry.kind, MAP_CHUNK_TYPE_DEPENDENCIES, stage);
    MapPathWrite(written.Ptr(), RiffChunkWriteLock(target, depsId));
    RiffChunkWriteUnlock(target, depsId);
    return true;
}

}  // namespace

// Makes a Map with no members built and every bit of `renderFlags` set. `type` must stay as set
// here, because MapDataDestroy picks its list of destroy steps by it.
Map* MapAlloc(MapType type) {
    Map* map = MemNewObject<Map>(__FILE__, __LINE__);
    map->type = type;
    map->renderFlags = ~0u;
    return map;
}

// Frees the object without running any destroy step; those must have run before.
void MapFree(Map* map) {
    MemDeleteObject(map);
}

Map* MapDataLoad(MapType type, const wchar_t* fileName, uint32_t bytes, const void* data, MsProgress* progress) {
    ASSERT(type < MAP_TYPES);
    ASSERT_MSG(fileName, "filename");
    ASSERT_MSG(bytes, "dataBytes");
    ASSERT(data);
    HRiff riff = IsMapRiff(bytes, data) ? RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data) : nullptr;
    if (!riff) {
        LogNotRiff(fileName);
        return nullptr;
    }
    Map* map = MapAlloc(type);
    // On failure LoadMembers has already destroyed the kinds it built, so only the object is left
    // to free.
    if (!LoadMembers(riff, fileName, s_types[type], type, progress, map)) {
        MapFree(map);
        map = nullptr;
    }
    HandleClose(riff);
    // Applied only once the whole map has loaded, so a failed load does not touch the material
    // mode. MapDataDestroy resets it.
    if (map)
        MapParamsApplyMaterialMode(map->params);
    return map;
}

Map* MapDataCreate(MapType type, const MapWorldSize& size, MsProgress* progress) {
    ASSERT(type < MAP_TYPES);
    const MapTypeInfo& info = s_types[type];
    Map* map = MapAlloc(type);
    for (uint32_t i = 0; i < info.count; ++i) {
        uint32_t kind = info.list[i].kind;
        ASSERT_MSG(kind < MAP_CHUNK_IDS, "ptr->id < arrsize(s_chunkInfo)");
        MsProgressBegin(progress, 1.0f / float(info.count));
        // Kinds without a create step, which a load would report as missing, are simply skipped
        // here.
        MapChunkCreateProc create = MapGetChunkInfo(kind).create;
        if (create)
            create(size, type, info.stage, progress, map);
        MsProgressEnd(progress);
    }
    return map;
}

bool MapDataConvert(const wchar_t* fileName, uint32_t bytes, const void* data, MapType type, MapStage stage,
                    MsProgress* progress, TArray<uint8_t>* buffer, MapNameTranslateProc translate, uintptr_t user) {
    ASSERT_MSG(fileName, "filename");
    ASSERT_MSG(bytes, "dataBytes");
    ASSERT(data);
    ASSERT_MSG(type < MAP_TYPES, "mapType < MAP_TYPES");
    ASSERT_MSG(stage < MAP_STAGES, "mapStage < MAP_STAGES");
    // Edit maps exist only in the raw stage; their bloated form is a separate type.
    ASSERT_MSG(type != MAP_TYPE_EDIT || stage == MAP_STAGE_RAW, "mapType != MAP_TYPE_EDIT || mapStage == MAP_STAGE_RAW");
    ASSERT(buffer);
    buffer->SetChunk(BUFFER_GROWTH);
    HRiff source = IsMapRiff(bytes, data) ? RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data) : nullptr;
    if (!source) {
        LogNotRiff(fileName);
        return false;
    }
    const MapTypeInfo& info = s_types[type];
    HRiff target = RiffCreate(info.riffType);
    // One state serves all kinds, so a later bloat step can use what an earlier one stored, such
    // as the parameters. Zeroing it lets DestroyBloatState tell what was built.
    MapBloatState state = {};
    state.fileName = fileName;
    TArray<wchar_t> names;
    bool converted = true;
    // Stops at the first kind that fails, after its progress step has been closed.
    for (uint32_t i = 0; i < info.count && converted; ++i) {
        MsProgressBegin(progress, 1.0f / float(info.count));
        converted = ConvertKind(source, target, fileName, info.list[i], type, stage, &state, progress, &names,
                                translate, user);
        MsProgressEnd(progress);
    }
    DestroyBloatState(&state);
    // The target is built apart from `buffer` and saved only when complete, which is why a failure
    // appends nothing.
    if (converted)
        RiffSave(target, buffer);
    HandleClose(target);
    HandleClose(source);
    return converted;
}

void MapDataDestroy(Map* map) {
    ASSERT(map);
    MapResetMaterialMode();
    const MapTypeInfo& info = s_types[map->type];
    // The full count is right here because a map handed out by load or create has been through its
    // whole list.
    DestroyMembers(map, info.stage, info, info.count);
    MapFree(map);
}
