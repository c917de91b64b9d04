// Zone definitions: which models grow in a zone, in how many layers, with which spacing, density,
// pattern and fading; and the zones' model tables (the cluster-model list with its texture sizes).
// Definitions are indexed by id; zones hold references to theirs.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"

const uint32_t ZONE_LEVEL_COUNT = 5;
const uint32_t ZONE_PATTERNS = 5;
// Placed props keep their model index in a byte.
const uint32_t ZONE_LAYER_MAX_MODELS = 256;
// Ids are indexes of the definition array; a downloaded chunk may not ask for more.
const uint32_t ZONE_DEF_MAX_ID = 0xFFFF;

// What population needs of a ground-cover model file, read once per zones object.
struct ZoneModelInfo {
    THashKeyStrI name;  // own copy
    float collisionRadius;
    float height;
    float viewDistance;
    uint32_t seeThrough;
    THashLink<ZoneModelInfo> link;
};

struct ZoneLayer {
    uint32_t level;  // 0..4
    uint32_t fadeClass;
    float fadeStart;
    float spacing;
    float exclusion;
    float density;
    float scale;  // the scale variation, 0..0.5
    uint32_t pattern;  // 0..4
    uint32_t modelCount;
    float* probability;  // cumulative
    uint32_t* modelFlags;
    const wchar_t** names;
    ZoneModelInfo** info;  // null until first use
    float* fadeDistance;  // 0 until first use
};

// One allocation: the record, its name, its layers and every per-model array.
struct ZoneDef {
    THashKeyStrI name;  // null for definitions from a bloated chunk
    uint32_t id;
    uint32_t refCount;
    uint32_t layerCount;
    ZoneLayer* layers;
    THashLink<ZoneDef> link;
};

// The arrays of a definition as a chunk lays them out; model arrays hold the sum of the layers'
// model counts.
struct ZoneDefData {
    uint32_t id;  // 0: take a free id
    const wchar_t* name;
    uint32_t layerCount;
    const uint32_t* fadeClass;
    const float* spacing;
    const float* exclusion;
    const float* density;
    const float* scale;
    const uint8_t* pattern;
    const uint32_t* modelCount;
    const float* probability;
    const uint32_t* modelFlags;
    const wchar_t* const* names;
};

struct CZoneDefs {
    CZoneDefs();
    ~CZoneDefs();
    CZoneDefs(const CZoneDefs&) = delete;
    CZoneDefs& operator=(const CZoneDefs&) = delete;

    TArray<ZoneDef*> defArray{64};  // by id; entry 0 always null
    THashTable<ZoneDef, THashKeyStrI> byName;
    TArray<uint32_t> freeIds{64};
    uint32_t detail;  // the detail factor the fade starts were computed for
};

// The reach of level `level` at detail `detail`, in world units.
float ZoneLevelReach(uint32_t level, uint32_t detail);

// Whether `data` makes a definition: ids within range and free, scale variations within 0..0.5,
// patterns 0..4, at most 256 models a layer, finite values. False with a log line.
bool ZoneDefCheck(const CZoneDefs* defs, const ZoneDefData& data);
// A definition from checked data.
ZoneDef* ZoneDefCreate(CZoneDefs* defs, const ZoneDefData& data);
void ZoneDefAddRef(CZoneDefs* defs, ZoneDef* def);
void ZoneDefRelease(CZoneDefs* defs, ZoneDef* def);
// Destroys the definitions no zone refers to; their ids become free.
void ZoneDefPurge(CZoneDefs* defs);
// The definition of `id`, or null.
ZoneDef* ZoneDefGet(const CZoneDefs* defs, uint32_t id);
// Appends to `names` the model file names of every level-0 layer (of referenced definitions only
// when asked), each name once (compared without case).
void ZoneDefsCollectClusterModels(const CZoneDefs* defs, bool onlyReferenced, TArray<const wchar_t*>* names);

// --- Model tables ---

struct ZoneModelEntry {
    THashKeyStrI name;  // own copy
    uint32_t id;  // 1-based, in list order
    uint32_t width;
    uint32_t height;
    THashLink<ZoneModelEntry> link;
};

struct CZoneModels {
    CZoneModels();
    ~CZoneModels();
    CZoneModels(const CZoneModels&) = delete;
    CZoneModels& operator=(const CZoneModels&) = delete;

    THashTable<ZoneModelEntry, THashKeyStrI> list;
    uint32_t count = 0;
    THashTable<ZoneModelInfo, THashKeyStrI> info;
};

// The texture size of code `code` (0..16).
void ZoneTextureSize(uint32_t code, uint32_t* width, uint32_t* height);
// Empties the cluster model list, then adds each name not yet in it with the next id and its size
// code.
void ZoneModelsSetList(CZoneModels* models, uint32_t count, const wchar_t* const* names, const uint8_t* codes);
const ZoneModelEntry* ZoneModelsFind(const CZoneModels* models, const wchar_t* name);
// The texture sizes (width, height pairs) of the named cluster models; false (logged) when one is
// not in the list.
bool ZoneModelsGetSizes(const CZoneModels* models, uint32_t count, const wchar_t* const* names, uint32_t (*sizes)[2]);
// The information of model file `name`, read from its collision data the first time.
const ZoneModelInfo* ZoneModelInfoGet(CZoneModels* models, const wchar_t* name);
