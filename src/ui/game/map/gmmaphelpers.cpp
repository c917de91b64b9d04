// The map utilities of gmmaphelpers.h.
#include "ui/game/map/gmmaphelpers.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

namespace {

const float MAP_UNIT = 96;  // world units per map unit
const float MAP_CELL_SCALE = 1.0f / 32;  // explored cells per map unit
// A pointer aims this many map units above a location, at its tag rather than its foot.
const float MAP_POINTER_RAISE = 35;

const uint32_t MAP_FLAG_HIDDEN = 0x20;
const uint32_t MAP_WORLD_FACTIONS = 2;
const uint32_t MAP_WORLD_NO_PORTS = 3;
// A port reached from the ports of its own world once unlocked.
const uint32_t MAP_EXTRA_PORT = 857;
const uint32_t MAP_PORT_CHAPTER_FIRST = 5;

// Map types of the travel rules.
const uint32_t MAP_TYPE_TAG_ONLY = 2;
const uint32_t MAP_TYPE_NONE = 14;
const uint32_t MAP_TYPE_PLACE_A = 17;
const uint32_t MAP_TYPE_PLACE_B = 18;

// Areas in the map record: the one used in outposts, then the one used in game maps.
const uint32_t MAP_AREA_OUTPOST = 0;
const uint32_t MAP_AREA_GAME = 1;

// Both coordinates are infinite, so a caller can tell "no target" from every real point by testing
// either one.
const Vec2 MAP_NO_POINT = {INFINITY, INFINITY};

GmMapArea MapAreaOf(const ConstMissionClientData& record, uint32_t which) {
    const uint32_t* words = record.compass[which];
    return {words[0], words[1], words[2], words[3]};
}

// All zero stands for an area the record does not give. That is narrower than empty: {5, 5, 5, 9}
// is empty but not zero.
bool MapAreaIsZero(const GmMapArea& area) {
    return !area.x0 && !area.y0 && !area.x1 && !area.y1;
}

bool MapAreaIsEmpty(const GmMapArea& area) {
    return !(area.x0 < area.x1 && area.y0 < area.y1);
}

bool MapIsUnlocked(uint32_t mission) {
    return CharCliLocationIsSet(mission) != 0;
}

// The port of `chapter`, MISSIONS for none.
uint32_t MapChapterPort(uint32_t chapter) {
    return ConstMissionGetChapterData(chapter)->maps[0];
}

// The ids index the record table unchecked, so the list may hold only ids below MISSIONS;
// GmMapBuildPortList tests each one before adding it.
bool MapListHoldsWorld(const TArray<uint32_t>& ports, uint32_t world) {
    for (uint32_t port : ports) {
        if (ConstMissionGetClientData(port)->world == world)
            return true;
    }
    return false;
}

}  // namespace

// World y grows upward and map y downward, hence the subtraction from the rectangle's upper edge
// y1. With an area corner of (10, 20), x0 = -960 and y1 = 960, the world origin lands at (960 / 96
// + 10, 960 / 96 + 20) = (20, 30). The result is not clamped to the area.
Vec2 GmMapWorldToMap(const GmMapArea& area, Vec2 world) {
    if (MapAreaIsEmpty(area) || !MapIsCreated())
        return {float(area.x0), float(area.y0)};
    MapRect rect;
    MapGetRect(&rect);
    return {(world.x - rect.x0) / MAP_UNIT + float(area.x0), (rect.y1 - world.y) / MAP_UNIT + float(area.y0)};
}

GmMapArea GmMapGetMissionArea(uint32_t mission) {
    if (mission >= MISSIONS)
        return {};
    const ConstMissionClientData& record = *ConstMissionGetClientData(mission);
    uint32_t preferred = MissionCliGetMap() == MISSION_MAP_OUTPOST ? MAP_AREA_OUTPOST : MAP_AREA_GAME;
    GmMapArea area = MapAreaOf(record, preferred);
    // 1 - preferred picks the other area only because the two indices are 0 and 1. If both areas
    // are zero, the zero area is returned, so callers must still test for it.
    return MapAreaIsZero(area) ? MapAreaOf(record, 1 - preferred) : area;
}

Vec2 GmMapGetMissionPointerTarget(const GmMapArea& area, uint32_t mission) {
    if (mission >= MISSIONS || MapAreaIsEmpty(area) || MissionCliGetMapId() >= MISSIONS)
        return MAP_NO_POINT;
    const ConstMissionClientData& record = *ConstMissionGetClientData(mission);
    if (record.world != MissionCliGetWorldMap())
        return MAP_NO_POINT;
    // One nonzero coordinate is enough to count as a location. Map y grows downward, so
    // subtracting the raise moves the target up: (100, 200) gives (100, 165).
    if (record.x || record.y)
        return {float(record.x), float(record.y) - MAP_POINTER_RAISE};
    GmMapArea own = GmMapGetMissionArea(mission);
    if (MapAreaIsZero(own))
        return MAP_NO_POINT;
    // The sums are halved as integers, so an odd sum loses its half: x0 = 10 and x1 = 31 give 41
    // >> 1 = 20.
    return {float((own.x0 + own.x1) >> 1), float((own.y0 + own.y1) >> 1)};
}

uint32_t GmMapGetChallengeMission() {
    uint32_t mission = MISSIONS;
    if (!CharCliChallengeGetCurrent(nullptr, nullptr, &mission) || mission >= MISSIONS)
        return MISSIONS;
    return mission;
}

bool GmMapUsesTrail(uint32_t kind, uint32_t flags) {
    return kind != MISSION_MAP_OUTPOST && !(flags & GM_MAP_FLAG_MISSION_MAP);
}

uint32_t GmMapGetMissionFaction(uint32_t mission) {
    if (mission >= MISSIONS)
        return GM_MAP_FACTION_NONE;
    const ConstMissionClientData& record = *ConstMissionGetClientData(mission);
    uint32_t threshold = record.small[2];
    uint32_t fill = record.small[3];
    if (record.world != MAP_WORLD_FACTIONS)
        return GM_MAP_FACTION_NONE;
    // A fixed holder in the record wins over the threshold. Only a fill of GM_MAP_FACTION_NONE
    // together with a nonzero threshold leaves the place to the alliance's points.
    if (fill != GM_MAP_FACTION_NONE)
        return fill;
    if (!threshold)
        return GM_MAP_FACTION_NONE;
    // The alliance's standing decides which side holds a contested place.
    uint32_t faction = 0, points = 0;
    GuildCliGetAllianceFaction(&faction, &points);
    // Reaching the threshold exactly is enough for side 0: with a threshold of 100, 99 points give
    // 1 and 100 points give 0.
    return points < threshold ? 1 : 0;
}

uint32_t GmMapFactionColor(uint32_t faction) {
    switch (faction) {
    case 0: return 1;
    case 1: return 2;
    default: return 5;
    }
}

uint32_t GmMapGetMissionTravelFlags(uint32_t mission) {
    if (mission >= MISSIONS)
        return 0;
    const ConstMissionClientData* record = ConstMissionGetClientData(mission);
    if (record->flags & MISSION_FLAG_SUCCESSOR) {
        // The id is replaced along with the record, so the unlock and challenge tests below also
        // ask about the successor. Only one step is taken; a successor flag on the successor
        // itself is not followed.
        mission = record->successor;
        ASSERT_MSG(mission < MISSIONS, "MISSIONS != testMissionData.successor");
        if (mission >= MISSIONS)
            return 0;
        record = ConstMissionGetClientData(mission);
    }
    // The map type first settles which flags are possible at all; the map's state then takes flags
    // away and never adds one that the type rules out.
    bool travel = true, place = true, tag = true;
    switch (record->kind) {
    case MAP_TYPE_TAG_ONLY: travel = place = false; break;
    case MAP_TYPE_NONE: travel = place = tag = false; break;
    case MAP_TYPE_PLACE_A:
    case MAP_TYPE_PLACE_B: travel = tag = false; break;
    default: break;
    }
    bool locked = !(record->flags & GM_MAP_FLAG_PORT) && !MapIsUnlocked(mission);
    // A missing location counts only for types that can be a place. A tag-only map at (0, 0)
    // therefore keeps its tag, while a place type there is hidden.
    bool noLocation = place && !record->x && !record->y;
    bool hidden = (record->flags & MAP_FLAG_HIDDEN) || locked || noLocation;
    uint32_t flags = 0;
    if (travel && !hidden)
        flags |= GM_MAP_TRAVEL;
    if (place && !hidden)
        flags |= GM_MAP_PLACE;
    // The current challenge's map keeps its tag even when hidden or locked, so a locked one yields
    // GM_MAP_TAG | GM_MAP_LOCKED, 0x10004.
    if (tag && (mission == GmMapGetChallengeMission() || !hidden))
        flags |= GM_MAP_TAG;
    return locked ? flags | GM_MAP_LOCKED : flags;
}

void GmMapBuildPortList(uint32_t sourceWorld, TArray<uint32_t>* ports) {
    ASSERT_MSG(ports, "portList");
    ASSERT_MSG(sourceWorld < WORLDS, "sourceWorld < WORLDS");
    if (!ports)
        return;
    // Clearing comes before the early return, so observers get an empty list and not the ports of
    // an earlier call.
    ports->Clear();
    if (MissionCliIsObserver() || sourceWorld >= WORLDS)
        return;
    uint32_t firstPort = MapChapterPort(0);
    if (!CharCliLocalPlayerIsPvp()) {
        // Counting down from 5 to 1 puts later chapters first. Chapter 0 is left out here and
        // appended last.
        for (uint32_t chapter = MAP_PORT_CHAPTER_FIRST; chapter >= 1; --chapter) {
            uint32_t port = MapChapterPort(chapter);
            if (port < MISSIONS && MapIsUnlocked(port))
                ports->Add(port);
        }
        // The first chapter's port is offered only beside another one.
        if (ports->Count() && firstPort < MISSIONS)
            ports->Add(firstPort);
    } else if (sourceWorld != MAP_WORLD_NO_PORTS && firstPort < MISSIONS) {
        ports->Add(firstPort);
    }
    // This has to follow the branches above, because it looks for the extra port's world among the
    // ports they added.
    if (MapListHoldsWorld(*ports, ConstMissionGetClientData(MAP_EXTRA_PORT)->world) && MapIsUnlocked(MAP_EXTRA_PORT))
        ports->Add(MAP_EXTRA_PORT);
}

bool GmMapIsCellExplored(uint32_t cellX, uint32_t cellY) {
    const CharCliMapDims* dims = CharCliMapGetDims();
    const uint32_t* bits = CharCliMapGetBits();
    if (!bits || cellX >= dims->x || cellY >= dims->y)
        return false;
    // Cells are stored row by row, one bit each. In a 64 x 4 grid, cell (39, 3) has index 39 + 3 *
    // 64 = 231, which is bit 7 of word 7. The column test above matters because (64, 0) would
    // otherwise read the bit of (0, 1).
    uint64_t index = uint64_t(cellX) + uint64_t(cellY) * dims->x;
    uint64_t words = uint64_t(dims->x) * dims->y / 32;
    return index / 32 < words && (bits[index / 32] >> (index % 32) & 1);
}

bool GmMapIsBlockExplored(Vec2 mapPoint) {
    const CharCliMapDims* dims = CharCliMapGetDims();
    if (!dims->x)
        return true;
    // Floor is needed instead of a cast, which would round -0.5 / 32 to cell 0 and accept a point
    // outside the grid. The casts to unsigned wait until the range is known to fit.
    double cellX = std::floor(double(mapPoint.x) * MAP_CELL_SCALE);
    double cellY = std::floor(double(mapPoint.y) * MAP_CELL_SCALE);
    // A point off the grid (or not a point at all) lies in no explored cell.
    if (!(cellX >= 0 && cellX < dims->x && cellY >= 0 && cellY < dims->y))
        return false;
    return GmMapIsCellExplored(uint32_t(cellX), uint32_t(cellY));
}

bool GmMapIsMissionMapMode() {
    // Observers are answered before the map id is looked at, so they get true even without a valid
    // current map.
    if (MissionCliIsObserver())
        return true;
    uint32_t mapId = MissionCliGetMapId();
    if (mapId >= MISSIONS)
        return false;
    const ConstMissionClientData& record = *ConstMissionGetClientData(mapId);
    return record.compassFile && (record.flags & GM_MAP_FLAG_MISSION_MAP) && MissionCliGetMap() != MISSION_MAP_OUTPOST;
}
