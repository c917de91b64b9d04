// Implements mapprops.h.
#include "engine/map/mapprops.h"

#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/sight/sight.h"

// Passes changes to props, prop walkability and sight on to the modules of the current map. Calls
// that take a prop id first turn it into an index with PropsFindById and return quietly when that
// is negative; the index is then what the props and path modules work with. Walkability needs one
// more step, from prop index and layer to a path map number.
void MapSetPropBlocking(uint32_t propId, uint32_t layer, bool open) {
    Map* map = IMapCurrent();
    int32_t index = PropsFindById(map->props, propId);
    if (index < 0)
        return;
    uint32_t pathMap = PathGetMapIndex(map->path, uint32_t(index), layer);
    // Number 0 is the ground, so here it means the layer has no path map; returning keeps the
    // ground from being switched.
    if (!pathMap)
        return;
    // Despite the function's name, true makes the layer walkable.
    if (open)
        PathEnableMap(map->path, pathMap);
    else
        PathDisableMap(map->path, pathMap);
}

void MapSetPropTexture(uint32_t propId, uint32_t slot) {
    Map* map = IMapCurrent();
    int32_t index = PropsFindById(map->props, propId);
    if (index >= 0)
        PropsBlitTexture(map->props, uint32_t(index), slot);
}

void MapStartPropAnimation(uint32_t propId, uint32_t key, uint32_t flags) {
    Map* map = IMapCurrent();
    int32_t index = PropsFindById(map->props, propId);
    if (index >= 0)
        PropsStartAnimation(map->props, uint32_t(index), key, flags);
}

// The array parameter is really a pointer, so the caller must supply all five floats.
void MapSetPropColor(uint32_t propId, const float color[5]) {
    Map* map = IMapCurrent();
    int32_t index = PropsFindById(map->props, propId);
    if (index >= 0)
        PropsSetColor(map->props, uint32_t(index), color[0], color[1], color[2], color[3], color[4]);
}

void MapSetPropTextureHandler(uint32_t propId, uint32_t key, PropTextureCallback callback) {
    Map* map = IMapCurrent();
    int32_t index = PropsFindById(map->props, propId);
    if (index >= 0)
        PropsSetTextureHandler(map->props, uint32_t(index), key, callback);
}

// Takes an index, not an id, so no lookup or check comes before the call.
const wchar_t* MapGetPropModelName(uint32_t propIndex) {
    return PropsGetModelName(IMapCurrent()->props, propIndex);
}

void MapCyclePropVisMode() {
    PropsCycleVisMode(IMapCurrent()->props);
}

void MapSetSightState(uint32_t id, uint32_t state) {
    SightSetPlacementState(IMapCurrent()->sight, id, state);
}
