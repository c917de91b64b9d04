// The Environment chunk reader of env.h (EnvDataImport): eight tables of settings, the global
// environment, the placed environments, their tags and polygon outlines. Every count, index and
// size is checked against the payload; a payload that fails any check is refused whole.
#include <cmath>
#include <cstring>
#include <cwchar>

#include "base/rtl/mem.h"
#include "engine/map/env.h"
#include "engine/map/envint.h"
#include "engine/map/mapread.h"
#include "engine/map/services/mschunk.h"
#include "engine/services/polygon.h"

namespace {

// Decodes the packed environment settings into a newly allocated Environment. The eight tables are
// only located at first, as pointers into the payload; entries of the global and placed
// environments then name one row per table, and converters write those rows into records. Global
// must come before placed, whose records start as copies of it, and placed before tags and
// polygons, which refer to them by index. Each reader advances one shared cursor and returns false
// on the first bad value, upon which EnvDataImport frees everything built so far.
const uint32_t ENV_MAGIC = 0x92991030;
const uint16_t ENV_VERSION = 16;
// Tags 0 to 7 are not named here: they are the settings tables, whose EnvTable value serves as the
// tag.
const uint8_t ENV_TAG_GLOBAL = 8;
const uint8_t ENV_TAG_PLACED = 9;
const uint8_t ENV_TAG_TAGS = 11;
const uint8_t ENV_TAG_POLYGONS = 12;
const uint8_t ENV_TAG_END = 255;
// Marks an absent name, so the largest usable name index is 0xFFFE.
const uint16_t ENV_NO_NAME = 0xFFFF;
const uint16_t ENV_GLOBAL_INDEX = 0xFFFF;
const float ENV_TWO_PI = 6.2831855f;
const float ENV_HALF_PI = 1.5707964f;

// The settings tables, in the order of their tags and of an environment entry's indices.
enum EnvTable : uint32_t { TABLE_CLOUD, TABLE_SCREEN, TABLE_HAZE, TABLE_LIGHTS, TABLE_EXTRA, TABLE_SKY,
                           TABLE_WATER, TABLE_WIND, ENV_TABLES };
// Indexed by EnvTable, as are CONVERTERS and the entry sizes in ReadTables; a new table needs a
// place in all of them.
const uint32_t TABLE_BLOCKS[ENV_TABLES] = {ENV_BLOCK_CLOUDS, ENV_BLOCK_SCREEN, ENV_BLOCK_HAZE, ENV_BLOCK_LIGHTS,
                                           ENV_BLOCK_EXTRA_NAME, ENV_BLOCK_SKY, ENV_BLOCK_WATER, ENV_BLOCK_WIND};
// Eight u16 table indices, in EnvTable order.
const uint32_t ENTRY_BYTES = 16;
// The 16 index bytes, then centre x and y as i32 and the inner and outer radius as u32.
const uint32_t PLACED_BYTES = 32;
// A u16 number, a u16 environment index and a byte whose lowest bit marks a template.
const uint32_t TAG_BYTES = 5;

// `at` must not pass `end`, as Left would then wrap to a huge size. Readers therefore compare Left
// with what they need before they read or advance.
struct Cursor {
    const uint8_t* at;
    const uint8_t* end;

    size_t Left() const { return size_t(end - at); }
};

// Points into the payload without copying, so it is valid only during the import.
struct ImportTable {
    const uint8_t* entries;
    uint32_t count;
    uint32_t entryBytes;
};

// State for one import. The names are the caller's strings, borrowed until EnvRecordPoolNames has
// run on a record.
struct ImportContext {
    uint16_t minorVersion;
    Environment* env;
    TArray<const wchar_t*> names{64};
    ImportTable tables[ENV_TABLES];
};

bool ReadTag(Cursor* cursor, uint8_t tag) {
    return MsChunkReadTag(MAP_STAGE_STRIP, &cursor->at, cursor->end, tag, nullptr);
}

// A tag byte, a u16 count and count entries of `entryBytes`.
bool ReadCounted(Cursor* cursor, uint8_t tag, uint32_t entryBytes, const uint8_t** entries, uint32_t* count) {
    if (!ReadTag(cursor, tag) || cursor->Left() < 2)
        return false;
    *count = MapRead<uint16_t>(cursor->at);
    cursor->at += 2;
    // Multiplied in 64 bits so that the product cannot wrap and pass the check. A count of 0 is
    // accepted here.
    if (cursor->Left() < uint64_t(*count) * entryBytes)
        return false;
    *entries = cursor->at;
    cursor->at += size_t(*count) * entryBytes;
    return true;
}

// An absent name is a success that yields null; only an index past the list fails. With three
// names, 0 to 2 and 0xFFFF pass and 3 is refused.
bool ReadName(const ImportContext& context, const uint8_t* at, const wchar_t** name) {
    const uint16_t index = MapRead<uint16_t>(at);
    if (index == ENV_NO_NAME) {
        *name = nullptr;
        return true;
    }
    if (index >= context.names.Count())
        return false;
    *name = context.names[index];
    return true;
}

// Dividing by 256 means 1 is never reached: 128 gives 0.5 and 255 about 0.996.
float Fraction(uint8_t byte) {
    return float(byte) / 256.0f;
}

EnvColor3 Color3(const uint8_t* at) {
    return {at[0], at[1], at[2]};
}

bool ConvertCloud(const ImportContext& context, const uint8_t* e, EnvRecord* r) {
    r->cloudOpacity = Fraction(e[0]);
    r->cloudFadeBand = Fraction(e[1]);
    r->cloudHeight = float(MapRead<uint32_t>(e + 2));
    // Spreads the byte over 1 to just under 16: 0 gives 1 and 128 gives 8.5.
    r->cloudTexScale = float(e[6]) * 15.0f / 256.0f + 1.0f;
    r->cloudSpeed = Fraction(e[7]);
    return ReadName(context, e + 8, &r->cloudTexture);
}

bool ConvertScreen(const ImportContext&, const uint8_t* e, EnvRecord* r) {
    r->screenValue0 = Fraction(e[0]);
    r->screenValue1 = Fraction(e[1]);
    r->screenValue2 = Fraction(e[2]);
    r->screenColor = Color3(e + 3);
    return true;
}

bool ConvertHaze(const ImportContext&, const uint8_t* e, EnvRecord* r) {
    r->hazeColor = Color3(e);
    r->hazeStart = float(MapRead<uint32_t>(e + 3));
    r->hazeEnd = float(MapRead<uint32_t>(e + 7));
    r->hazeHeight0 = float(MapRead<int32_t>(e + 11));
    r->hazeHeight1 = float(MapRead<int32_t>(e + 15));
    return true;
}

bool ConvertLights(const ImportContext&, const uint8_t* e, EnvRecord* r) {
    r->secondColor = Color3(e);
    r->secondIntensity = Fraction(e[3]);
    r->sunColor = Color3(e + 4);
    r->sunIntensity = Fraction(e[7]);
    return true;
}

bool ConvertExtra(const ImportContext& context, const uint8_t* e, EnvRecord* r) {
    return ReadName(context, e, &r->extraName);
}

// Maps a u16 onto -1 to just under 1, with 32768 as standstill.
float Scroll(const uint8_t* at) {
    return float(MapRead<uint16_t>(at)) / 32768.0f - 1.0f;
}

bool ConvertSky(const ImportContext& context, const uint8_t* e, EnvRecord* r) {
    r->skyCloudDomeScale = Fraction(e[0]);
    if (!ReadName(context, e + 1, &r->skyRamp) || !ReadName(context, e + 3, &r->skyAlpha) ||
        !ReadName(context, e + 5, &r->skyClouds) || !ReadName(context, e + 7, &r->sunTexture))
        return false;
    r->skyHazeRange = Fraction(e[9]);
    r->skyScroll1 = Scroll(e + 10);
    r->skyScroll2 = Scroll(e + 12);
    r->sunSize = Fraction(e[14]);
    // Entries of minor version 0 are 15 bytes long, so byte 15 would already belong to whatever
    // follows the entry.
    r->skyHazeOffset = context.minorVersion >= 1 ? Fraction(e[15]) : 0.0f;
    return true;
}

bool ConvertWater(const ImportContext& context, const uint8_t* e, EnvRecord* r) {
    // The type is refused when out of range, while flag bits outside ENV_WATER_FLAGS are merely
    // dropped.
    if (e[0] >= ENV_WATER_TYPES)
        return false;
    r->waterType = e[0];
    r->waterFlags = MapRead<uint32_t>(e + 1) & ENV_WATER_FLAGS;
    r->waterHeight = MapRead<float>(e + 5);
    // The parameters fill bytes 9 to 44, room for nine floats, before the two colours at 45 and
    // 49.
    for (uint32_t i = 0; i < ENV_WATER_PARAMS; ++i)
        r->waterParams[i] = MapRead<float>(e + 9 + 4 * i);
    std::memcpy(&r->waterColor0, e + 45, 4);
    std::memcpy(&r->waterColor1, e + 49, 4);
    return ReadName(context, e + 53, &r->waterPatternTexture) && ReadName(context, e + 55, &r->waterPerturbationTexture);
}

bool ConvertWind(const ImportContext&, const uint8_t* e, EnvRecord* r) {
    r->windYaw = float(e[0]) * ENV_TWO_PI / 256.0f;
    r->windPitch = float(e[1]) * ENV_TWO_PI / 256.0f;
    // Yaw keeps its full turn, but pitch is brought to a signed angle: byte 240 is about 5.89
    // radians and becomes about -0.39.
    if (r->windPitch > ENV_HALF_PI)
        r->windPitch -= ENV_TWO_PI;
    r->windGust = Fraction(e[2]);
    r->windSpeed = float(e[3]) * 1000.0f / 256.0f;
    return true;
}

typedef bool (*ConvertProc)(const ImportContext& context, const uint8_t* entry, EnvRecord* record);
const ConvertProc CONVERTERS[ENV_TABLES] = {ConvertCloud, ConvertScreen, ConvertHaze, ConvertLights,
                                            ConvertExtra, ConvertSky, ConvertWater, ConvertWind};

// Fills the blocks of `record` from an environment entry of eight table indices; every table is
// read, even for an index of 0, which only leaves the block undefined.
bool ImportRegion(const ImportContext& context, const uint8_t* entry, EnvRecord* record) {
    uint32_t flags = 0;
    for (uint32_t t = 0; t < ENV_TABLES; ++t) {
        const uint16_t index = MapRead<uint16_t>(entry + 2 * t);
        const ImportTable& table = context.tables[t];
        // Index 0 must exist too, so a table without entries makes the import fail as soon as the
        // global environment is read.
        if (index >= table.count)
            return false;
        if (!CONVERTERS[t](context, table.entries + size_t(index) * table.entryBytes, record))
            return false;
        if (index)
            flags |= TABLE_BLOCKS[t];
    }
    record->blockFlags = flags;
    return true;
}

bool ReadTables(Cursor* cursor, ImportContext* context) {
    // The size depends on the minor version because ConvertSky reads one byte more from version 1
    // on. A wrong size would shift every table after the sky.
    const uint32_t skyBytes = context->minorVersion >= 1 ? 16 : 15;
    const uint32_t entryBytes[ENV_TABLES] = {10, 6, 19, 8, 2, skyBytes, 57, 4};
    for (uint32_t t = 0; t < ENV_TABLES; ++t) {
        ImportTable& table = context->tables[t];
        table.entryBytes = entryBytes[t];
        if (!ReadCounted(cursor, uint8_t(t), table.entryBytes, &table.entries, &table.count))
            return false;
    }
    return true;
}

bool ReadGlobal(Cursor* cursor, ImportContext* context) {
    if (!ReadTag(cursor, ENV_TAG_GLOBAL) || cursor->Left() < ENTRY_BYTES + 1)
        return false;
    // MapRead aside, so that the global record holds pooled names only.
    EnvRecord record = EnvDefaultRecord;
    if (!ImportRegion(*context, cursor->at, &record))
        return false;
    // One byte for a full turn, so 64 is a quarter. No converter writes sunAngle, and placed
    // environments therefore keep the global value they were copied from.
    record.sunAngle = float(cursor->at[ENTRY_BYTES]) * ENV_TWO_PI / 256.0f;
    cursor->at += ENTRY_BYTES + 1;
    EnvRecordPoolNames(&record);
    // Replaces the flags ImportRegion derived from the indices: the global environment counts as
    // defining every block, even those taken from row 0.
    record.blockFlags = ENV_BLOCK_ALL;
    context->env->envGlobal.record = record;
    return true;
}

bool ReadPlaced(Cursor* cursor, ImportContext* context) {
    const uint8_t* entries;
    uint32_t count;
    if (!ReadCounted(cursor, ENV_TAG_PLACED, PLACED_BYTES, &entries, &count))
        return false;
    Environment* env = context->env;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = entries + size_t(i) * PLACED_BYTES;
        EnvRegion* region = MemNewObject<EnvRegion>(__FILE__, __LINE__);
        // Starting from the global record gives the region a value for each field that the tables
        // and the placed entry do not set.
        region->record = env->envGlobal.record;
        region->index = int32_t(i);
        region->tag = nullptr;
        // A region that fails here may hold names that are still borrowed, so it is deleted
        // directly and never joins envArray, which IEnvFree cleans up.
        if (!ImportRegion(*context, at, &region->record)) {
            MemDeleteObject(region);
            return false;
        }
        region->record.centreX = float(MapRead<int32_t>(at + 16));
        region->record.centreY = float(MapRead<int32_t>(at + 20));
        const float inner = float(MapRead<uint32_t>(at + 24));
        const float outer = float(MapRead<uint32_t>(at + 28));
        // Radii are kept squared, so a distance can be compared without a square root; a radius of
        // 300 is stored as 90000.
        region->record.innerRadiusSq = inner * inner;
        region->record.outerRadiusSq = outer * outer;
        EnvRecordPoolNames(&region->record);
        // Added only once its names are pooled. As any failure ends the import, a region's
        // position in the array equals its index.
        env->envArray.Add(region);
    }
    return true;
}

bool ReadTags(Cursor* cursor, ImportContext* context) {
    const uint8_t* entries;
    uint32_t count;
    if (!ReadCounted(cursor, ENV_TAG_TAGS, TAG_BYTES, &entries, &count))
        return false;
    Environment* env = context->env;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = entries + size_t(i) * TAG_BYTES;
        const uint16_t index = MapRead<uint16_t>(at + 2);
        EnvRegion* region = &env->envGlobal;
        // The global marker has to be tested first, since the range check below would refuse it.
        if (index != ENV_GLOBAL_INDEX) {
            if (index >= env->envArray.Count())
                return false;
            region = env->envArray[index];
        }
        // Allocated only after the index has passed, so the early return has nothing to free. The
        // tag goes into env->tags, and the region merely points to it.
        EnvTag* tag = MemNewObject<EnvTag>(__FILE__, __LINE__);
        tag->number.m_value = MapRead<uint16_t>(at);
        tag->index = index == ENV_GLOBAL_INDEX ? -1 : int32_t(index);
        tag->isTemplate = at[4] & 1;
        env->tags.Add(tag, THashKeyVal<uint32_t>::Hash(tag->number.m_value));
        region->tag = tag;
    }
    return true;
}

// The section is optional: the tag is looked at without being consumed, so that when polygons are
// absent the end tag is still there for ReadPayload.
bool ReadPolygons(Cursor* cursor, ImportContext* context) {
    if (!cursor->Left() || cursor->at[0] != ENV_TAG_POLYGONS)
        return true;
    ++cursor->at;
    if (cursor->Left() < 2)
        return false;
    const uint32_t count = MapRead<uint16_t>(cursor->at);
    cursor->at += 2;
    Environment* env = context->env;
    for (uint32_t i = 0; i < count; ++i) {
        if (cursor->Left() < 3)
            return false;
        const uint32_t n = cursor->at[0];
        const uint16_t envIndex = MapRead<uint16_t>(cursor->at + 1);
        cursor->at += 3;
        // The marker for the global environment fails here as well, so only placed environments
        // can have an outline. The vertex bytes are checked in one go, which lets the loop below
        // read without further tests.
        if (envIndex >= env->envArray.Count() || cursor->Left() < size_t(n) * 8)
            return false;
        EnvRegion* region = env->envArray[envIndex];
        for (uint32_t v = 0; v < n; ++v, cursor->at += 8) {
            const Vec2 vertex = {MapRead<float>(cursor->at), MapRead<float>(cursor->at + 4)};
            // A single NaN or infinity would spread into the centre and radius computed from the
            // outline.
            if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y))
                return false;
            region->vertices.Add(vertex);
        }
        // Fewer than three vertices enclose nothing, and none at all give a 0 / 0 centre.
        if (region->vertices.Count() < 3)
            return false;
        Vec2 centre;
        // The outline's own centre and squared outer radius replace those from the placed entry;
        // the squared inner radius stays as read.
        PolygonGetCentre(region->vertices, &centre, &region->record.outerRadiusSq);
        region->record.centreX = centre.x;
        region->record.centreY = centre.y;
    }
    return true;
}

bool ReadPayload(Cursor* cursor, ImportContext* context) {
    // The main version must match exactly, whereas any minor version is accepted and only decides
    // the size of a sky entry.
    if (cursor->Left() < 8 || MapRead<uint32_t>(cursor->at) != ENV_MAGIC ||
        MapRead<uint16_t>(cursor->at + 4) != ENV_VERSION)
        return false;
    context->minorVersion = MapRead<uint16_t>(cursor->at + 6);
    cursor->at += 8;
    return ReadTables(cursor, context) && ReadGlobal(cursor, context) && ReadPlaced(cursor, context) &&
           ReadTags(cursor, context) && ReadPolygons(cursor, context) && ReadTag(cursor, ENV_TAG_END);
}

}  // namespace

// Returns an environment that the caller owns, or null if the payload is refused.
Environment* EnvDataImport(uint32_t bytes, const void* data, const wchar_t* names) {
    ImportContext context = {};
    // The names lie end to end, each with its terminator, and an empty string ends the list. A
    // null `names` gives an empty list, after which only absent names are accepted.
    for (const wchar_t* name = names; name && *name; name += std::wcslen(name) + 1)
        context.names.Add(name);
    context.env = MemNewObject<Environment>(__FILE__, __LINE__);
    Cursor cursor = {static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes};
    if (ReadPayload(&cursor, &context))
        return context.env;
    IEnvFree(context.env);
    return nullptr;
}
