// A shore line's geometry: its normals, its texture's size and the strip of foam it lays inside
// one block.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grimage.h"
#include "engine/map/shore/shoreint.h"

namespace {

// Turns a shore line's points into foam triangles for one map block. ShoreBuildGeoset runs
// ShoreBuildStrip over the points and hands the result to the graphics core. The strip takes its
// sideways direction from ShoreGetNormal and its width and texture scale from the size that
// ShoreChainGetTextureSize looks up once per line. A segment belongs to the block in which it
// starts, so neighbouring blocks neither repeat nor drop one.
const uint32_t SHORE_DEFAULT_TEXTURE_SIDE = 128;
// 112 texels of the texture span one tile of 96 world units.
const float SHORE_TEXELS_PER_TILE = 112.0f;
// White with zero alpha: across the strip the alpha changes and the colour does not.
const uint32_t SHORE_OUTER_COLOR = 0x00FFFFFF;
// A strip stops short of what 16-bit indices reach.
const uint32_t SHORE_MAX_VERTICES = 65532;

// Half open, so a point on a shared edge belongs to one block: x = 3072 is in the second block,
// not the first.
bool InBlock(const MapRect& r, const Vec2& p) {
    return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1;
}

struct StripBuilder {
    const Vec2* points;
    uint32_t count;
    bool loop;
    float height;
    float width;
    float slope;
    uint32_t innerColor;
    TArray<ShoreVertex>* vertices;

    // The outer and inner vertex at point `index`; an open chain's ends are transparent.
    void AddPair(uint32_t index, float u) {
        Vec2 n = ShoreGetNormal(points, count, loop, index);
        const Vec2& p = points[index];
        float z = height - 1;
        // For height 10 the inner edge is at z = 9 and the outer one at 9 + 96 * (-4.5 / 96) =
        // 4.5.
        vertices->Add({{p.x + width * n.x, p.y + width * n.y, z + width * slope}, SHORE_OUTER_COLOR, {u, 1}});
        bool end = !loop && (index == 0 || index == count - 1);
        uint32_t color = end ? innerColor & 0x00FFFFFF : innerColor;
        vertices->Add({{p.x, p.y, z}, color, {u, 0}});
    }
};

// The z of the unit normal of (c - b) x (a - b). A triangle without area yields 0 and is left as
// it is.
float CrossZ(const ShoreVertex& a, const ShoreVertex& b, const ShoreVertex& c) {
    float ex = c.position[0] - b.position[0], ey = c.position[1] - b.position[1], ez = c.position[2] - b.position[2];
    float fx = a.position[0] - b.position[0], fy = a.position[1] - b.position[1], fz = a.position[2] - b.position[2];
    float x = ey * fz - ez * fy, y = ez * fx - ex * fz, z = ex * fy - ey * fx;
    float lengthSq = x * x + y * y + z * z;
    return lengthSq > 0 ? z * MathRsqrtFast(lengthSq) : 0;
}

}  // namespace

Vec2 ShoreGetNormal(const Vec2* points, uint32_t count, bool loop, uint32_t index) {
    ASSERT_MSG(loop || index < count, "loop || index < pointCount");
    const int32_t n = int32_t(count);
    const int32_t at = loop ? int32_t(index % count) : int32_t(index);
    // Two segments on each side are averaged, but one on each side in loops of fewer than 8
    // points.
    const int32_t half = loop && count < 8 ? 1 : 2;
    Vec2 sum = {0, 0};
    for (int32_t s = at - half; s < at + half; ++s) {
        int32_t segment = s;
        if (loop)
            segment = ((s % n) + n) % n;
        else if (s < 0)
            continue;
        // Segment n - 1 has no end point in the array. This skips it for loops too, so a loop's
        // closing segment does not count.
        if (segment + 1 >= n)
            continue;
        // The segment turned a quarter to the left, longer segments weighing more.
        sum.x -= points[segment + 1].y - points[segment].y;
        sum.y += points[segment + 1].x - points[segment].x;
    }
    Vec2 normal;
    MathNormalizeCopy2(&normal, sum);
    return normal;
}

Coord2u ShoreChainGetTextureSize(CShoreChain* chain) {
    if (chain->textureSize.x)
        return chain->textureSize;
    ASSERT_MSG(chain->texture.Count(), "m_texture");
    uint32_t format;
    Coord2u dims;
    uint32_t levels;
    // A zero width counts as a failure: it would divide by zero in the strip and also read as "not
    // asked yet" in the cache.
    if (!GrImageLoadFile(chain->texture.Ptr(), nullptr, nullptr, &format, &dims, &levels) || !dims.x) {
        dims = {SHORE_DEFAULT_TEXTURE_SIDE, SHORE_DEFAULT_TEXTURE_SIDE};
        LogMsg(2, "Could not get texture dimensions for shore texture.\n");
    }
    chain->textureSize = dims;
    return dims;
}

// Appends to both arrays, which should come in empty: the result and the turning pass look at
// their whole contents.
bool ShoreBuildStrip(const MapRect& block, const Vec2* points, uint32_t count, float height, bool loop,
                     const Coord2u& textureSize, float opacity, TArray<ShoreVertex>* vertices,
                     TArray<uint16_t>* indices) {
    ASSERT_MSG(points, "points");
    ASSERT_MSG(count >= 2, "pointCount >= 2");
    StripBuilder strip = {points, count, loop, height, 0, 0, 0, vertices};
    // A texture 112 high gives a width of 96 units, one 128 high about 109.7.
    strip.width = float(textureSize.y) * SHORE_TILE / SHORE_TEXELS_PER_TILE;
    strip.slope = ((height - 1) * 0.5f - (height - 1)) / strip.width;
    // Opacity must lie in 0..1 for the alpha to fit its byte; 0.75 gives 191.
    strip.innerColor = uint32_t(std::floor(opacity * 255.0f)) << 24 | 0x00FFFFFF;
    float u = 0;
    bool runOpen = false;  // the last quad waits for the vertices of the next point
    const uint32_t segments = loop ? count : count - 1;
    for (uint32_t i = 0; i < segments; ++i) {
        if (!InBlock(block, points[i]))
            continue;
        if (vertices->Count() + 6 > SHORE_MAX_VERTICES) {
            // The last quad already refers to a pair not yet written, so it is added before
            // stopping.
            if (runOpen)
                strip.AddPair(i, u);
            break;
        }
        uint32_t next = (i + 1) % count;
        uint32_t k = vertices->Count();
        strip.AddPair(i, u);
        float dx = points[next].x - points[i].x, dy = points[next].y - points[i].y;
        // 96 units of shore advance u by 112 / 128 = 0.875 on a texture 128 wide. Skipped segments
        // add nothing, so u starts at 0 in each block.
        u += MathSqrt(dx * dx + dy * dy) / SHORE_TILE * SHORE_TEXELS_PER_TILE / float(textureSize.x);
        // k and k + 1 are this point's outer and inner vertices, k + 2 and k + 3 those of the next
        // point, which follow later.
        const uint16_t quad[6] = {uint16_t(k), uint16_t(k + 3), uint16_t(k + 1),
                                  uint16_t(k), uint16_t(k + 2), uint16_t(k + 3)};
        indices->AddRange(quad, 6);
        // A run ends at the last segment or where the next one starts outside the block.
        runOpen = i + 1 < segments && InBlock(block, points[next]);
        if (!runOpen)
            strip.AddPair(next, u);
    }
    if (!vertices->Count())
        return false;
    // Each quad's second triangle must face up: swapping its first two corners turns it.
    for (uint32_t q = 0; q < indices->Count(); q += 6) {
        ShoreVertex* v = vertices->Ptr();
        uint32_t a = (*indices)[q + 3], b = (*indices)[q + 4], c = (*indices)[q + 5];
        if (CrossZ(v[a], v[b], v[c]) > 0) {
            // Whole vertices trade places, not indices, so the quad's first triangle and a
            // neighbour sharing the pair change as well.
            ShoreVertex swap = v[a];
            v[a] = v[b];
            v[b] = swap;
        }
    }
    return true;
}

HGrGeoset ShoreBuildGeoset(const MapRect& block, const Vec2* points, uint32_t count, float height, bool loop,
                           const Coord2u& textureSize, float opacity) {
    TArray<ShoreVertex> vertices;
    TArray<uint16_t> indices;
    if (!ShoreBuildStrip(block, points, count, height, loop, textureSize, opacity, &vertices, &indices))
        return nullptr;
    // The format flags must match ShoreVertex: position, colour, one texture coordinate pair.
    return GrGeosetCreate(vertices.Count(), GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1), vertices.Ptr(),
                          indices.Count(), indices.Ptr(), 0);
}
