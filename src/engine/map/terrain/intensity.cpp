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

// VertexIntensity's arithmetic for the 32 vertices of a chunk row, four in each SSE lane group.
// Lane for lane the same operations in the same order, so the bytes equal VertexIntensity's; what
// the lanes leave out are only products with a zero coordinate, which change no value (at most
// the sign of a zero that is squared or clamped away later).
const uint32_t INTENSITY_GROUPS = INTENSITY_CHUNK / 4;
const uint32_t INTENSITY_TRIANGLES = 4 * INTENSITY_GROUPS;

// MathRsqrtFast of every lane of `count` vectors, in place. SSE2 has no gather: the table indices
// of all the vectors go to memory first and the loads follow back to back, so that they wait on
// none of the arithmetic and the processor overlaps them (one vector at a time, the bake waited
// on each lookup).
template <uint32_t COUNT>
inline void LanesRsqrt(__m128* values) {
    alignas(16) uint32_t index[4 * COUNT];
    for (uint32_t k = 0; k < COUNT; ++k)
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 4 * k),
                        _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(values[k]), 16), _mm_set1_epi32(255)));
    alignas(16) uint32_t table[4 * COUNT];
    for (uint32_t i = 0; i < 4 * COUNT; ++i)
        table[i] = MathRsqrtTable[index[i]];
    for (uint32_t k = 0; k < COUNT; ++k) {
        const __m128i bits = _mm_castps_si128(values[k]);
        const __m128i exponent = _mm_slli_epi32(_mm_srli_epi32(bits, 24), 23);
        const __m128i entry = _mm_load_si128(reinterpret_cast<const __m128i*>(table + 4 * k));
        values[k] = _mm_castsi128_ps(_mm_add_epi32(_mm_sub_epi32(entry, exponent), _mm_set1_epi32(0x5E800000)));
    }
}

inline __m128 LanesLengthSq(__m128 x, __m128 y, __m128 z) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
}

// The four triangles of VertexIntensity have their corners one tile from the centre, so each cross
// product is (x, y, XY_DIST^2) with x and y tile lengths times height differences. For the first,
// (l - c) x (u - c), y = (hl - hc) * 0 - (-XY_DIST) * (hu - hc). The lanes take that short form:
// rounding is symmetric, so a negated product is the product negated, and the values agree.
struct TriangleLanes {
    __m128 x[INTENSITY_TRIANGLES], y[INTENSITY_TRIANGLES], z[INTENSITY_TRIANGLES];
};

void LanesCrossProducts(const float* up, const float* mid, const float* down, TriangleLanes* t) {
    const __m128 dist = _mm_set1_ps(XY_DIST);
    for (uint32_t g = 0; g < INTENSITY_GROUPS; ++g) {
        const __m128 hc = _mm_loadu_ps(mid + 1 + 4 * g), hu = _mm_loadu_ps(up + 1 + 4 * g),
                     hl = _mm_loadu_ps(mid + 4 * g), hr = _mm_loadu_ps(mid + 2 + 4 * g),
                     hd = _mm_loadu_ps(down + 1 + 4 * g);
        const __m128 left = _mm_mul_ps(dist, _mm_sub_ps(hl, hc));
        const __m128 right = _mm_mul_ps(dist, _mm_sub_ps(hc, hr));
        __m128* x = t->x + 4 * g;
        __m128* y = t->y + 4 * g;
        // (u, c, l), (u, r, c), (l, c, d) and (c, r, d), in VertexIntensity's order.
        x[0] = left;
        y[0] = _mm_mul_ps(dist, _mm_sub_ps(hu, hc));
        x[1] = right;
        y[1] = _mm_sub_ps(_mm_mul_ps(dist, _mm_sub_ps(hu, hr)), right);
        x[2] = left;
        y[2] = _mm_xor_ps(_mm_mul_ps(dist, _mm_sub_ps(hd, hc)), _mm_set1_ps(-0.0f));
        x[3] = right;
        y[3] = _mm_sub_ps(right, _mm_mul_ps(dist, _mm_sub_ps(hd, hr)));
    }
}

// TriangleNormal's two normalisations of every triangle.
void LanesNormalize(TriangleLanes* t) {
    const float side = XY_DIST * XY_DIST;
    __m128 scale[INTENSITY_TRIANGLES];
    for (uint32_t k = 0; k < INTENSITY_TRIANGLES; ++k)
        scale[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(t->x[k], t->x[k]), _mm_mul_ps(t->y[k], t->y[k])),
                              _mm_set1_ps(side * side));
    LanesRsqrt<INTENSITY_TRIANGLES>(scale);
    for (uint32_t k = 0; k < INTENSITY_TRIANGLES; ++k) {
        t->x[k] = _mm_mul_ps(t->x[k], scale[k]);
        t->y[k] = _mm_mul_ps(t->y[k], scale[k]);
        t->z[k] = _mm_mul_ps(_mm_set1_ps(side), scale[k]);
        scale[k] = LanesLengthSq(t->x[k], t->y[k], t->z[k]);
    }
    LanesRsqrt<INTENSITY_TRIANGLES>(scale);
    for (uint32_t k = 0; k < INTENSITY_TRIANGLES; ++k) {
        t->x[k] = _mm_mul_ps(t->x[k], scale[k]);
        t->y[k] = _mm_mul_ps(t->y[k], scale[k]);
        t->z[k] = _mm_mul_ps(t->z[k], scale[k]);
    }
}

inline __m128 LanesSum4(const __m128* v) {
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(v[0], v[1]), v[2]), v[3]);
}

// VertexIntensity of a chunk row's 32 vertices, whose heights `mid` holds from mid[1] on, with
// the left and right neighbours beside them and those above and below in `up` and `down`.
void ChunkRowIntensities(const float* up, const float* mid, const float* down, const Vec3& lightDir, uint8_t* out) {
    TriangleLanes t;
    LanesCrossProducts(up, mid, down, &t);
    LanesNormalize(&t);
    __m128 sx[INTENSITY_GROUPS], sz[INTENSITY_GROUPS], rs[INTENSITY_GROUPS];
    for (uint32_t g = 0; g < INTENSITY_GROUPS; ++g) {
        sx[g] = LanesSum4(t.x + 4 * g);
        sz[g] = LanesSum4(t.z + 4 * g);
        rs[g] = LanesLengthSq(sx[g], LanesSum4(t.y + 4 * g), sz[g]);
    }
    LanesRsqrt<INTENSITY_GROUPS>(rs);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (uint32_t g = 0; g < INTENSITY_GROUPS; ++g) {
        const __m128 dot = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(sx[g], rs[g]), _mm_set1_ps(lightDir.x)),
                                      _mm_mul_ps(_mm_mul_ps(sz[g], rs[g]), _mm_set1_ps(lightDir.z)));
        // std::min(1, std::max(0, dot)): both keep their second argument on a tie or NaN, as these do.
        const __m128 lit = _mm_sub_ps(one, _mm_min_ps(_mm_max_ps(dot, zero), one));
        const __m128 dark = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(lit, lit), lit), lit);
        const __m128 value = _mm_mul_ps(_mm_set1_ps(255.0f), _mm_sub_ps(one, dark));
        // MathRoundToUnsigned in lanes: the value, within 0 to 255, added to 1.5 x 2^23 leaves its
        // nearest integer in the low mantissa bits.
        const __m128i rounded =
            _mm_and_si128(_mm_castps_si128(_mm_add_ps(value, _mm_set1_ps(12582912.0f))), _mm_set1_epi32(0x3FFFFF));
        const __m128i words = _mm_packs_epi32(rounded, rounded);
        const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        std::memcpy(out + 4 * g, &bytes, sizeof(bytes));
    }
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
        // A chunk row's vertices are consecutive in `out` too.
        for (uint32_t x = 0; x < dims[0]; x += INTENSITY_CHUNK)
            ChunkRowIntensities(up + x, mid + x, down + x, lightDir, out + ChunkMajorIndex(chunksX, x, y));
    }
}
