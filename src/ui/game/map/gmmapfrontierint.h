// The frontier set's field of influence, its march over a raster and the strips along the lines
// it finds (gmmapfrontier.h); shared by the set's files and their tests.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/math.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"

// A place held by a side, in model units (map y negated).
struct GmMapControlPoint {
    THashKeyVal<uint32_t> mapId;
    THashLink<GmMapControlPoint> link;
    uint32_t faction = 0;
    Vec2 position = {};
};

// One side's frontier and its cached model.
struct GmMapFrontier {
    THashKeyVal<uint32_t> faction;
    THashLink<GmMapFrontier> link;
    HGrMaterial material = nullptr;
    float widthFactor = 1.0f;
    HGrModel model = nullptr;
    uint32_t dirty = 1;
};

// A point where the field crosses zero, in a chain of such points along one line.
struct GmMapIntercept {
    GmMapIntercept* prev = nullptr;
    GmMapIntercept* next = nullptr;
    Vec2 position = {};
    Vec2 gradient = {};
    float opposing = 0;

    bool IsHead() const { return !prev; }
    bool IsTail() const { return !next; }
    bool IsLinked() const { return prev || next; }
};

struct GmMapFrontierField {
    THashTable<GmMapControlPoint, THashKeyVal<uint32_t>> points{int32_t(offsetof(GmMapControlPoint, link))};
    THashTable<GmMapFrontier, THashKeyVal<uint32_t>> frontiers{int32_t(offsetof(GmMapFrontier, link))};
    float k = 0;
    float falloffStartDistance = 0;
    float falloffEndDistance = 0;
    float offset = 0;
    float endSquared = 0;
    float slope = 0;
    float slopeIntercept = 0;
    float m = 0;
    float cellSize = 100.0f;
    float alphaLow = 0;
    float alphaHigh = 0;
};

// The field's value at a point, its gradient and the other sides' summed influence there.
struct GmMapFrontierSample {
    float value;
    Vec2 gradient;
    float opposing;
};

// The raster the march samples: sample (column j, row i) lies at (x0 + (j + 1) * cell,
// y0 + (i + 1) * cell).
struct GmMapFrontierRaster {
    float x0, y0, x1, y1;
    uint32_t columns, rows;
};

// The chains a march found: one hook per chain (its head, or a fixed node of a closed loop), and
// every intercept made, which the owner frees with GmMapFrontierChainsFree.
struct GmMapFrontierChains {
    TArray<GmMapIntercept*> hooks;
    TArray<GmMapIntercept*> nodes;
};

// A strip vertex: position, ARGB colour, texture coordinates.
struct GmMapFrontierVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

GmMapFrontierField* GmMapFrontierFieldCreate();
void GmMapFrontierFieldDestroy(GmMapFrontierField* field);

// Marks every frontier for rebuilding.
void GmMapFrontierMarkDirty(GmMapFrontierField* field);
// Sets the falloff of influence with distance: scale `scale`, full influence up to `start`, none
// from `end` (start below end), `offset` subtracted from the field.
void GmMapFrontierSetFalloff(GmMapFrontierField* field, float scale, float start, float end, float offset);
// Places or moves the control point of map `mapId` for side `faction` at map point (x, y).
void GmMapFrontierSetControlPoint(GmMapFrontierField* field, uint32_t mapId, uint32_t faction, float x, float y);
// Removes map `mapId`'s control point, if any.
void GmMapFrontierRemoveControlPoint(GmMapFrontierField* field, uint32_t mapId);
// Finds or makes side `faction`'s frontier.
GmMapFrontier* GmMapFrontierGet(GmMapFrontierField* field, uint32_t faction);

// The field of side `faction` at `point`.
GmMapFrontierSample GmMapFrontierSampleField(const GmMapFrontierField* field, uint32_t faction, Vec2 point);
// The raster that covers every control point's reach; all zero without control points.
GmMapFrontierRaster GmMapFrontierCalcRaster(GmMapFrontierField* field);
// Marches side `faction`'s field over `raster`, appending its zero lines to `chains`.
void GmMapFrontierMarch(const GmMapFrontierField* field, uint32_t faction, const GmMapFrontierRaster& raster,
                        GmMapFrontierChains* chains);
// Frees every intercept of `chains` and empties it.
void GmMapFrontierChainsFree(GmMapFrontierChains* chains);

// The strips along every chain of `chains`, faded by the opposing influence between the field's
// alpha thresholds and textured along the line at `widthFactor` repeats per width.
void GmMapFrontierStrips(const GmMapFrontierField* field, float widthFactor, const GmMapFrontierChains& chains,
                         TArray<GmMapFrontierVertex>* vertices, TArray<uint16_t>* indices);
// Rebuilds side `faction`'s model when its places changed; a new handle to it, or null when the
// side has no line.
HGrModel GmMapFrontierBuildModel(GmMapFrontierField* field, uint32_t faction);
