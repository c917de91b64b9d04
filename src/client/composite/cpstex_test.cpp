// Blits of component textures into blit texture 1, checked against the same rectangles painted
// with Pillow.
#include "client/composite/cpstex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/const/constchar.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtextureint.h"
#include "testkit/linux.h"

namespace {

const uint32_t BLIT = 1;
const uint32_t SOURCE_SIDE = 512;

// Component `component`'s texture: red and green count the texel's column and row, blue names
// the component.
uint32_t Texel(uint32_t component, uint32_t u, uint32_t v) {
    // Columns and rows wrap at 256, so texel (300, 7) of component 1 has red 44, green 7 and blue
    // 50. Blue fits its byte up to component 7, which gives 230; a larger number would spill into
    // green.
    return 0xFF000000u | (u & 255) << 16 | (v & 255) << 8 | (30 * component + 20);
}

HGrTexture ComponentTexture(uint32_t component) {
    Coord2u dims(SOURCE_SIDE, SOURCE_SIDE);
    ImgLevels bits = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(bits[0]);
    for (uint32_t v = 0; v < SOURCE_SIDE; ++v)
        for (uint32_t u = 0; u < SOURCE_SIDE; ++u)
            pixels[v * SOURCE_SIDE + u] = Texel(component, u, v);
    HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB8888, dims, 1, GR_TEXTURE_ENABLE_MODIFICATION);
    GrImageFree(bits);
    return texture;
}

// Pillow's picture of the blit texture: each component's texture pasted, in component order, from
// the corner of the rectangles' bounding box into each rectangle; RGB bytes, black elsewhere.
std::string PillowPicture(uint32_t profession, uint32_t sex, uint32_t resolution, uint32_t side) {
    // Builds a JSON array with one entry per component. A component without rectangles still adds
    // an empty list, because the script takes the component number from the position in the array.
    std::string rects = "[";
    for (uint32_t component = 0; component < COMPOSITE_COMPONENTS; ++component) {
        uint32_t count = 0;
        const ConstCompositeRect* list = ConstCompositeGetBlitInfo(profession, sex, BLIT, component, &count);
        rects += component ? ",[" : "[";
        for (uint32_t i = 0; i < count; ++i)
            rects += (i ? ",[" : "[") + std::to_string(list[i].x0) + "," + std::to_string(list[i].y0) + "," +
                     std::to_string(list[i].x1) + "," + std::to_string(list[i].y1) + "]";
        rects += "]";
    }
    rects += "]";
    // The script repeats Texel's formula and the order of arithmetic in CompositeBlitRects: divide
    // by s first, then subtract the box corner. Where rectangles overlap, the later component wins
    // in both pictures, so the two loops must keep the same order.
    const std::string script = R"(
import json, sys
from PIL import Image
rects, s, side = json.loads(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
out = Image.new("RGB", (side, side))
for c, boxes in enumerate(rects):
    if not boxes:
        continue
    src = Image.new("RGB", (512, 512))
    src.putdata([(u & 255, v & 255, 30 * c + 20) for v in range(512) for u in range(512)])
    ox, oy = min(b[0] for b in boxes) // s, min(b[1] for b in boxes) // s
    for x0, y0, x1, y1 in boxes:
        x0, y0, x1, y1 = x0 // s, y0 // s, x1 // s, y1 // s
        out.paste(src.crop((x0 - ox, y0 - oy, x1 - ox, y1 - oy)), (x0, y0))
sys.stdout.buffer.write(out.tobytes())
)";
    // The script's divisor is 1 + resolution, which gives 1 and 2 and so matches
    // COMPOSITE_RESOLUTION_DIVISOR for the two resolutions.
    LinuxResult result =
        LinuxRun({"python3", "python3-pil"}, "python3 -c " + LinuxQuote(script) + " " + LinuxQuote(rects) + " " +
                                                 std::to_string(1 + resolution) + " " + std::to_string(side));
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

class CpsTex : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        // This setting is not tied to the fixture object, so TearDown has to switch it back on for
        // later tests.
        GrTextureSetThrottle(false);
    }
    void TearDown() override {
        GrTextureSetThrottle(true);
        // The context is taken out of use before it is destroyed, so the current context never
        // points at a dead one.
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

// Paints the components into one blit texture and compares every pixel with Pillow's picture, for
// two pairs of profession and sex at both resolutions.
TEST_F(CpsTex, ComponentsLandInTheirRectanglesFromTheBoxCorner) {
    struct Case {
        uint32_t profession, sex, resolution;
    } cases[] = {{0, 0, 0}, {0, 0, 1}, {10, 1, 0}, {10, 1, 1}};
    for (const Case& c : cases) {
        HGrTexture blit = CompositeCreateBlitTexture(BLIT, c.resolution, GR_TEXTURE_ENABLE_MODIFICATION);
        // The pointer is fetched once, before the blits, and read after them, so the blit
        // texture's handle must stay open until the comparison is done.
        CIGrTexture2dData* data = IGrTexture2dOf(IGrTextureGet(blit));
        ASSERT_TRUE(data);
        uint32_t side = 512 >> c.resolution;
        ASSERT_EQ(side, data->m_dims.x);
        ASSERT_EQ(side, data->m_dims.y);
        EXPECT_EQ(uint32_t(GR_FORMAT_XRGB8888), data->m_format);
        for (uint32_t component = 0; component < COMPOSITE_COMPONENTS; ++component) {
            HGrTexture texture = ComponentTexture(component);
            CompositeBlitRects(blit, texture, c.profession, c.sex, BLIT, component, c.resolution, 0);
            HandleClose(texture);
        }
        std::string expected = PillowPicture(c.profession, c.sex, c.resolution, side);
        // Pillow writes three bytes per pixel. A failed script gives a short string, and stopping
        // here keeps the loop below from reading past its end.
        ASSERT_EQ(size_t(side) * side * 3, expected.size());
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                uint32_t pixel;
                // Takes four bytes per pixel and rows without padding, so pixel (x, y) lies at 4 *
                // (y * side + x).
                std::memcpy(&pixel, data->m_bits[0] + 4 * (y * side + x), 4);
                const uint8_t* rgb = reinterpret_cast<const uint8_t*>(expected.data()) + 3 * (y * side + x);
                // Packs Pillow's red, green and blue bytes in the order of XRGB 8888: 44, 7, 50
                // becomes 0x2C0732.
                uint32_t want = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
                // The top byte carries no colour in this format and is masked off. Every mismatch
                // is counted, but just the first five are printed.
                if ((pixel & 0xFFFFFF) != want && wrong++ < 5)
                    ADD_FAILURE() << c.profession << " " << c.resolution << " at " << x << "," << y << ": " << std::hex
                                  << pixel << " != " << want;
            }
        EXPECT_EQ(0u, wrong);
        HandleClose(blit);
    }
}

// The rectangles are chosen so that the box's corners come from different ones. With two, x0 = 40
// and y1 = 400 come from the second while y0 = 50 and x1 = 300 stay from the first; the third then
// lowers y0 alone, to 10. A count of 0 returns the starting value.
TEST(CpsTexBox, TheBoxTakesTheSmallestCornerAndTheLargestFarSideOfAnyRectangle) {
    const ConstCompositeRect rects[] = {{100, 50, 300, 150}, {40, 90, 120, 400}, {60, 10, 90, 20}};
    struct Case {
        uint32_t count;
        ConstCompositeRect box;
    } cases[] = {{0, {512, 256, 0, 0}}, {1, {100, 50, 300, 150}}, {2, {40, 50, 300, 400}}, {3, {40, 10, 300, 400}}};
    for (const Case& c : cases) {
        ConstCompositeRect box = CompositeBoundingBox(rects, c.count, ConstCompositeDims{512, 256});
        EXPECT_EQ(c.box.x0, box.x0) << c.count;
        EXPECT_EQ(c.box.y0, box.y0) << c.count;
        EXPECT_EQ(c.box.x1, box.x1) << c.count;
        EXPECT_EQ(c.box.y1, box.y1) << c.count;
    }
}

// Half resolution halves both sides and leaves the format alone: blit texture 0 goes from 512 x
// 256 to 256 x 128 and stays RGB565.
TEST_F(CpsTex, BlitTexturesHaveTheirSizesAndFormats) {
    struct Case {
        uint32_t blit, resolution, width, height, format;
    } cases[] = {{0, 0, 512, 256, GR_FORMAT_RGB565}, {0, 1, 256, 128, GR_FORMAT_RGB565},
                 {1, 1, 256, 256, GR_FORMAT_XRGB8888}, {2, 0, 256, 128, GR_FORMAT_DXT1},
                 {2, 1, 128, 64, GR_FORMAT_DXT1}};
    for (const Case& c : cases) {
        HGrTexture texture = CompositeCreateBlitTexture(c.blit, c.resolution, GR_TEXTURE_ENABLE_MODIFICATION);
        CIGrTexture2dData* data = IGrTexture2dOf(IGrTextureGet(texture));
        ASSERT_TRUE(data);
        EXPECT_EQ(c.width, data->m_dims.x) << c.blit;
        EXPECT_EQ(c.height, data->m_dims.y) << c.blit;
        EXPECT_EQ(c.format, data->m_format) << c.blit;
        HandleClose(texture);
    }
}

}  // namespace
