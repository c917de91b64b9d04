// Implements avmapinfo.h.
#include "client/agentview/avmapinfo.h"

#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/map/mapquery.h"

namespace {

const float AV_GROUND_RADIUS = 1.0f;

// A snapshot taken by AvMapStartup; a mission change after that is not seen until the next start.
// `record` is null for a map id outside the mission table.
struct MapInfo {
    uint32_t kind = AV_MAP_KIND_NONE;
    const ConstMissionClientData* record = nullptr;
};

MapInfo s_map;

}  // namespace

void AvMapStartup() {
    uint32_t kind = MissionCliGetMap();
    // Every other kind the mission client may report is folded into AV_MAP_KIND_NONE, so callers
    // need to handle three values only.
    s_map.kind = kind == MISSION_MAP_OUTPOST || kind == MISSION_MAP_GAME ? kind : AV_MAP_KIND_NONE;
    uint32_t mapId = MissionCliGetMapId();
    s_map.record = mapId < MISSIONS ? ConstMissionGetClientData(mapId) : nullptr;
}

void AvMapShutdown() {
    s_map = MapInfo();
}

uint32_t AvMapGetKind() {
    return s_map.kind;
}

uint32_t AvMapGetType() {
    return s_map.record ? s_map.record->region : 0;
}

uint32_t AvMapGetFlags() {
    return s_map.record ? s_map.record->flags : 0;
}

Vec3 AvGroundPoint(float x, float y, uint32_t plane) {
    return {x, y, MapGetAltitude({x, y, plane, nullptr}, AV_GROUND_RADIUS)};
}
