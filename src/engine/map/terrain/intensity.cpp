// Intensity baking of intensity.h.
#include "engine/map/terrain/intensity.h"

#include "base/rtl/assertion.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t CHUNK = 32;
const float XY_DIST = 96.0f;

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// normalise((c - b) x (a - b)), normalised once more as the lighting always has.
Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = Cross(Sub(c, b), Sub(a, b));
    MathScale3(&n, n, MathRsqrtFast(n.x * n.x + n.y * n.y + n.z * n.z));
    MathNormalizeFast3(&n);
    return n;
}

size_t ChunkMajorIndex(uint32_t chunksX, uint32_t x, uint32_t y) {
    return (size_t(y / CHUNK) * chunksX + x / CHUNK) * CHUNK * CHUNK + (y % CHUNK) * CHUNK + x % CHUNK;
}

}  // namespace

uint32_t VertexIntensity(float hc, float hu, float hl, float hr, float hd, const Vec3& lightDir) {
    const Vec3 u{0, -XY_DIST, hu}, l{-XY_DIST, 0, hl}, c{0, 0, hc}, r{XY_DIST, 0, hr}, d{0, XY_DIST, hd};
    const Vec3 na = TriangleNormal(u, c, l);
    const Vec3 nb = TriangleNormal(u, r, c);
    const Vec3 nc = TriangleNormal(l, c, d);
    const Vec3 nd = TriangleNormal(c, r, d);
    const Vec3 s{na.x + nb.x + nc.x + nd.x, na.y + nb.y + nc.y + nd.y, na.z + nb.z + nc.z + nd.z};
    const float rs = MathRsqrtFast(s.x * s.x + s.y * s.y + s.z * s.z);
    const float dot = s.x * rs * lightDir.x + s.z * rs * lightDir.z;
    const float t = std::min(1.0f, std::max(0.0f, dot));
    const float dark = (1 - t) * (1 - t) * (1 - t) * (1 - t);
    return MathRoundToUnsigned(255.0f * (1 - dark));
}

void TerrainBakeIntensities(const uint32_t dims[2], const Vec3& lightDir, const uint8_t* heights, uint8_t* out) {
    ASSERT_MSG(lightDir.y == 0, "lightDir.y == 0");
    const uint32_t chunksX = dims[0] / CHUNK;
    auto height = [&](uint32_t x, uint32_t y) {
        float h;
        std::memcpy(&h, heights + ChunkMajorIndex(chunksX, x, y) * sizeof(float), sizeof(h));
        return h;
    };
    for (uint32_t y = 0; y < dims[1]; ++y) {
        for (uint32_t x = 0; x < dims[0]; ++x) {
            const float hc = height(x, y);
            const float hu = y > 0 ? height(x, y - 1) : hc;
            const float hl = x > 0 ? height(x - 1, y) : hc;
            const float hr = x + 1 < dims[0] ? height(x + 1, y) : hc;
            const float hd = y + 1 < dims[1] ? height(x, y + 1) : hc;
            out[ChunkMajorIndex(chunksX, x, y)] = uint8_t(VertexIntensity(hc, hu, hl, hr, hd, lightDir));
        }
    }
}
