// The map queries of mapquery.h that forward to the water, the cube maps and the occluders.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/cubemap/cubemap.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "engine/map/water.h"

namespace {

Map* Current() {
    Map* map = MapGetCurrent();
    ASSERT_MSG(map, "map");
    return map;
}

}  // namespace

void MapToggleOccluderDebug() {
    LogMsg(0, "Occlusion plane rendering is only enabled for Dev. build versions.");
}

float MapGetWaterLevel() {
    return WaterGetLevel(Current()->water);
}

HGrTextureCube MapGetCubeMap(const Vec3& point) {
    return CubeMapGetNearest(Current()->cubeMap, point);
}

HGrTextureCube MapGetCubeMapById(uint32_t id) {
    Map* map = MapGetCurrent();
    return map ? CubeMapGetById(map->cubeMap, id) : nullptr;
}
