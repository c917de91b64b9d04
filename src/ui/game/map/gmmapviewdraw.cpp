// Drawing of the world map view (gmmapview.h): the layers queued in batches, each batch sorted and
// drawn on its own so that later layers always lie over earlier ones.
#include <algorithm>
#include <cmath>

#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "ui/game/map/gmmapviewint.h"

namespace {

// Queues the map's models in layers and draws them batch by batch. GmMapViewDraw sets the
// transforms from the view rectangle, then lets the detail amount choose satellite tiles, chunks
// or a blend, with frontiers and overlays above. Queue appends to drawList, and EndBatch records
// the list's length in batchBoundaries, so each neighbouring pair of boundaries delimits one
// batch. The same pass leaves selectedPointer and selectedAlpha for the later pointer draw.
uint32_t Byte(float share) {
    return uint32_t(std::floor(255.0f * share));
}

uint32_t White(float alpha) {
    return Byte(alpha) << 24 | 0xFFFFFFu;
}

// All four bytes `share`: a layer faded out towards black as it blends away.
uint32_t Grey(float share) {
    return Byte(share) * 0x01010101u;
}

void SelectPointer(GmMapView* view, uint32_t pointer, float factor) {
    view->selectedPointer = pointer;
    view->selectedAlpha = Byte(factor * view->m_transparency);
}

void Queue(GmMapView* view, HGrModel model, uint32_t color) {
    GrModelSetColor(model, &color);
    view->drawList.Add(model);
}

void EndBatch(GmMapView* view) {
    view->batchBoundaries.Add(view->drawList.Count());
}

void QueueChunks(GmMapView* view, float factor) {
    Queue(view, view->parchmentModel, White(view->m_transparency));
    EndBatch(view);
    for (uint32_t i = 0; i < view->visibleChunksY; ++i) {
        for (uint32_t j = 0; j < view->visibleChunksX; ++j) {
            // The first chunk index is signed and the streamed grid can reach past the world, so
            // 64-bit signed sums let both sides be tested before the cast.
            const int64_t x = int64_t(view->firstChunkX) + j, y = int64_t(view->firstChunkY) + i;
            if (x < 0 || y < 0 || x >= view->chunkCX || y >= view->chunkCY)
                continue;
            const GmMapChunk* chunk = GmMapChunkCacheFind(&view->chunkCache, uint32_t(x), uint32_t(y));
            if (!chunk || !chunk->model)
                continue;
            float alpha = factor * view->m_transparency;
            // fadeTime counts down: with 0.15 of 0.25 seconds left the chunk has 0.4 of its full
            // alpha.
            if (chunk->fadeTime > 0)
                alpha *= 1 - chunk->fadeTime / GM_MAP_CHUNK_FADE_SECONDS;
            Queue(view, chunk->model, White(alpha));
        }
    }
    EndBatch(view);
    // An infinite x marks a pointer without a target.
    const bool aimed = !std::isinf(view->pointerTarget[GM_MAP_POINTER_A].x);
    SelectPointer(view, aimed ? GM_MAP_POINTER_A : GM_MAP_POINTER_B, factor);
}

void QueueSatellite(GmMapView* view, float factor) {
    // Only a draw without chunks passes 1; in a blend QueueChunks has already queued the
    // parchment.
    if (factor == 1.0f) {
        Queue(view, view->parchmentModel, White(view->m_transparency));
        EndBatch(view);
    }
    Queue(view, view->satelliteModel, White(view->m_transparency * factor));
    EndBatch(view);
    // In a blend this runs after QueueChunks and overrides its choice: at detail 0.9 and full
    // opacity, pointer B gets alpha 25.
    SelectPointer(view, GM_MAP_POINTER_B, factor);
}

// The overlays fade out as the detail grows from 0.75 to 0.95; the pattern and the trail grow in.
void QueueOverlays(GmMapView* view) {
    const float a = view->detailAmount, t = view->m_transparency;
    Queue(view, view->pattern, Grey(a * t));
    EndBatch(view);
    if (view->flags & GM_MAP_VIEW_OVERLAYS) {
        Queue(view, view->overlay2, Grey(a * t));
        const float shown = std::min(std::max(1 - (a - 0.75f) / 0.2f, 0.0f), 1.0f);
        Queue(view, view->overlay1, White(shown * t));
    }
    if (view->trailEnabled)
        Queue(view, view->trailModel, Grey(a * t));
    Queue(view, view->edgeMask, Grey(t));
    EndBatch(view);
}

}  // namespace

void GmMapViewDraw(GmMapView* view) {
    GmMapViewUpdateTrail(view);
    const GrRect& r = view->viewRect;
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // Model y is map y negated, so adding y1 puts the bottom edge at 0: for y 300 to 400, model
    // -400 becomes 0 and -300 becomes 100.
    GrTransformTranslate(GR_TRANSFORM_VIEW, GrVec3{-r.x0, r.y1, 0});
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, GrRect{0, 0, r.x1 - r.x0, r.y1 - r.y0}, 1.0f);
    const float a = view->detailAmount;
    if (a == 0) {
        QueueSatellite(view, 1.0f);
    } else {
        // The fourth root keeps chunks strong early in the blend: detail 0.5 gives them about
        // 0.84, the satellite tiles 0.5.
        QueueChunks(view, std::sqrt(std::sqrt(a)));
        if (a < 1)
            QueueSatellite(view, 1 - a);
    }
    for (HGrModel model : view->frontierModels)
        Queue(view, model, White(view->m_transparency));
    EndBatch(view);
    QueueOverlays(view);
    GrModelsSetFrustum(view->drawList.Count(), view->drawList.Ptr());
    for (uint32_t b = 0; b + 1 < view->batchBoundaries.Count(); ++b) {
        const uint32_t first = view->batchBoundaries[b], count = view->batchBoundaries[b + 1] - first;
        // Equal boundaries mean an empty batch, as when no chunk has a model yet.
        if (count)
            GrDeviceDraw(nullptr, count, view->drawList.Ptr() + first, 0);
    }
    view->drawList.Clear();
    view->batchBoundaries.Clear();
    // The leading 0 is the first batch's start; the next draw relies on it.
    view->batchBoundaries.Add(0);
}
