// Intensity baking of intensity.h.
#include "engine/map/terrain/intensity.h"
#include "engine/map/terrain/terraintypes.h"

#include "base/rtl/assertion.h"
#include "engine/gr/grmatrix.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

const uint32_t INTENSITY_CHUNK = 32;

// MathRsqrtFast by its own table, inline: the bake takes nine roots per vertex of the map, and
// the call into the runtime cost it most of its time.
inline float IntensityRsqrt(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>(MathRsqrtTable[(bits >> 16) & 255] - ((bits >> 24) << 23) + 0x5E800000u);
}

inline Vec3 IntensityScale(const Vec3& v, float factor) {
    return {v.x * factor, v.y * factor, v.z * factor};
}

// normalise((c - b) x (a - b)), normalised once more as the lighting always has (the second
// MathNormalizeFast3, whose length is never zero here: the cross has a z of 96 squared).
Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = GrVec3Cross(GrVec3Sub(c, b), GrVec3Sub(a, b));
    n = IntensityScale(n, IntensityRsqrt(n.x * n.x + n.y * n.y + n.z * n.z));
    return IntensityScale(n, IntensityRsqrt(n.x * n.x + n.y * n.y + n.z * n.z));
}

// VertexIntensity's arithmetic for four vertices in SSE lanes: its chain of roots is long, and one
// vertex at a time the processor waits on it. Lane for lane the same operations in the same order,
// so the bytes equal VertexIntensity's.
struct IntensityLanes {
    __m128 x, y, z;
};

inline IntensityLanes LanesSub(const IntensityLanes& a, const IntensityLanes& b) {
    return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}

inline IntensityLanes LanesScale(const IntensityLanes& v, __m128 factor) {
    return {_mm_mul_ps(v.x, factor), _mm_mul_ps(v.y, factor), _mm_mul_ps(v.z, factor)};
}

inline __m128 LanesLengthSq(const IntensityLanes& v) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z));
}

inline __m128 LanesRsqrt(__m128 v) {
    const __m128i bits = _mm_castps_si128(v);
    alignas(16) uint32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(255)));
    const __m128i table = _mm_setr_epi32(int32_t(MathRsqrtTable[index[0]]), int32_t(MathRsqrtTable[index[1]]),
                                         int32_t(MathRsqrtTable[index[2]]), int32_t(MathRsqrtTable[index[3]]));
    const __m128i exponent = _mm_slli_epi32(_mm_srli_epi32(bits, 24), 23);
    return _mm_castsi128_ps(_mm_add_epi32(_mm_sub_epi32(table, exponent), _mm_set1_epi32(0x5E800000)));
}

inline IntensityLanes LanesTriangleNormal(const IntensityLanes& a, const IntensityLanes& b, const IntensityLanes& c) {
    const IntensityLanes e = LanesSub(c, b), f = LanesSub(a, b);
    IntensityLanes n = {_mm_sub_ps(_mm_mul_ps(e.y, f.z), _mm_mul_ps(e.z, f.y)),
                        _mm_sub_ps(_mm_mul_ps(e.z, f.x), _mm_mul_ps(e.x, f.z)),
                        _mm_sub_ps(_mm_mul_ps(e.x, f.y), _mm_mul_ps(e.y, f.x))};
    n = LanesScale(n, LanesRsqrt(LanesLengthSq(n)));
    return LanesScale(n, LanesRsqrt(LanesLengthSq(n)));
}

// VertexIntensity of four vertices, the heights of each lane's vertex and neighbours in lanes,
// as four bytes in lane order.
uint32_t LanesIntensity(__m128 hc, __m128 hu, __m128 hl, __m128 hr, __m128 hd, const Vec3& lightDir) {
    const __m128 zero = _mm_setzero_ps(), near = _mm_set1_ps(XY_DIST), far = _mm_set1_ps(-XY_DIST);
    const IntensityLanes u{zero, far, hu}, l{far, zero, hl}, c{zero, zero, hc}, r{near, zero, hr}, d{zero, near, hd};
    const IntensityLanes na = LanesTriangleNormal(u, c, l);
    const IntensityLanes nb = LanesTriangleNormal(u, r, c);
    const IntensityLanes nc = LanesTriangleNormal(l, c, d);
    const IntensityLanes nd = LanesTriangleNormal(c, r, d);
    const IntensityLanes s{_mm_add_ps(_mm_add_ps(_mm_add_ps(na.x, nb.x), nc.x), nd.x),
                           _mm_add_ps(_mm_add_ps(_mm_add_ps(na.y, nb.y), nc.y), nd.y),
                           _mm_add_ps(_mm_add_ps(_mm_add_ps(na.z, nb.z), nc.z), nd.z)};
    const __m128 rs = LanesRsqrt(LanesLengthSq(s));
    const __m128 dot = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s.x, rs), _mm_set1_ps(lightDir.x)),
                                  _mm_mul_ps(_mm_mul_ps(s.z, rs), _mm_set1_ps(lightDir.z)));
    // std::min(1, std::max(0, dot)): both keep their second argument on a tie or NaN, as these do.
    const __m128 t = _mm_min_ps(_mm_max_ps(dot, zero), _mm_set1_ps(1.0f));
    const __m128 lit = _mm_sub_ps(_mm_set1_ps(1.0f), t);
    const __m128 dark = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(lit, lit), lit), lit);
    const __m128 value = _mm_mul_ps(_mm_set1_ps(255.0f), _mm_sub_ps(_mm_set1_ps(1.0f), dark));
    // MathRoundToUnsigned in lanes: the value, within 0 to 255, added to 1.5 x 2^23 leaves its
    // nearest integer in the low mantissa bits.
    const __m128i rounded =
        _mm_and_si128(_mm_castps_si128(_mm_add_ps(value, _mm_set1_ps(12582912.0f))), _mm_set1_epi32(0x3FFFFF));
    const __m128i words = _mm_packs_epi32(rounded, rounded);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

size_t ChunkMajorIndex(uint32_t chunksX, uint32_t x, uint32_t y) {
    return (size_t(y / INTENSITY_CHUNK) * chunksX + x / INTENSITY_CHUNK) * INTENSITY_CHUNK * INTENSITY_CHUNK +
           (y % INTENSITY_CHUNK) * INTENSITY_CHUNK + x % INTENSITY_CHUNK;
}

// Row y of the chunk-major heights into row[1..width], its end heights repeated at row[0] and
// row[width + 1]: a vertex at the edge is its own neighbour there, and the lanes of the left and
// right neighbours become plain loads.
void GatherRow(const uint8_t* heights, uint32_t chunksX, uint32_t y, float* row) {
    const uint32_t width = chunksX * INTENSITY_CHUNK;
    for (uint32_t cx = 0; cx < chunksX; ++cx)
        std::memcpy(row + 1 + cx * INTENSITY_CHUNK,
                    heights + ChunkMajorIndex(chunksX, cx * INTENSITY_CHUNK, y) * sizeof(float),
                    INTENSITY_CHUNK * sizeof(float));
    row[0] = row[1];
    row[width + 1] = row[width];
}

}  // namespace

uint32_t VertexIntensity(float hc, float hu, float hl, float hr, float hd, const Vec3& lightDir) {
    const Vec3 u{0, -XY_DIST, hu}, l{-XY_DIST, 0, hl}, c{0, 0, hc}, r{XY_DIST, 0, hr}, d{0, XY_DIST, hd};
    const Vec3 na = TriangleNormal(u, c, l);
    const Vec3 nb = TriangleNormal(u, r, c);
    const Vec3 nc = TriangleNormal(l, c, d);
    const Vec3 nd = TriangleNormal(c, r, d);
    const Vec3 s{na.x + nb.x + nc.x + nd.x, na.y + nb.y + nc.y + nd.y, na.z + nb.z + nc.z + nd.z};
    const float rs = IntensityRsqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    const float dot = s.x * rs * lightDir.x + s.z * rs * lightDir.z;
    const float t = std::min(1.0f, std::max(0.0f, dot));
    const float dark = (1 - t) * (1 - t) * (1 - t) * (1 - t);
    return MathRoundToUnsigned(255.0f * (1 - dark));
}

void TerrainBakeIntensities(const uint32_t dims[2], const Vec3& lightDir, const uint8_t* heights, uint8_t* out) {
    ASSERT_MSG(lightDir.y == 0, "lightDir.y == 0");
    ASSERT_MSG(dims[0] % INTENSITY_CHUNK == 0 && dims[1] % INTENSITY_CHUNK == 0, "dims % CHUNK_SIZE == 0");
    const uint32_t chunksX = dims[0] / INTENSITY_CHUNK;
    const size_t stride = dims[0] + 2;
    // Rows y - 1, y and y + 1 in turn: row r is kept in slot r % 3.
    std::vector<float> rows(3 * stride);
    auto slot = [&](uint32_t r) { return rows.data() + (r % 3) * stride; };
    GatherRow(heights, chunksX, 0, slot(0));
    for (uint32_t y = 0; y < dims[1]; ++y) {
        if (y + 1 < dims[1])
            GatherRow(heights, chunksX, y + 1, slot(y + 1));
        const float* up = slot(y > 0 ? y - 1 : y);
        const float* mid = slot(y);
        const float* down = slot(y + 1 < dims[1] ? y + 1 : y);
        for (uint32_t x = 0; x < dims[0]; x += 4) {
            const uint32_t values =
                LanesIntensity(_mm_loadu_ps(mid + 1 + x), _mm_loadu_ps(up + 1 + x), _mm_loadu_ps(mid + x),
                               _mm_loadu_ps(mid + 2 + x), _mm_loadu_ps(down + 1 + x), lightDir);
            // Four vertices of a row never straddle a chunk: they are consecutive in `out` too.
            std::memcpy(out + ChunkMajorIndex(chunksX, x, y), &values, sizeof(values));
        }
    }
}
