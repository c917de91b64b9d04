// Implements the debug display of path.h: the ground path map's outline and the obstacle circles
// as one model.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/map/path/path.h"

namespace {

const float BAND_HALF_HEIGHT = 100.0f;
const float RING_HEIGHT = 100.0f;
const uint32_t RING_SEGMENTS = 16;
// Indices are 16-bit: a geoset is closed once it holds more than this many.
const uint32_t GEOSET_INDEX_LIMIT = 60000;
// One solid layer that replaces what lies below; no texture coordinates (the bands carry
// positions only); both faces of a band are drawn.
const uint32_t DEBUG_TEX_OP = 7;
const int32_t DEBUG_NO_TEX_ARRAY = -1;

// Any infinite or NaN bound would spread into the vertices, so PathCollectOutline leaves such a
// trapezoid out entirely.
bool IsFinite(const PathTrapezoid& t) {
    return std::isfinite(t.xLeftTop) && std::isfinite(t.xRightTop) && std::isfinite(t.xLeftBottom) &&
           std::isfinite(t.xRightBottom) && std::isfinite(t.yTop) && std::isfinite(t.yBottom);
}

// Drops segments of no length, such as the top edge of a trapezoid that ends in a point, which
// would give quads without area.
void AddSegment(TArray<PathOutlineSegment>* segments, const Vec2& from, const Vec2& to) {
    if (from.x != to.x || from.y != to.y)
        segments->Add({from, to});
}

// The parts of the edge [left, right] at height y that the neighbours' facing edges leave open.
// `bottomOf` says whether a neighbour meets the edge with its bottom (neighbours above) or top.
void AddOpenEdge(TArray<PathOutlineSegment>* segments, float left, float right, float y,
                 PathTrapezoid* const neighbours[2], bool bottomOf) {
    struct Cover {
        float left, right;
    } covers[2];
    uint32_t count = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        if (const PathTrapezoid* n = neighbours[i])
            covers[count++] = bottomOf ? Cover{n->xLeftBottom, n->xRightBottom} : Cover{n->xLeftTop, n->xRightTop};
    }
    // The sweep below needs the covers from left to right, and the neighbour slots are not relied
    // on for that order.
    if (count == 2 && covers[1].left < covers[0].left)
        std::swap(covers[0], covers[1]);
    // The cursor marks how far the edge is dealt with. For an edge from 0 to 10 with covers 2 to 4
    // and 6 to 10, it emits 0 to 2 and 4 to 6, and then stops at 10 with nothing left over.
    float cursor = left;
    for (uint32_t i = 0; i < count; ++i) {
        // A neighbour may reach beyond this edge, so the open part is clipped to its right end.
        if (covers[i].left > cursor)
            AddSegment(segments, {cursor, y}, {std::min(covers[i].left, right), y});
        // Taking the larger value keeps the cursor from moving back when one cover lies inside the
        // other.
        cursor = std::max(cursor, covers[i].right);
    }
    if (cursor < right)
        AddSegment(segments, {cursor, y}, {right, y});
}

// Position-only geosets of upright quads, a new one begun when the indices pass the limit.
class CBandGeosets {
public:
    TArray<HGrGeometry> geosets;

    // Each quad adds four vertices and six indices, the latter relative to the current geoset's
    // first vertex.
    void Quad(const Vec3 corners[4]) {
        const uint16_t base = uint16_t(m_vertices.Count());
        for (uint32_t i = 0; i < 4; ++i)
            m_vertices.Add(corners[i]);
        const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        for (uint16_t index : order)
            m_indices.Add(uint16_t(base + index));
        // The limit trips at 10001 quads, with 60006 indices and 40004 vertices, so the 16-bit
        // vertex numbers cannot wrap.
        if (m_indices.Count() > GEOSET_INDEX_LIMIT)
            Close();
    }
    // Must also be called once after the last quad, or the unfinished geoset is lost. With nothing
    // collected it adds no geoset, so an extra call does no harm.
    void Close() {
        if (m_indices.Count()) {
            if (HGrGeoset geoset = GrGeosetCreate(m_vertices.Count(), GR_FVF_POSITION, m_vertices.Ptr(),
                                                  m_indices.Count(), m_indices.Ptr(), 0))
                geosets.Add(geoset);
        }
        m_vertices.SetCount(0);
        m_indices.SetCount(0);
    }

private:
    TArray<Vec3> m_vertices;
    TArray<uint16_t> m_indices;
};

// The caller owns the returned material and has to close it; the texture handle is given up here
// once the material has been created.
HGrMaterial DebugMaterial(uint32_t color) {
    HGrTexture texture = GrTextureCreateSolid(color);
    const uint32_t op = DEBUG_TEX_OP;
    const uint32_t flags = 0;
    const int32_t texArray = DEBUG_NO_TEX_ARRAY;
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &op, &flags, &texArray, nullptr, GR_MATERIAL_DISABLE_CULLING, 0);
    HandleClose(texture);
    return material;
}

// Builds one upright band for each outline segment and one ring for each obstacle circle. Returns
// null if there is nothing to draw; otherwise the caller owns the model.
HGrModel BuildDebugModel(const PathData* path, HGrMaterial material, PathAltitudeProc altitude) {
    TArray<PathOutlineSegment> segments;
    PathCollectOutline(path, &segments);
    CBandGeosets bands;
    for (const PathOutlineSegment& s : segments) {
        // The height is sampled only at the two ends, so a long band runs straight between them
        // and does not follow the ground in the middle.
        const float a0 = altitude({s.from.x, s.from.y, 0, nullptr});
        const float a1 = altitude({s.to.x, s.to.y, 0, nullptr});
        const Vec3 corners[4] = {{s.from.x, s.from.y, a0 + BAND_HALF_HEIGHT},
                                 {s.from.x, s.from.y, a0 - BAND_HALF_HEIGHT},
                                 {s.to.x, s.to.y, a1 - BAND_HALF_HEIGHT},
                                 {s.to.x, s.to.y, a1 + BAND_HALF_HEIGHT}};
        bands.Quad(corners);
    }
    bands.Close();
    TArray<HGrGeometry>& geosets = bands.geosets;
    for (const PathObstacleCircle& circle : path->staticData->obstacles.circles) {
        const float a = altitude({circle.x, circle.y, 0, nullptr});
        if (HGrGeoset ring =
                GrBuildRingGeoset({circle.x, circle.y}, circle.radius, {a - RING_HEIGHT, a}, RING_SEGMENTS))
            geosets.Add(ring);
    }
    if (!geosets.Count())
        return nullptr;
    TArray<HGrMaterial> materials;
    // The model takes one material for each geoset, so the same one is repeated.
    for (uint32_t i = 0; i < geosets.Count(); ++i)
        materials.Add(material);
    HGrModel model = GrModelCreate(geosets.Count(), geosets.Ptr(), materials.Ptr(), nullptr, nullptr);
    // The vertices are already in world coordinates, so the model gets an identity transform. The
    // push and pop keep the caller's world transform intact.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    // These are the creation handles; they are closed only after the model has been built from
    // them.
    for (HGrGeometry geoset : geosets)
        HandleClose(geoset);
    return model;
}

}  // namespace

// Gathers the border of map 0 only: slanted sides without a portal, and the stretches of top and
// bottom edges that no neighbour covers. Edges shared by two trapezoids thus do not show. Segments
// are appended, so what the array already holds stays.
void PathCollectOutline(const PathData* path, TArray<PathOutlineSegment>* segments) {
    if (!path->staticData->map.Count())
        return;
    const PathMap& ground = path->staticData->map[0];
    for (uint32_t i = 0; i < ground.trapezoidCount; ++i) {
        const PathTrapezoid& t = ground.trapezoids[i];
        if (!IsFinite(t))
            continue;
        if (t.portalLeft == PATH_NO_PORTAL)
            AddSegment(segments, {t.xLeftTop, t.yTop}, {t.xLeftBottom, t.yBottom});
        if (t.portalRight == PATH_NO_PORTAL)
            AddSegment(segments, {t.xRightTop, t.yTop}, {t.xRightBottom, t.yBottom});
        // The neighbours above touch this top edge with their bottom edges, those below touch the
        // bottom edge with their tops; the last argument picks which.
        AddOpenEdge(segments, t.xLeftTop, t.xRightTop, t.yTop, t.above, true);
        AddOpenEdge(segments, t.xLeftBottom, t.xRightBottom, t.yBottom, t.below, false);
    }
}

void PathShowDebug(PathData* path, bool show, uint32_t color, PathAltitudeProc altitude) {
    if (!show) {
        HandleCloseSafe(path->debugModel);
        path->debugModel = nullptr;
        return;
    }
    if (!path->staticData->map.Count())
        return;
    HGrMaterial material = DebugMaterial(color);
    // A model that is already shown only changes colour. Its geometry is not rebuilt, so to show
    // changed obstacles it has to be hidden first and shown again.
    if (path->debugModel)
        GrModelSetMaterialAll(path->debugModel, material);
    else
        path->debugModel = BuildDebugModel(path, material, altitude);
    HandleClose(material);
}

// The state is read from the model itself: if the last attempt to show produced none, the next
// call tries to show again.
void PathToggleDebug(PathData* path, uint32_t color, PathAltitudeProc altitude) {
    PathShowDebug(path, path->debugModel == nullptr, color, altitude);
}

void PathCollectRenderModels(PathData* path, TArray<HHandle>* models) {
    if (path->debugModel)
        models->Add(path->debugModel);
}
