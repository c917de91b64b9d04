// The player's trail on the world map view (gmmapview.h): a dot for every trail cell the agent
// view remembers, rebuilt only when the player enters another cell.
#include <algorithm>
#include <cmath>

#include "base/rtl/handle.h"
#include "client/agentview/avapi.h"
#include "engine/gr/grmaterial.h"
#include "ui/game/map/gmmapart.h"
#include "ui/game/map/gmmapviewint.h"

namespace {

// Turns the agent view's trail grid into small quads in one dynamic geometry set. The model is
// created once around that set, so later updates only refill its vertices and indices. An update
// works out the player's cell from the map rectangle and the player position, both of which must
// be set beforehand, and returns early while the cell is unchanged. Otherwise it decodes the grid
// into points and writes them out as dots.
const uint32_t TRAIL_ART = 66630;
const uint32_t TRAIL_TEXTURE_FLAGS = 16;
const uint32_t TRAIL_MODEL_GROUP = 6;
// Position and one texture-coordinate set.
const uint32_t TRAIL_VERTEX_FORMAT = 0x101;
// Game units per trail cell and per map unit; the dot's half side in map units.
const float TRAIL_CELL_UNITS = 1152.0f;
const float GAME_UNITS_PER_MAP_UNIT = 96.0f;
const float TRAIL_DOT_HALF = 4.0f;
// Indices are 16-bit: at most this many dots of 4 vertices.
const uint32_t TRAIL_DOT_LIMIT = 65536 / 4;

struct TrailVertex {
    float x, y, z;
    float u, v;
};

// A cell is 1152 / 96 = 12 map units wide, so an offset of 30 gives 2.5 and thus cell 2. Offsets
// outside the map are clamped to the first or last cell. cells must be at least 1, which the
// caller checks.
uint32_t CellOf(float offset, uint32_t cells) {
    const float cell = std::floor(offset * GAME_UNITS_PER_MAP_UNIT / TRAIL_CELL_UNITS);
    return uint32_t(std::min(std::max(cell, 0.0f), float(cells - 1)));
}

void FillDynaset(GmMapView* view) {
    // Points beyond the limit are not drawn; the last permitted dot ends at vertex 65535, the
    // highest a 16-bit index can reach.
    const uint32_t dots = std::min(view->trailPoints.Count(), TRAIL_DOT_LIMIT);
    TrailVertex* vertices = static_cast<TrailVertex*>(GrDynasetLockVertices(view->trailDynaset, dots * 4));
    for (uint32_t i = 0; i < dots; ++i) {
        const Vec2 p = view->trailPoints[i];
        vertices[i * 4 + 0] = {p.x - TRAIL_DOT_HALF, -p.y - TRAIL_DOT_HALF, 0, 0, 0};
        vertices[i * 4 + 1] = {p.x + TRAIL_DOT_HALF, -p.y - TRAIL_DOT_HALF, 0, 1, 0};
        vertices[i * 4 + 2] = {p.x - TRAIL_DOT_HALF, TRAIL_DOT_HALF - p.y, 0, 0, 1};
        vertices[i * 4 + 3] = {p.x + TRAIL_DOT_HALF, TRAIL_DOT_HALF - p.y, 0, 1, 1};
    }
    uint16_t* indices = GrDynasetLockIndices(view->trailDynaset, dots * 6);
    static const uint16_t DOT_INDICES[6] = {0, 3, 2, 0, 1, 3};
    for (uint32_t i = 0; i < dots; ++i) {
        // Each dot's indices are moved past the vertices of the dots before it: dot 2 uses 8, 11,
        // 10, 8, 9, 11.
        for (uint32_t k = 0; k < 6; ++k)
            indices[i * 6 + k] = uint16_t(i * 4 + DOT_INDICES[k]);
    }
    // The corners passed are those of the whole world, so they hold wherever the dots lie.
    GrDynasetUnlockVertices(view->trailDynaset, GrVec3{0, -float(view->chunkCY * GM_MAP_CHUNK_UNITS), 0},
                            GrVec3{float(view->chunkCX * GM_MAP_CHUNK_UNITS), 0, 0});
    GrDynasetUnlockIndices(view->trailDynaset);
}

}  // namespace

void GmMapViewBuildTrail(GmMapView* view) {
    view->trailDynaset = GrDynasetCreate(TRAIL_VERTEX_FORMAT, 0);
    HGrTexture texture = GmMapArtTexture(TRAIL_ART, TRAIL_TEXTURE_FLAGS);
    const uint32_t texOp = 7, layerFlags = 402;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, 992, 15);
    HGrGeometry geometry = view->trailDynaset;
    view->trailModel = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    GrModelSetGroup(view->trailModel, TRAIL_MODEL_GROUP);
}

void GmMapViewEnableTrail(GmMapView* view, bool on) {
    view->trailEnabled = on;
}

void GmMapViewSetMapRect(GmMapView* view, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    view->mapRect[0] = x0;
    view->mapRect[1] = y0;
    view->mapRect[2] = x1;
    view->mapRect[3] = y1;
}

void GmMapViewUpdateTrail(GmMapView* view) {
    if (!view->trailEnabled)
        return;
    uint32_t width = 0, height = 0;
    const uint16_t* grid = AvGetTrailGrid(&width, &height);
    // Without a grid the cell is (0, 0) and the loops below do not run, which leaves the trail
    // empty.
    if (!grid)
        width = height = 0;
    const float mapX0 = float(view->mapRect[0]), mapY1 = float(view->mapRect[3]);
    const uint32_t cx = width ? CellOf(view->playerPos.x - mapX0, width) : 0;
    // Grid rows count upward from the map's bottom edge, so the offset is taken from mapY1.
    const uint32_t cy = height ? CellOf(mapY1 - view->playerPos.y, height) : 0;
    // Only a change of cell leads to a rebuild; a new map rectangle or new grid content shows at
    // the next one.
    if (cx == view->trailCellX && cy == view->trailCellY)
        return;
    view->trailCellX = cx;
    view->trailCellY = cy;
    view->trailPoints.Clear();
    for (uint32_t i = 0; i < height; ++i) {
        for (uint32_t j = 0; j < width; ++j) {
            const uint32_t e = grid[size_t(i) * width + j];
            if (!e)
                continue;
            // The low six bits hold the x position within the cell and the next six the y
            // position, 63 being the far edge. In column 2 with x bits of 63, the dot lies (1152 +
            // 2304) / 96 = 36 map units right of mapX0.
            const float inX = float(e & 63) / 63 * TRAIL_CELL_UNITS, inY = float(e >> 6 & 63) / 63 * TRAIL_CELL_UNITS;
            view->trailPoints.Add(Vec2{mapX0 + (inX + TRAIL_CELL_UNITS * float(j)) / GAME_UNITS_PER_MAP_UNIT,
                                       mapY1 - (inY + TRAIL_CELL_UNITS * float(i)) / GAME_UNITS_PER_MAP_UNIT});
        }
    }
    FillDynaset(view);
}
