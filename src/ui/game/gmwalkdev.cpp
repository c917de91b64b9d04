// The game masters' moves of gmwalk.h: straight to a point of the screen or to a start of the map.
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "ui/game/gmwalk.h"
#include "ui/game/gmwalkint.h"

namespace {

// The map's start list the moves step through.
const uint32_t DEV_START_LIST = 0;

}  // namespace

void GmWalkDevMoveToScreenPoint(const Vec2& point) {
    Vec3 hit;
    uint32_t plane;
    if (MapIsCreated() && IGmWalkGroundUnder(point, &hit, &plane))
        IGmWalkSendStraightTo({{hit.x, hit.y}, plane, 0});
}

void GmWalkDevMoveToMapPoint(uint32_t index) {
    if (!MapIsCreated())
        return;
    if (const MapMissionStart* start = MapGetMissionStart(DEV_START_LIST, index))
        IGmWalkSendStraightTo({{start->x, start->y}, 0, 0});
}
