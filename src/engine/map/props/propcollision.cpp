// Implements propcollision.h.
#include "engine/map/props/propcollision.h"

#include <algorithm>
#include <limits>

#include "base/rtl/assertion.h"

namespace {

const float SIMPLIFY_TOLERANCE = 2.0f;  // model units

// A point that is a seed or ends a polyline anchors no run of merged points.
bool AnchorsRun(const PropOutlinePoint& a) {
    return !(a.flags & (PROP_POINT_SEED | PROP_POINT_OPEN));
}

// B may be merged into the edge from A to C.
bool Mergeable(const PropOutlinePoint& a, const PropOutlinePoint& b, const PropOutlinePoint& c) {
    if ((b.flags & PROP_POINT_OPEN) || b.flags != a.flags || b.layer != a.layer || b.portal != a.portal)
        return false;
    float nx = c.y - a.y, ny = a.x - c.x;
    float unit = MathRsqrtFast(nx * nx + ny * ny);
    nx *= unit;
    ny *= unit;
    return std::abs(nx * b.x + ny * b.y - (nx * a.x + ny * a.y)) < SIMPLIFY_TOLERANCE;
}

bool SameSpot(const PropCollisionPoint& a, const PropCollisionPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

void PropCollisionSimplify(const PropOutlinePoint* first, const PropOutlinePoint* end, TArray<PropOutlinePoint>* out) {
    const PropOutlinePoint* a = first;
    while (a < end) {
        out->Add(*a);
        const PropOutlinePoint* b = a + 1;
        if (AnchorsRun(*a)) {
            while (b + 1 < end && Mergeable(*a, *b, *(b + 1)))
                ++b;
        }
        a = b;
    }
}

bool PropCollisionAddOutline(PropCollisionBuilder* builder, uint32_t propIndex, uint32_t count,
                             const PropOutlinePoint* points, const Vec3& position, float forwardX, float forwardY,
                             float scale) {
    ASSERT_MSG(!builder->m_tmpPointArray.Count(), "!m_tmpPointArray.Count()");
    PropCollisionSimplify(points, points + count, &builder->m_tmpPointArray);

    const float inf = std::numeric_limits<float>::infinity();
    PropCollisionPoint last = {inf, inf, inf, 0, 0, 0, 0};
    uint32_t lastLayer = 255;
    uint32_t maxLayer = 0, maxPortal = 0;
    for (const PropOutlinePoint& q : builder->m_tmpPointArray) {
        PropCollisionPoint p;
        p.x = float(MathRoundToInt(position.x + scale * (q.x * forwardY + q.y * forwardX)));
        p.y = float(MathRoundToInt(position.y + scale * (q.y * forwardY - q.x * forwardX)));
        p.z = position.z + scale * q.z;
        if (SameSpot(p, last) && q.layer == lastLayer && !(last.flags & PROP_POINT_OPEN))
            continue;
        p.layer = q.layer ? q.layer + builder->layerCount : 0;
        p.flags = q.flags;
        p.portal = 0;
        p.targetLayer = 0;
        if (q.portal) {
            p.portal = uint16_t(q.portal + builder->portalCount);
            p.targetLayer = uint16_t(q.targetLayer ? q.targetLayer + builder->layerCount : 0);
            p.flags |= PROP_POINT_PORTAL;
            maxPortal = std::max<uint32_t>(maxPortal, q.portal);
        }
        (q.layer ? builder->layerPoints : builder->groundPoints).Add(p);
        maxLayer = std::max<uint32_t>(maxLayer, q.layer);
        last = p;
        lastLayer = q.layer;
    }
    builder->m_tmpPointArray.SetCount(0);
    builder->portalCount = uint16_t(builder->portalCount + maxPortal);
    if (!maxLayer)
        return false;
    uint32_t grown = builder->layerProps.Count(), first = builder->layerCount + 1;
    builder->layerProps.SetCount(first + maxLayer);
    for (uint32_t layer = grown; layer < first + maxLayer; ++layer)
        builder->layerProps[layer] = layer < first ? 0 : uint16_t(propIndex);
    builder->layerCount += maxLayer;
    return true;
}

void PropCollisionOutput(const PropCollisionBuilder& builder, TArray<PropCollisionPoint>* points,
                         TArray<uint16_t>* layerProps, TArray<PropPortalPoint>* portals) {
    points->SetCount(0);
    points->AddRange(builder.groundPoints.Ptr(), builder.groundPoints.Count());
    points->AddRange(builder.layerPoints.Ptr(), builder.layerPoints.Count());
    layerProps->SetCount(0);
    layerProps->AddRange(builder.layerProps.Ptr(), builder.layerProps.Count());
    const TArray<PropCollisionPoint>& ground = builder.groundPoints;
    for (uint32_t i = 0; i + 1 < ground.Count(); ++i) {
        if (ground[i].flags & PROP_POINT_PORTAL) {
            portals->Add({ground[i].x, ground[i].y, ground[i].z});
            portals->Add({ground[i + 1].x, ground[i + 1].y, ground[i + 1].z});
        }
    }
}
