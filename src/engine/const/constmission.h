// Maps, worlds and chapters: the client record of every map (its kind, region, campaign, place on
// the world map and texts), the chapters with their maps and texts, and the worlds with the tiles
// of their world maps. The UI, the mission client and the world-map window read them.
#pragma once

#include <cstdint>

const uint32_t MISSIONS = 877;  // also the id that stands for no map
const uint32_t CHAPTERS = 6;
const uint32_t WORLDS = 9;
const uint32_t CONST_MAP_WORLDS = 6;  // worlds with a map list

// The map flag that makes the map windows show the successor's kind and state.
const uint32_t MISSION_FLAG_SUCCESSOR = 1u << 27;

struct ConstMissionClientData {
    uint32_t chapter;
    uint32_t world;  // WORLDS for the maps on no world
    uint32_t region;
    uint32_t kind;
    uint32_t flags;
    uint32_t fileId;  // the map's data, 0 when none
    uint32_t partyMin;
    uint32_t partyMax;
    uint32_t small[7];  // [6]: the map that opens this one, 1440 for none
    uint32_t successor;  // MISSIONS for none
    uint32_t x;
    uint32_t y;
    uint32_t compass[2][4];  // left, top, right, bottom within the compass texture
    uint32_t compassFile;   // a DXT1 texture, 0 for none
    uint32_t value108;
    uint32_t icon;
    uint32_t name;
    uint32_t description;
};
static_assert(sizeof(ConstMissionClientData) == 124, "a map record is 124 bytes");

struct ConstMissionChapterData {
    uint32_t maps[3];  // MISSIONS for none
    uint32_t count;
    const uint32_t* list;
};

struct ConstWorld {
    uint32_t group;
    uint32_t chunkCX;
    uint32_t chunkCY;
    uint32_t parchmentCX;
    uint32_t parchmentCY;
    uint32_t tileSize;
    uint32_t satelliteCX;
    uint32_t satelliteCY;
    uint32_t originX;
    uint32_t originY;
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(ConstWorld) == 48, "a world record is 48 bytes");

// A tile of the world map at one level of detail, by column and row.
struct ConstTile {
    uint32_t x;
    uint32_t y;
};

// Map `mapId` (below MISSIONS), chapter `chapter` (below CHAPTERS) and world `world` (below WORLDS).
const ConstMissionClientData* ConstMissionGetClientData(uint32_t mapId);
// Tests put MISSIONS map records of their own in place of the generated ones (which lack some map
// types); null gives the generated records back.
void ConstMissionTestSetClientData(const ConstMissionClientData* maps);
const ConstMissionChapterData* ConstMissionGetChapterData(uint32_t chapter);
const ConstWorld* ConstWorldGet(uint32_t world);

// The maps of world `world` (below CONST_MAP_WORLDS), their number in `*count`.
const uint32_t* ConstMissionGetWorldMissions(uint32_t world, uint32_t* count);

// The file name of a world-map tile at the finest, the parchment and the overview level; null for
// a world without tiles. The tile must lie within the level's columns and rows.
const wchar_t* ConstWorldMapGetChunkFile(uint32_t world, ConstTile tile);
const wchar_t* ConstWorldMapGetParchmentFile(uint32_t world, ConstTile tile);
const wchar_t* ConstWorldMapGetSatelliteFile(uint32_t world, ConstTile tile);

// The first, second and third (name) text of chapter `chapter` (below CHAPTERS).
uint32_t ConstChapterGetText1(uint32_t chapter);
uint32_t ConstChapterGetText2(uint32_t chapter);
uint32_t ConstChapterGetName(uint32_t chapter);
