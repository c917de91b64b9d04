// Implements the DXT5 alpha sampling of imgsample.h.
#include "engine/gr/img/imgsample.h"

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"

uint32_t ImgSampleDxt5(const uint8_t* bits, uint32_t format, const Coord2u& dims, const ImgUv& uv) {
    ASSERT(bits);
    ASSERT(format == GR_FORMAT_DXT5);
    ASSERT(dims.x && dims.y);
    ASSERT(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
    // Scaling by the size minus one puts coordinate 1 on the last texel, so the block lookup stays
    // inside the level.
    uint32_t x = MathFloorToUnsigned(uv.x * float(dims.x - 1));
    uint32_t y = MathFloorToUnsigned(uv.y * float(dims.y - 1));
    const uint8_t* block = bits + (size_t(x / 4) + size_t(y / 4) * ((dims.x + 3) / 4)) * 16;
    uint64_t indices = 0;
    // Loading from byte 7 down leaves byte 2 lowest, where texel 0 has its three bits.
    for (int i = 5; i >= 0; --i)
        indices = indices << 8 | block[2 + i];
    uint32_t m = uint32_t(indices >> (3 * ((y % 4) * 4 + x % 4))) & 7;
    uint32_t a0 = block[0], a1 = block[1];
    if (m == 0)
        return a0;
    if (m == 1)
        return a1;
    // With a0 = 200, a1 = 10 and m = 2 this is 1213 / 7 = 173; adding 3 rounds to nearest.
    if (a1 < a0)
        return ((m - 1) * a1 + (8 - m) * a0 + 3) / 7;
    if (m == 6)
        return 0;
    if (m == 7)
        return 255;
    return ((m - 1) * a1 + (6 - m) * a0 + 2) / 5;
}
