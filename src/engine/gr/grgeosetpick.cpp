// Picking geosets with rays, cones and cylinders (grgeoset.h). Everything happens in pick space,
// where the ray runs along +z from the origin: whole geosets and most triangles are rejected by
// out-codes before any triangle arithmetic.
#include <cmath>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtransform.h"

namespace {

// How much nearer than its nearest corner a triangle's answer may be before it counts as noise.
const float PICK_TOLERANCE = 0.1f;
const float GR_PICK_FAR = std::numeric_limits<float>::infinity();

enum EPickShape : uint32_t {
    GR_PICK_RAY,
    GR_PICK_CONE,
    GR_PICK_CYLINDER,
};

struct PickShape {
    EPickShape kind;
    float size;  // the cone's slope or the cylinder's radius
};

// Reused by every pick; they grow to the largest geoset picked.
TArray<GrVec3> s_pickPositions;
TArray<uint8_t> s_outCodes;

uint8_t OutCode(const PickShape& shape, const GrVec3& p, float d) {
    uint8_t far = p.z > d ? 0x20 : 0;
    switch (shape.kind) {
        case GR_PICK_RAY:
            return uint8_t((p.x < 0 ? 0x1 : 0x2) | (p.y < 0 ? 0x4 : 0x8) | (p.z < 0 ? 0x10 : 0) | far);
        case GR_PICK_CYLINDER: {
            float r = shape.size;
            return uint8_t((p.x < -r ? 0x1 : 0) | (p.x > r ? 0x2 : 0) | (p.y < -r ? 0x4 : 0) | (p.y > r ? 0x8 : 0) |
                           (p.z < 0 ? 0x10 : 0) | far);
        }
        case GR_PICK_CONE: {
            if (p.z <= 0)
                return uint8_t(0x10 | (p.x < 0 ? 0x1 : 0x2) | (p.y < 0 ? 0x4 : 0x8));
            float kz = shape.size * p.z;
            return uint8_t((p.x < -kz ? 0x1 : 0) | (p.x > kz ? 0x2 : 0) | (p.y < -kz ? 0x4 : 0) | (p.y > kz ? 0x8 : 0) |
                           far);
        }
        default:
            ASSERT_NO_SWITCH_CASE(shape.kind);
    }
}

// Whether (px, py) lies on the inner side of the edge a→b (or on it).
bool EdgeInside(const GrVec3& a, const GrVec3& b, float px, float py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x) <= 0;
}

bool ProjectionContains(const GrVec3& a, const GrVec3& b, const GrVec3& c, float px, float py) {
    return EdgeInside(a, b, px, py) && EdgeInside(b, c, px, py) && EdgeInside(c, a, px, py);
}

// The triangle's unit normal; false for a triangle without area, which nothing can hit.
bool UnitNormal(const GrVec3& a, const GrVec3& b, const GrVec3& c, GrVec3* normal) {
    GrVec3 n = GrVec3Cross(GrVec3Sub(b, a), GrVec3Sub(c, a));
    float length = std::sqrt(GrVec3Dot(n, n));
    if (!(length > 0) || !std::isfinite(length))
        return false;
    *normal = {n.x / length, n.y / length, n.z / length};
    return true;
}

float RayTest(const GrVec3& a, const GrVec3& b, const GrVec3& c, float d) {
    if (!ProjectionContains(a, b, c, 0, 0))
        return d;
    GrVec3 n;
    if (!UnitNormal(a, b, c, &n))
        return d;
    float minZ = std::fmin(a.z, std::fmin(b.z, c.z));
    float maxZ = std::fmax(a.z, std::fmax(b.z, c.z));
    float z = minZ;
    // A ray along the triangle's plane meets it at its nearest corner.
    if (n.z != 0)
        z = std::fmin(std::fmax(GrVec3Dot(n, a) / n.z, minZ), maxZ);
    // The plane may cross the ray behind the origin; nothing there is picked.
    if (z < 0)
        return d;
    return std::fmin(d, z);
}

bool InsideShape(const PickShape& shape, const GrVec3& p) {
    float across = p.x * p.x + p.y * p.y;
    if (shape.kind == GR_PICK_CONE) {
        float kz = shape.size * p.z;
        return kz * kz >= across;
    }
    return shape.size * shape.size >= across;
}

// The nearest z of the edge p→q inside the shape, or +infinity.
float EdgeCandidate(const PickShape& shape, const GrVec3& p, const GrVec3& q) {
    GrVec3 e = GrVec3Sub(q, p);
    float k2 = shape.size * shape.size;
    float a2, a1, a0;
    if (shape.kind == GR_PICK_CONE) {
        a2 = e.x * e.x + e.y * e.y - k2 * e.z * e.z;
        a1 = 2 * (e.x * p.x + e.y * p.y - k2 * e.z * p.z);
        a0 = p.x * p.x + p.y * p.y - k2 * p.z * p.z;
    } else {
        a2 = e.x * e.x + e.y * e.y;
        a1 = 2 * (e.x * p.x + e.y * p.y);
        a0 = p.x * p.x + p.y * p.y - k2;
        // An edge along the axis lies wholly inside or outside.
        if (a2 == 0)
            return a0 <= 0 ? std::fmin(p.z, q.z) : GR_PICK_FAR;
    }
    float s1, s2;
    if (a2 == 0) {
        if (a1 == 0)
            return GR_PICK_FAR;
        s1 = s2 = -a0 / a1;
    } else {
        float discriminant = a1 * a1 - 4 * a2 * a0;
        if (discriminant < 0)
            return GR_PICK_FAR;
        float root = std::sqrt(discriminant);
        s1 = (-a1 - root) / (2 * a2);
        s2 = (-a1 + root) / (2 * a2);
        if (s1 > s2)
            std::swap(s1, s2);
    }
    bool first = s1 >= 0 && s1 <= 1;
    bool second = s2 >= 0 && s2 <= 1;
    if (first && second)
        return e.z > 0 ? p.z + s1 * e.z : p.z + s2 * e.z;
    if (first)
        return e.z < 0 ? q.z : p.z + s1 * e.z;
    if (second)
        return e.z < 0 ? p.z + s2 * e.z : p.z;
    return GR_PICK_FAR;
}

float ShapeTest(const PickShape& shape, const GrVec3& a, const GrVec3& b, const GrVec3& c, float d) {
    float m = std::fmin(a.z, std::fmin(b.z, c.z));
    if (m >= d)
        return d;
    if (InsideShape(shape, a) && InsideShape(shape, b) && InsideShape(shape, c))
        return m;
    GrVec3 n;
    if (!UnitNormal(a, b, c, &n))
        return d;
    float e = -GrVec3Dot(n, a);
    if (n.z != 0) {
        // Where the shape first touches the triangle's plane.
        float tx = 0;
        float ty = 0;
        float tz = -n.z * e;
        float u = std::sqrt(n.x * n.x + n.y * n.y);
        if (u > 0) {
            if (shape.kind == GR_PICK_CONE) {
                float t0 = -e / n.z;
                float slope = u / n.z;
                float reach = t0 * shape.size / (1 - slope * shape.size);
                tx = -reach * n.x / u;
                ty = -reach * n.y / u;
                tz = t0 + slope * reach;
            } else {
                tx = -shape.size * n.x / u;
                ty = -shape.size * n.y / u;
                tz = -(n.x * tx + n.y * ty + e) / n.z;
            }
        }
        if (std::isfinite(tz)) {
            if (tz >= d)
                return d;
            if (ProjectionContains(a, b, c, tx, ty))
                return tz;
        }
    }
    d = std::fmin(d, EdgeCandidate(shape, a, b));
    d = std::fmin(d, EdgeCandidate(shape, b, c));
    return std::fmin(d, EdgeCandidate(shape, c, a));
}

float TriangleTest(const PickShape& shape, const GrVec3& a, const GrVec3& b, const GrVec3& c, float d) {
    float found = shape.kind == GR_PICK_RAY ? RayTest(a, b, c, d) : ShapeTest(shape, a, b, c, d);
    float minDist = std::fmin(a.z, std::fmin(b.z, c.z));
    // An answer nearer than the nearest corner is numeric noise from degenerate data.
    if (!(minDist <= found + PICK_TOLERANCE)) {
        LogMsgOnceA(2, __FILE__, __LINE__, "GrGeosetPick(): triangle answer %f nearer than its corners (%f)",
                    double(found), double(minDist));
        return d;
    }
    return found;
}

// Moves the covered vertices into pick space, group by group; answers how many were moved.
uint32_t ToPickSpace(const CIGrGeosetData& data, const GrMatrix& look, const GrMatrix* groupMatrices,
                     bool perGroup) {
    s_pickPositions.SetCount(data.m_coveredVertexCount);
    uint32_t moved = 0;
    const uint8_t* vertex = data.m_vertices;
    for (uint32_t group = 0; group < data.m_groupCount && moved < data.m_coveredVertexCount; ++group) {
        GrMatrix pick;
        GrMatrixMultiply(&pick, look, perGroup ? groupMatrices[group] : groupMatrices[0]);
        uint32_t count = data.m_groupVertexCount[group];
        if (count > data.m_coveredVertexCount - moved)
            count = data.m_coveredVertexCount - moved;
        for (uint32_t i = 0; i < count; ++i, vertex += data.m_vertexStride) {
            GrVec3 p;
            MemCopy(&p, vertex, sizeof(p));
            s_pickPositions[moved++] = GrMatrixTransformPoint(pick, p);
        }
    }
    return moved;
}

// Picks or collects: with `output` every triangle is tested against +infinity and the hit ones
// appended; otherwise `*distance` is lowered to the nearest hit.
bool PickGeoset(const CIGrGeosetData& data, const GrMatrix* groupMatrices, bool perGroup, const GrVec3& origin,
                const GrVec3& direction, const PickShape& shape, float* distance, TArray<GrVec3>* output) {
    GrVec3 up = std::fabs(direction.y) > std::fabs(direction.x) ? GrVec3{1, 0, 0} : GrVec3{0, 1, 0};
    GrMatrix look;
    GrMatrixLookAlong(&look, origin, direction, up);
    uint32_t count = ToPickSpace(data, look, groupMatrices, perGroup);
    float entry = output ? GR_PICK_FAR : *distance;
    s_outCodes.SetCount(count);
    uint8_t shared = 0xFF;
    for (uint32_t i = 0; i < count; ++i) {
        s_outCodes[i] = OutCode(shape, s_pickPositions[i], entry);
        shared &= s_outCodes[i];
    }
    if (!count || shared)
        return false;
    float d = entry;
    const uint16_t* index = data.m_indices;
    for (uint32_t t = 0; t < data.m_indexCount / 3; ++t, index += 3) {
        if (index[0] >= count || index[1] >= count || index[2] >= count)
            continue;
        if (s_outCodes[index[0]] & s_outCodes[index[1]] & s_outCodes[index[2]])
            continue;
        const GrVec3& a = s_pickPositions[index[0]];
        const GrVec3& b = s_pickPositions[index[1]];
        const GrVec3& c = s_pickPositions[index[2]];
        // Triangles facing away are never hit.
        if ((a.y - b.y) * (c.x - b.x) - (c.y - b.y) * (a.x - b.x) > 0)
            continue;
        if (!output) {
            d = TriangleTest(shape, a, b, c, d);
            continue;
        }
        if (TriangleTest(shape, a, b, c, GR_PICK_FAR) < GR_PICK_FAR) {
            for (uint32_t corner = 0; corner < 3; ++corner) {
                GrVec3 p;
                MemCopy(&p, data.m_vertices + size_t(index[corner]) * data.m_vertexStride, sizeof(p));
                output->Add(p);
            }
        }
    }
    if (output || !(d < entry))
        return false;
    *distance = d;
    return true;
}

bool PickWorld(HGrGeoset geoset, const GrVec3& origin, const GrVec3& direction, const PickShape& shape,
               float* distance, TArray<GrVec3>* output) {
    CIGrGeoset* ptr = IGrGeosetGet(geoset);
    ASSERT(ptr);
    const GrMatrix* world = GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    return PickGeoset(*ptr->m_data, world, false, origin, direction, shape, distance, output);
}

}  // namespace

bool GrGeosetPick(HGrGeoset geoset, const GrVec3& origin, const GrVec3& direction, float radius, float* distance) {
    PickShape shape = {radius != 0 ? GR_PICK_CONE : GR_PICK_RAY, radius};
    return PickWorld(geoset, origin, direction, shape, distance, nullptr);
}

bool GrGeosetPickCylinder(HGrGeoset geoset, const GrVec3& origin, const GrVec3& direction, float radius,
                          float* distance) {
    PickShape shape = {radius != 0 ? GR_PICK_CYLINDER : GR_PICK_RAY, radius};
    return PickWorld(geoset, origin, direction, shape, distance, nullptr);
}

void GrGeosetCollectTriangles(HGrGeoset geoset, const GrVec3& origin, const GrVec3& direction, float radius,
                              TArray<GrVec3>* output) {
    PickShape shape = {radius != 0 ? GR_PICK_CYLINDER : GR_PICK_RAY, radius};
    PickWorld(geoset, origin, direction, shape, nullptr, output);
}

bool IGrGeosetPick(const CIGrGeoset* geoset, const GrMatrix* groupMatrices, const GrVec3& origin,
                   const GrVec3& direction, float radius, float* distance) {
    PickShape shape = {radius != 0 ? GR_PICK_CONE : GR_PICK_RAY, radius};
    return PickGeoset(*geoset->m_data, groupMatrices, true, origin, direction, shape, distance, nullptr);
}
