// The collision pass of a props bloat: the outlines of every prop's model, turned to world space by
// the prop's position, heading and scale, with the model's own layers and portals renumbered into
// one sequence across all props, for the path builder.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/math.h"
#include "engine/map/props/propcollisionpoint.h"
#include "engine/map/services/msprogress.h"
#include "engine/model/model.h"

// One point of a model's outline as the model file stores it (model space). Its flags have the
// meanings of PropCollisionPoint's; seeds and ends also keep the points after them from being merged.
struct PropOutlinePoint {
    uint8_t layer;  // local layer, 0 = ground
    uint8_t flags;
    uint8_t portal;  // local portal, 0 = none
    uint8_t targetLayer;  // local target layer, 0 = none
    float x;
    float y;
    float z;
};
static_assert(sizeof(PropOutlinePoint) == 16, "outline points are the model file's 16-byte records");

// The outline and radius of one model file, read once per pass.
struct PropCollisionModel {
    THashKeyStrI m_key;  // the owned name
    THashLink<PropCollisionModel> m_link;
    uint32_t pointCount;
    uint32_t firstPoint;  // in the cache's point array
    float radius;  // in model units
    ~PropCollisionModel();
};

struct PropCollisionBuilder {
    PropCollisionBuilder();
    ~PropCollisionBuilder();

    uint32_t layerCount = 0;  // global layers handed out so far
    TArray<uint16_t> layerProps{65536};  // prop index of every global layer, entry 0 the ground's
    TArray<PropCollisionPoint> layerPoints{65536};  // points on layers above the ground
    TArray<PropCollisionPoint> groundPoints{65536};  // ground points, footprints included
    uint16_t portalCount = 0;  // global portals handed out so far
    MsProgress* progress = nullptr;  // the bloat's, not owned
    // The models met so far: their outline points one model after another, the models by name,
    // and the info pairs of the model being read.
    TArray<PropOutlinePoint> m_cachePoints{65536};
    THashTable<PropCollisionModel, THashKeyStrI> m_cacheModels;
    TArray<ModelFileRecord> m_cacheInfo{16};
    TArray<PropOutlinePoint> m_tmpPointArray{16};  // one prop's simplified outline
};

struct PropPortalPoint {
    float x, y, z;
};

// The collision pass over `count` 48-byte records of a bloated Props chunk, whose partition radii
// it fills in; the model indexes of the records name files of the packed list `names`. False when
// the records are cut short or name no listed file, or a model file is not in the archive yet.
bool PropCollisionBuild(uint32_t count, uint32_t bytes, uint8_t* records, const wchar_t* names, MsProgress* progress,
                        TArray<PropCollisionPoint>* points, TArray<uint16_t>* layerProps,
                        TArray<PropPortalPoint>* portals);

// Adds every record's footprint and model outline to `builder`; fails as PropCollisionBuild does.
bool PropCollisionAddProps(PropCollisionBuilder* builder, uint32_t count, uint32_t bytes, uint8_t* records,
                           const wchar_t* names);

// The outline of model file `name` (points null when it has none) and its radius value; false when
// the archive does not hold the file yet.
bool PropCollisionGetModel(PropCollisionBuilder* builder, const wchar_t* name, uint32_t* count,
                           const PropOutlinePoint** points, float* radius);

// Appends [first, end) to `out` (empty), leaving out points that lie within 2 model units of the
// line between their neighbours and match the point before them.
void PropCollisionSimplify(const PropOutlinePoint* first, const PropOutlinePoint* end, TArray<PropOutlinePoint>* out);

// Adds the outline of prop `propIndex`, turned by its forward axis (x, y) and scaled about its
// position, x and y rounded to whole units; true when it took global layers.
bool PropCollisionAddOutline(PropCollisionBuilder* builder, uint32_t propIndex, uint32_t count,
                             const PropOutlinePoint* points, const Vec3& position, float forwardX, float forwardY,
                             float scale);

// The pass's results: ground points then layer points, the layer table, and a pair of points per
// ground portal edge.
void PropCollisionOutput(const PropCollisionBuilder& builder, TArray<PropCollisionPoint>* points,
                         TArray<uint16_t>* layerProps, TArray<PropPortalPoint>* portals);
