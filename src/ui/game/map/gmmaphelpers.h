// Map utilities shared by the map window, the world map, the travel dialog, the location tags and
// the compass: a map's area, place and travel flags on the world map, the ports a traveller may
// choose, world points in map units, the explored cells and the mission-map mode. They read the
// constant map tables and the character, mission and guild clients and keep no state.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"

// A rectangle of map units on the world map: x0, y0 (upper left), x1, y1.
struct GmMapArea {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

// The payload of the challenge messages (placed, made current, moved): the challenge, its world
// point ((+inf, +inf) while unplaced), and in word 5 the map it lies in.
struct GmMapChallengeNotice {
    uint32_t id;
    float x;
    float y;
    uint32_t plane;
    uint32_t word;
    uint32_t mission;
    uint32_t flags;
};

// Travel flags of GmMapGetMissionTravelFlags: a direct travel target, a place with a location, and
// a location tag shown; the high word is 1 while the map is locked.
const uint32_t GM_MAP_TRAVEL = 0x1;
const uint32_t GM_MAP_PLACE = 0x2;
const uint32_t GM_MAP_TAG = 0x4;
const uint32_t GM_MAP_LOCKED = 0x10000;

// Factions of a location tag, and none.
const uint32_t GM_MAP_FACTION_NONE = 4;

// Map flags: reached through a port; no trail and, with a mission-map image, mission-map mode.
const uint32_t GM_MAP_FLAG_PORT = 0x10000;
const uint32_t GM_MAP_FLAG_MISSION_MAP = 0x40000;

// `world` in the map units of `area`: its offset from the current map's upper left corner in
// map units added to the area's corner; the area's corner for an empty area or without a current
// map.
Vec2 GmMapWorldToMap(const GmMapArea& area, Vec2 world);

// The area of map `mission` used in the current kind of map (game map or outpost), the other one
// when that is all zero.
GmMapArea GmMapGetMissionArea(uint32_t mission);

// Where the pointer to map `mission` aims on the current world map: 35 map units above its
// location, else the centre of its area; (+inf, +inf) for no map, an empty `area`, a map of
// another world or one without location and area.
Vec2 GmMapGetMissionPointerTarget(const GmMapArea& area, uint32_t mission);

// The map of the current challenge; MISSIONS without one, or with a map id that is no map.
uint32_t GmMapGetChallengeMission();

// Whether a map of map kind `kind` and flag word `flags` keeps the player's trail.
bool GmMapUsesTrail(uint32_t kind, uint32_t flags);

// The faction of map `mission`'s location tag: 0, 1 or GM_MAP_FACTION_NONE.
uint32_t GmMapGetMissionFaction(uint32_t mission);
// The colour id of a location tag of `faction`.
uint32_t GmMapFactionColor(uint32_t faction);

// The GM_MAP_ flags of map `mission`; 0 for an id that is no map.
uint32_t GmMapGetMissionTravelFlags(uint32_t mission);

// Fills `ports` with the port maps a traveller from world `sourceWorld` (below WORLDS) may
// choose; empty for observers.
void GmMapBuildPortList(uint32_t sourceWorld, TArray<uint32_t>* ports);

// Whether the explored grid's cell (`cellX`, `cellY`) is explored; a cell off the grid, or one
// before the explored map arrived, is not.
bool GmMapIsCellExplored(uint32_t cellX, uint32_t cellY);

// Whether the map point lies in an explored cell of 32 map units; every point does while the
// explored grid has width 0.
bool GmMapIsBlockExplored(Vec2 mapPoint);

// Whether the current map is shown by its own mission-map image: for observers, and in a game map
// whose record names an image and has GM_MAP_FLAG_MISSION_MAP.
bool GmMapIsMissionMapMode();
