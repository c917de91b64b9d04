// Implements mappathoverlay.h.
#include "engine/map/mappathoverlay.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexture.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "engine/map/terrain/terrainlighting.h"

namespace {

// Turns the path tiles of the current map into a red texture laid over the terrain, and switches
// that overlay and the path outline on and off. Showing the overlay fetches the tile bytes, picks
// a square power-of-two image size, resamples the bytes into RGB 565 texels, makes a texture of
// them and gives it to the terrain. Hiding it builds nothing and just changes the terrain's
// display mode. The state between key presses lives in the map's `pathOverlayShown`.
const uint16_t RED_FULL = 0x7800;  // red 15 of 31
const uint32_t RED_SHIFT = 11;
const uint32_t RED_LEVELS = 15;
// Cell areas are counted in 1/(W x H) of a cell and weighted in 1/256.
const uint32_t WEIGHT_ONE = 256;

const float PATH_DEBUG_ALTITUDE_RADIUS = 10.0f;

// Fits MapGetAltitude to the callback PathToggleDebug takes, with the radius fixed, so the
// outline's points get their height from the map's own altitude query.
float PathDebugAltitude(const PathPosition& point) {
    return MapGetAltitude(point, PATH_DEBUG_ALTITUDE_RADIUS);
}

uint32_t Pow2AtLeast(uint32_t v) {
    uint32_t p = 1;
    // 33 gives 64, 32 stays 32 and 0 gives 1. `v` must not exceed 0x80000000, the largest power of
    // two `p` can hold.
    while (p < v)
        p <<= 1;
    return p;
}

// The length of [a0, a1) that lies in [b0, b1).
uint32_t Overlap(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1) {
    uint32_t lo = std::max(a0, b0);
    uint32_t hi = std::min(a1, b1);
    // Compared before subtracting: for ranges that do not meet, hi - lo would wrap to a huge
    // unsigned length.
    return hi > lo ? hi - lo : 0;
}

// One destination texel covers source x [X w, (X + 1) w) in units of 1/W of a cell; as w <= W it
// meets at most two cells on each axis.
uint16_t ResampleTexel(const uint32_t srcDims[2], const uint8_t* src, const uint32_t dstDims[2], uint32_t X,
                       uint32_t Y) {
    const uint32_t w = srcDims[0], h = srcDims[1], W = dstDims[0], H = dstDims[1];
    // With w = 3 and W = 4, texel X = 1 covers [3, 6): 1 unit of column 0, which is [0, 4), and 2
    // units of column 1, which is [4, 8).
    const uint32_t x0 = X * w, x1 = x0 + w, y0 = Y * h, y1 = y0 + h;
    uint64_t sum = 0;
    for (uint32_t row = y0 / H; row < h && row * H < y1; ++row) {
        const uint32_t oy = Overlap(y0, y1, row * H, (row + 1) * H);
        for (uint32_t column = x0 / W; column < w && column * W < x1; ++column) {
            const uint32_t ox = Overlap(x0, x1, column * W, (column + 1) * W);
            // Widened to 64 bits first, because the weighted area passes 32 bits once w * h
            // exceeds 2^24.
            sum += uint64_t(ox) * oy * WEIGHT_ONE * src[size_t(row) * w + column];
        }
    }
    // A texel is w by h units, so this is its full area; adding half of it before dividing rounds
    // to nearest.
    const uint64_t area = uint64_t(w) * h;
    const uint64_t value = (area / 2 + sum) / area;
    // A fully covered texel has value 256: (3840 + 128) >> 8 = 15. Half covered, 128 gives 2048 >>
    // 8 = 8, which is 7.5 rounded up.
    return uint16_t(((value * RED_LEVELS + WEIGHT_ONE / 2) >> 8) << RED_SHIFT);
}

}  // namespace

void MapResampleTileMap(const uint32_t srcDims[2], const uint8_t* src, const uint32_t dstDims[2], uint16_t* dst) {
    ASSERT_MSG(dstDims[0] >= srcDims[0] && dstDims[1] >= srcDims[1],
               "dstDims.x >= srcDims.x && dstDims.y >= srcDims.y");
    ASSERT_MSG(MathIsPow2(dstDims[0]) && MathIsPow2(dstDims[1]), "MathIsPow2(dstDims.x) && MathIsPow2(dstDims.y)");
    const bool sameSize = srcDims[0] == dstDims[0] && srcDims[1] == dstDims[1];
    for (uint32_t Y = 0; Y < dstDims[1]; ++Y) {
        for (uint32_t X = 0; X < dstDims[0]; ++X) {
            uint16_t& texel = dst[size_t(Y) * dstDims[0] + X];
            if (sameSize)
                texel = src[size_t(Y) * srcDims[0] + X] ? RED_FULL : 0;
            else
                texel = ResampleTexel(srcDims, src, dstDims, X, Y);
        }
    }
}

void MapTogglePathOverlay() {
    Map* map = MapGetCurrent();
    ASSERT(map);
    if (map->pathOverlayShown) {
        map->pathOverlayShown = 0;
    } else {
        uint32_t tileDims[2];
        TArray<uint8_t> tiles;
        PathGetTileMap(map->path, &map->params.rect.x0, tileDims, &tiles);
        // Both sides take the larger power of two, so a 33 x 20 grid gets a 64 x 64 image.
        const uint32_t side = std::max(Pow2AtLeast(tileDims[0]), Pow2AtLeast(tileDims[1]));
        const uint32_t imageDims[2] = {side, side};
        ImgLevels bits = GrImageAlloc(GR_FORMAT_RGB565, Coord2u(side, side), 1, nullptr);
        ASSERT_MSG(bits, "bits");
        MapResampleTileMap(tileDims, tiles.Ptr(), imageDims, reinterpret_cast<uint16_t*>(bits[0]));
        HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_RGB565, Coord2u(side, side), 1, 0);
        // The pixels are needed until the texture is made from them, and the local texture handle
        // until the terrain has been given it; each is released right after.
        GrImageFree(bits);
        TerrainSetOverlayTexture(map->terrain, texture);
        HandleClose(texture);
        map->pathOverlayShown = 1;
    }
    // Reached from both branches, so the display mode follows the flag just set.
    TerrainSetDisplayMode(map->terrain, map->pathOverlayShown ? 1 : 0);
}

void MapTogglePathDebug(uint32_t color) {
    Map* map = MapGetCurrent();
    ASSERT(map);
    PathToggleDebug(map->path, color, PathDebugAltitude);
}
