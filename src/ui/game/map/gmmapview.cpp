// The world map view of gmmapview.h: building, streaming and updating.
#include "ui/game/map/gmmapview.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/const/constmission.h"
#include "ui/game/map/gmmapviewint.h"

namespace {

// Satellite texels per map unit are found from the tiles; chunks are refreshed a little beyond an
// explored change, as far as a cell's neighbours reach into the blended alpha.
const float EXPLORED_UNIT_MARGIN = 128.0f;
const float EXPLORED_TEXEL_MARGIN = 16.0f;
// Size changes this small are taken as rounding noise from panning and do not alter the chunk
// counts.
const float STREAM_SIZE_EPSILON = 0.01f;
// No world reaches past this many units or texels: a rectangle beyond is clamped to it.
const float MAP_COORD_LIMIT = 4194304.0f;

// Clamping comes before the cast, because converting a negative or too large float to unsigned is
// undefined.
uint32_t ClampToUnsigned(float value) {
    return uint32_t(std::min(std::max(value, 0.0f), MAP_COORD_LIMIT));
}

// Asks the cache for every chunk of the visible block that lies inside the world, stamped with the
// current clock. The wait argument is true only for a pass that finds firstRequest set, and that
// pass clears it.
void RequestChunks(GmMapView* view) {
    const bool wait = view->firstRequest != 0;
    for (uint32_t i = 0; i < view->visibleChunksY; ++i) {
        for (uint32_t j = 0; j < view->visibleChunksX; ++j) {
            // The first chunk can be negative when the view reaches past the world's edge. In 64
            // bits -1 stays -1, where mixing signed and unsigned 32-bit values would wrap to a
            // huge index.
            const int64_t x = int64_t(view->firstChunkX) + j, y = int64_t(view->firstChunkY) + i;
            if (x < 0 || y < 0 || x >= view->chunkCX || y >= view->chunkCY)
                continue;
            GmMapChunkCacheRequest(&view->chunkCache, uint32_t(x), uint32_t(y), view->clock, wait);
        }
    }
    view->firstRequest = 0;
}

// The list is emptied along with the handles, so it can be refilled without keeping closed ones.
void CloseFrontierModels(GmMapView* view) {
    for (HGrModel model : view->frontierModels)
        HandleCloseSafe(model);
    view->frontierModels.Clear();
}

}  // namespace

// The order matters: flags, tile counts and bounds are filled in first because the build calls
// read them, and the models must exist before the closing update animates them.
void GmMapViewInit(GmMapView* view, uint32_t world, uint32_t flags) {
    ASSERT(world < WORLDS);
    GmMapChunkCacheInit(&view->chunkCache, world);
    view->world = world;
    view->flags = flags;
    GmMapFrontierSetInit(&view->frontierSet, world);
    const ConstWorld* record = ConstWorldGet(world);
    view->chunkCX = record->chunkCX;
    view->chunkCY = record->chunkCY;
    view->parchmentCX = record->parchmentCX;
    view->parchmentCY = record->parchmentCY;
    view->satelliteCX = record->satelliteCX;
    view->satelliteCY = record->satelliteCY;
    // A satellite texel covers 8 map units.
    view->tileSize = view->chunkCX * GM_MAP_CHUNK_UNITS / 8 / view->satelliteCX;
    view->bounds = {float(record->originX), -float(record->height), float(record->width), -float(record->originY)};
    view->edgeExtent = view->bounds;
    GmMapViewBuildOverlays(view);
    GmMapViewBuildEdgeMask(view);
    GmMapViewBuildParchment(view);
    GmMapViewBuildSatellite(view);
    GmMapFrontierSetBuildModels(&view->frontierSet, &view->frontierModels);
    GmMapViewBuildTrail(view);
    GmMapViewBuildPointers(view);
    view->batchBoundaries.Add(0);
    // A step of zero seconds gives the overlays their first transforms without moving the clock.
    GmMapViewUpdate(view, 0);
}

// Closes what the view owns and nulls each handle or clears each list, so no closed handle stays
// behind. Satellite textures are closed apart from their model, since the view holds handles of
// its own to them.
void GmMapViewDestroy(GmMapView* view) {
    for (HGrModel* model : {&view->overlay1, &view->overlay2, &view->pattern, &view->edgeMask, &view->trailModel,
                            &view->pointerModel[GM_MAP_POINTER_A], &view->pointerModel[GM_MAP_POINTER_B]}) {
        HandleCloseSafe(*model);
        *model = nullptr;
    }
    HandleCloseSafe(view->trailDynaset);
    view->trailDynaset = nullptr;
    view->trailPoints.Clear();
    CloseFrontierModels(view);
    HandleCloseSafe(view->parchmentModel);
    view->parchmentModel = nullptr;
    for (HGrTexture tile : view->satelliteTiles)
        HandleCloseSafe(tile);
    view->satelliteTiles.Clear();
    HandleCloseSafe(view->satelliteModel);
    view->satelliteModel = nullptr;
    view->batchBoundaries.Clear();
    view->drawList.Clear();
    GmMapFrontierSetDestroy(&view->frontierSet);
    GmMapChunkCacheDestroy(&view->chunkCache);
}

// The clock moves first so that requests carry the new time. Expiry comes after the requests, so
// chunks still in view are stamped before old ones are dropped.
void GmMapViewUpdate(GmMapView* view, float elapsed) {
    view->clock += elapsed;
    GmMapChunkCacheUpdate(&view->chunkCache, elapsed);
    RequestChunks(view);
    GmMapChunkCacheExpire(&view->chunkCache, view->clock);
    GmMapViewAnimateOverlays(view);
    GmMapViewSpinPointers(view, elapsed);
}

// Takes the streamed rectangle in map units and requests its chunks at once, without waiting for
// the next update.
void GmMapViewSetStreamRect(GmMapView* view, float x0, float y0, float x1, float y1) {
    const float width = x1 - x0, height = y1 - y0;
    if (std::fabs(width - view->streamWidth) > STREAM_SIZE_EPSILON ||
        std::fabs(height - view->streamHeight) > STREAM_SIZE_EPSILON) {
        view->streamWidth = width;
        view->streamHeight = height;
        // The extra chunk covers a rectangle that does not start on a chunk border: one exactly 2
        // chunks wide that starts mid-chunk touches 3.
        view->visibleChunksX = uint32_t(std::ceil(std::min(std::max(width, 0.0f), MAP_COORD_LIMIT) / GM_MAP_CHUNK_UNITS)) + 1;
        view->visibleChunksY = uint32_t(std::ceil(std::min(std::max(height, 0.0f), MAP_COORD_LIMIT) / GM_MAP_CHUNK_UNITS)) + 1;
    }
    view->streamX0 = x0;
    view->streamY0 = y0;
    // Rounding down, not toward zero, matters left of the world: -0.2 chunks must give -1, as 0
    // would start one chunk too late.
    view->firstChunkX = int32_t(std::floor(std::min(std::max(x0, -MAP_COORD_LIMIT), MAP_COORD_LIMIT) / GM_MAP_CHUNK_UNITS));
    view->firstChunkY = int32_t(std::floor(std::min(std::max(y0, -MAP_COORD_LIMIT), MAP_COORD_LIMIT) / GM_MAP_CHUNK_UNITS));
    RequestChunks(view);
}

void GmMapViewSetTransparency(GmMapView* view, float opacity) {
    ASSERT_MSG(opacity >= 0.0f && opacity <= 1.0f, "transparency >= 0.0f && transparency <= 1.0f");
    view->m_transparency = opacity;
}

void GmMapViewSetDetailAmount(GmMapView* view, float amount) {
    ASSERT_MSG(amount >= 0.0f && amount <= 1.0f, "amount >= 0.0f && amount <= 1.0f");
    // GmMapViewDrawPointer fades a pointer near the player only when this is exactly 1.
    view->detailAmount = amount;
}

// Takes the changed area in map units and refreshes both pictures of it, the cached chunks and the
// satellite texels. Lower edges round down and upper edges round up, so a partly touched chunk or
// texel is included.
void GmMapViewUpdateExplored(GmMapView* view, float x0, float y0, float x1, float y1) {
    const float chunk = float(GM_MAP_CHUNK_UNITS);
    GmMapChunkCacheRefresh(&view->chunkCache, ClampToUnsigned(std::floor((x0 - EXPLORED_UNIT_MARGIN) / chunk)),
                           ClampToUnsigned(std::floor((y0 - EXPLORED_UNIT_MARGIN) / chunk)),
                           ClampToUnsigned(std::ceil((x1 + EXPLORED_UNIT_MARGIN) / chunk)),
                           ClampToUnsigned(std::ceil((y1 + EXPLORED_UNIT_MARGIN) / chunk)));
    const float unitsPerTexel = float(view->chunkCX * GM_MAP_CHUNK_UNITS) / float(view->satelliteCX * view->tileSize);
    // At 8 units per texel, a change from x = 800 to 1600 covers texels 100 to 200, widened by the
    // margin to 84 to 216.
    GmMapViewUpdateExploredTexels(view, ClampToUnsigned(std::floor(x0 / unitsPerTexel - EXPLORED_TEXEL_MARGIN)),
                                  ClampToUnsigned(std::floor(y0 / unitsPerTexel - EXPLORED_TEXEL_MARGIN)),
                                  ClampToUnsigned(std::ceil(x1 / unitsPerTexel + EXPLORED_TEXEL_MARGIN)),
                                  ClampToUnsigned(std::ceil(y1 / unitsPerTexel + EXPLORED_TEXEL_MARGIN)));
}

// The old models are closed before the list is filled again; otherwise their handles would be lost
// or drawn beside the new ones.
void GmMapViewRebuildFrontiers(GmMapView* view) {
    CloseFrontierModels(view);
    GmMapFrontierSetReset(&view->frontierSet);
    GmMapFrontierSetBuildModels(&view->frontierSet, &view->frontierModels);
}
