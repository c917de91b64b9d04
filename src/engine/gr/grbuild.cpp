// The geometry builders of grbuild.h.
#include "engine/gr/grbuild.h"

#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"

namespace {

// Builds quads, boxes, discs and closed cylinders as vertex and index lists and turns them into
// geosets or one-part models. Each builder fills a BuildShape, adding vertices in a fixed order
// that its triangle loops then address by number, so the two must be changed together.
// BuildShape::Create passes the lists to GrGeosetCreate, and the model variants wrap the geoset
// through ModelFromGeoset. Triangles are wound so that (b - a) x (c - a) points along the face's
// normal, given ordered corners and z ranges.
const float GR_BUILD_TWO_PI = 6.2831855f;

// One vertex of GR_BUILD_FVF.
struct BuildVertex {
    // The array goes to GrGeosetCreate as raw memory, so order and size of these eight floats must
    // match GR_BUILD_FVF.
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Collects one shape. An index is the position at which its vertex was added, starting at 0.
struct BuildShape {
    TArray<BuildVertex> vertices{64};
    TArray<uint16_t> indices{64};

    void Vertex(float x, float y, float z, const GrVec3& normal, float u, float v) {
        vertices.Add({x, y, z, normal.x, normal.y, normal.z, u, v});
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        // Indices are cut to 16 bits, so a shape may have at most 65536 vertices. A ring has 4 *
        // segments + 6, which fits up to 16382 segments.
        const uint16_t triangle[3] = {uint16_t(a), uint16_t(b), uint16_t(c)};
        indices.AddRange(triangle, 3);
    }
    HGrGeoset Create() const {
        return GrGeosetCreate(vertices.Count(), GR_BUILD_FVF, vertices.Ptr(), indices.Count(), indices.Ptr(), 0);
    }
};

// A one-part model of `geoset` drawn with `material`; the model keeps its own reference.
HGrModel ModelFromGeoset(HGrGeoset geoset, HGrMaterial material) {
    // A geoset that could not be built is passed on as a null model.
    if (!geoset)
        return nullptr;
    HGrGeometry geometry = geoset;
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    // This function takes over the caller's reference and closes it whether or not a model was
    // made, so callers must not use the geoset afterwards.
    HandleClose(geoset);
    return model;
}

bool MaterialResolves(HGrMaterial material) {
    return material && HandleGet(material, GR_MATERIAL_KEY);
}

// The angles of a ring of `segments` steps, added up in single precision; the closing step is
// exactly 0 again so that the seam closes.
void RingAngles(uint32_t segments, TArray<float>* angles) {
    float step = GR_BUILD_TWO_PI / float(segments);
    float angle = 0;
    for (uint32_t i = 0; i < segments; ++i) {
        angles->Add(angle);
        angle += step;
    }
    // The summed angle would miss a full turn by rounding, and its sine and cosine would differ
    // slightly from the first step's. Four segments give five entries: 0, a quarter, a half, three
    // quarters and 0.
    angles->Add(0);
}

}  // namespace

HGrGeoset GrBuildQuadGeoset(const MathRect& rect, float z, uint32_t mapping) {
    const GrVec3 normal = {0, 0, -1};
    const bool unit = mapping == GR_BUILD_MAP_UNIT;
    const float corners[4][2] = {{rect.x1, rect.y1}, {rect.x1, rect.y2}, {rect.x2, rect.y1}, {rect.x2, rect.y2}};
    // In the unit mapping v falls from 1 at y1 to 0 at y2; in the signed one it rises with y.
    const float unitUv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    const float signedUv[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    BuildShape shape;
    for (uint32_t i = 0; i < 4; ++i) {
        const float* uv = unit ? unitUv[i] : signedUv[i];
        shape.Vertex(corners[i][0], corners[i][1], z, normal, uv[0], uv[1]);
    }
    // Both triangles share the diagonal between corners 1 and 2.
    shape.Triangle(0, 1, 2);
    shape.Triangle(2, 1, 3);
    return shape.Create();
}

HGrModel GrBuildQuadModel(const MathRect& rect, float z, uint32_t mapping, HGrMaterial material) {
    return ModelFromGeoset(GrBuildQuadGeoset(rect, z, mapping), material);
}

HGrGeoset GrBuildBoxGeoset(const GrVec3& minPoint, const GrVec3& maxPoint) {
    // Equal coordinates are allowed, so a flat box or a single point passes.
    ASSERT_MSG(maxPoint.x >= minPoint.x, "maxPoint.x >= minPoint.x");
    ASSERT_MSG(maxPoint.y >= minPoint.y, "maxPoint.y >= minPoint.y");
    ASSERT_MSG(maxPoint.z >= minPoint.z, "maxPoint.z >= minPoint.z");
    const GrVec3& m = minPoint;
    const GrVec3& M = maxPoint;
    const float cx = (m.x + M.x) * 0.5f;
    const float cy = (m.y + M.y) * 0.5f;
    BuildShape shape;
    // The caps run from their rim to a pole; the sides wrap u once around the box.
    const GrVec3 down = {0, 0, -1};
    // Vertices 0 to 4 are the bottom cap, 5 to 9 the top cap and 10 to 25 the sides. Every corner
    // appears three times because its three faces need different normals.
    shape.Vertex(cx, cy, m.z, down, 0, 0);
    shape.Vertex(m.x, m.y, m.z, down, 0, 0.25f);
    shape.Vertex(M.x, m.y, m.z, down, 0.25f, 0.25f);
    shape.Vertex(M.x, M.y, m.z, down, 0.5f, 0.25f);
    shape.Vertex(m.x, M.y, m.z, down, 0.75f, 0.25f);
    const GrVec3 up = {0, 0, 1};
    shape.Vertex(cx, cy, M.z, up, 0, 1);
    shape.Vertex(m.x, m.y, M.z, up, 0, 0.75f);
    shape.Vertex(M.x, m.y, M.z, up, 0.25f, 0.75f);
    shape.Vertex(M.x, M.y, M.z, up, 0.5f, 0.75f);
    shape.Vertex(m.x, M.y, M.z, up, 0.75f, 0.75f);
    struct Side {
        GrVec3 normal;
        float x0, y0, x1, y1;  // the side's first and second edge
        float u0, u1;
    };
    // The sides follow each other counter-clockwise seen from +z. The last one ends at u = 1
    // rather than returning to 0, which would run the texture backwards across it.
    const Side sides[4] = {
        {{0, -1, 0}, m.x, m.y, M.x, m.y, 0, 0.25f},
        {{1, 0, 0}, M.x, m.y, M.x, M.y, 0.25f, 0.5f},
        {{0, 1, 0}, M.x, M.y, m.x, M.y, 0.5f, 0.75f},
        {{-1, 0, 0}, m.x, M.y, m.x, m.y, 0.75f, 1},
    };
    for (const Side& side : sides) {
        shape.Vertex(side.x0, side.y0, m.z, side.normal, side.u0, 0.25f);
        shape.Vertex(side.x1, side.y1, m.z, side.normal, side.u1, 0.25f);
        shape.Vertex(side.x0, side.y0, M.z, side.normal, side.u0, 0.75f);
        shape.Vertex(side.x1, side.y1, M.z, side.normal, side.u1, 0.75f);
    }
    // The modulo closes the fan: j = 4 joins rim vertex 4 to vertex 1. The bottom runs the
    // opposite way round to the top because it faces down.
    for (uint32_t j = 1; j <= 4; ++j)
        shape.Triangle(0, j % 4 + 1, j);
    for (uint32_t j = 1; j <= 4; ++j)
        shape.Triangle(5, 5 + j, 5 + j % 4 + 1);
    // Each side owns four vertices, starting at 10, 14, 18 and 22.
    for (uint32_t first = 10; first < 26; first += 4) {
        shape.Triangle(first, first + 1, first + 2);
        shape.Triangle(first + 2, first + 1, first + 3);
    }
    return shape.Create();
}

HGrModel GrBuildDiscModel(const GrVec3& centre, float radius, uint32_t segments, uint32_t mapping,
                          HGrMaterial material) {
    ASSERT_MSG(segments >= 3, "rings >= 3");
    ASSERT_MSG(MaterialResolves(material), "materialPtr");
    const GrVec3 normal = {0, 0, -1};
    const bool unit = mapping == GR_BUILD_MAP_UNIT;
    BuildShape shape;
    // The centre is vertex 0 and the rim follows as 1 to segments.
    shape.Vertex(centre.x, centre.y, centre.z, normal, unit ? 0.5f : 0, unit ? 0.5f : 0);
    float step = GR_BUILD_TWO_PI / float(segments);
    float angle = 0;
    for (uint32_t i = 0; i < segments; ++i) {
        float c = std::cos(angle);
        float s = std::sin(angle);
        // In the unit mapping v falls as y rises: the point at a quarter turn gets (0.5, 0).
        shape.Vertex(centre.x + radius * c, centre.y + radius * s, centre.z, normal, unit ? c * 0.5f + 0.5f : c,
                     unit ? 0.5f - s * 0.5f : s);
        angle += step;
    }
    // The last triangle returns to vertex 1, so the rim needs no closing vertex; its texture
    // coordinates are the same at 0 and at a full turn.
    for (uint32_t j = 1; j <= segments; ++j)
        shape.Triangle(0, j % segments + 1, j);
    return ModelFromGeoset(shape.Create(), material);
}

HGrGeoset GrBuildRingGeoset(const GrVec2& centre, float radius, const GrVec2& zRange, uint32_t segments) {
    ASSERT_MSG(segments >= 3, "rings >= 3");
    const float z0 = zRange.x;
    const float z1 = zRange.y;
    const float halfHeight = std::fabs(z1 - z0) * 0.5f;
    // The rim's angle above the middle, seen from the cylinder's centre, as a fraction of half a
    // turn. Radius 3 and half height 0.5 give about 0.053, so the rims sit at v 0.553 and 0.447.
    const float latitude = std::atan2(halfHeight, radius) / 3.14159265f;
    const float top = 0.5f + latitude;
    const float bottom = 0.5f - latitude;
    TArray<float> angles;
    RingAngles(segments, &angles);
    BuildShape shape;
    const GrVec3 up = {0, 0, 1};
    const GrVec3 down = {0, 0, -1};
    // Vertex order: top centre 0, top rim from 1, bottom centre at segments + 2, bottom rim from
    // segments + 3, side pairs from 2 * segments + 4. Each rim has segments + 1 vertices, since
    // its seam needs both u = 0 and u = 1.
    shape.Vertex(centre.x, centre.y, z1, up, 0.5f, 1);
    for (uint32_t i = 0; i <= segments; ++i)
        shape.Vertex(centre.x + radius * std::cos(angles[i]), centre.y + radius * std::sin(angles[i]), z1, up,
                     float(i) / float(segments), top);
    shape.Vertex(centre.x, centre.y, z0, down, 0.5f, 0);
    for (uint32_t i = 0; i <= segments; ++i)
        shape.Vertex(centre.x + radius * std::cos(angles[i]), centre.y + radius * std::sin(angles[i]), z0, down,
                     float(i) / float(segments), bottom);
    // The rims are added again for the sides, whose normals point outwards instead of along the
    // axis. Each step adds its z1 vertex first, then its z0 one.
    for (uint32_t i = 0; i <= segments; ++i) {
        const float c = std::cos(angles[i]);
        const float s = std::sin(angles[i]);
        const GrVec3 normal = {c, s, 0};
        const float u = float(i) / float(segments);
        shape.Vertex(centre.x + radius * c, centre.y + radius * s, z1, normal, u, top);
        shape.Vertex(centre.x + radius * c, centre.y + radius * s, z0, normal, u, bottom);
    }
    // No modulo is needed here, because the rim's closing vertex is in the list.
    for (uint32_t j = 0; j < segments; ++j)
        shape.Triangle(0, j + 1, j + 2);
    for (uint32_t k = 0; k < segments; ++k)
        shape.Triangle(segments + 2, segments + 4 + k, segments + 3 + k);
    for (uint32_t k = 0; k < segments; ++k) {
        // r is the z1 vertex of step k; r + 2 and r + 3 are the next step's pair.
        const uint32_t r = 2 * segments + 4 + 2 * k;
        shape.Triangle(r, r + 1, r + 2);
        shape.Triangle(r + 2, r + 1, r + 3);
    }
    return shape.Create();
}

HGrModel GrBuildRingModel(const GrVec2& centre, float radius, const GrVec2& zRange, uint32_t segments,
                          HGrMaterial material) {
    // The material is not checked here, unlike in GrBuildDiscModel; it goes to GrModelCreate as it
    // is.
    return ModelFromGeoset(GrBuildRingGeoset(centre, radius, zRange, segments), material);
}
