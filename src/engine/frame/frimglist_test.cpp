/*
 * Exercises image lists through their public functions: where an image lies on its page, how
 * indexes are recycled, when a second layer joins a page's material, how images are copied between
 * lists, and which arguments are refused. Placement is read back from the texture coordinates, the
 * identity of a page from the texture ids of its material, and pixels from a composed copy of an
 * image whose first texel is examined. Each test builds its own lists and closes them at its end,
 * so no list state passes from one test to the next.
 */
#include "engine/frame/frimglist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/frame/fr_test.h"
#include "testkit/death.h"

namespace {

// The textures of a material, by id.
std::vector<uint32_t> MaterialTextures(HGrMaterial material) {
    std::vector<uint32_t> ids;
    // The ids keep the order of the collage's textures, so comparing two results compares the
    // order of the layers as well as the pages.
    for (CIGrTexture* texture : IGrMaterialGet(material)->m_collage->m_textures)
        ids.push_back(IGrTextureGetId(texture));
    return ids;
}

}  // namespace

TEST(FrameImageListTest, ImagesLieInRowsOnPagesAndAreSampledHalfATexelInside) {
    // A side of 40 rounds up to 64, and a 64 x 64 page has room for one 40 x 40 image only, so
    // every index of this list is on a page of its own.
    HFrameImageList blank = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(40, 40));
    // A 256 x 128 page holds 8 x 4 = 32 images of this size. The 40 images asked for therefore run
    // past the art file's page, and indexes 32 to 39 lie on page 1.
    HFrameImageList art =
        FrameImageListCreate(GR_FORMAT_ARGB8888, 0, 0, Coord2u(32, 32), Coord2u(256, 128), L"icons.tga", 40);
    const struct {
        const char* what;
        HFrameImageList list;
        uint32_t index;
        float pageW, pageH, x, y, w, h;
        uint32_t samePageAs;  // an index on the same page
    } cases[] = {
        {"blank: one 40 x 40 image a 64 x 64 page", blank, 0, 64, 64, 0, 0, 40, 40, 0},
        {"blank: the next image on the next page", blank, 1, 64, 64, 0, 0, 40, 40, 1},
        {"art: 8 x 4 images a page, image 9 in row 1", art, 9, 256, 128, 32, 32, 32, 32, 0},
        {"art: image 33 on page 1 at (32, 0)", art, 33, 256, 128, 32, 0, 32, 32, 32},
    };
    // The blank list starts without images, so its indexes must be handed out before an image can
    // be asked for. The art list needs no such step: its 40 images count as allocated from the
    // start.
    for (uint32_t i = 0; i < 3; ++i)
        FrameImageListAllocIndex(blank);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 size, pos;
        HGrMaterial material = FrameImageListGetImage(c.list, c.index, &size, &pos);
        // Coordinates are fractions of the page, so multiplying by the page side gives texels.
        // Image 9 is column 9 % 8 = 1 of row 9 / 8 = 1: it starts at 32 + 0.5 and ends at 64 - 0.5
        // both ways.
        EXPECT_FLOAT_EQ(pos.x * c.pageW, c.x + 0.5f);
        EXPECT_FLOAT_EQ(pos.y * c.pageH, c.y + 0.5f);
        EXPECT_FLOAT_EQ((pos.x + size.x) * c.pageW, c.x + c.w - 0.5f);
        EXPECT_FLOAT_EQ((pos.y + size.y) * c.pageH, c.y + c.h - 0.5f);
        Vec2 otherSize, otherPos;
        HGrMaterial other = FrameImageListGetImage(c.list, c.samePageAs, &otherSize, &otherPos);
        // Each call answers a new material handle, so sharing a page shows in equal texture ids
        // and not in equal handles.
        EXPECT_EQ(MaterialTextures(material), MaterialTextures(other));
        HandleClose(material);
        HandleClose(other);
    }
    Vec2 s0, p0, s1, p1;
    // The loop only shows that images share pages. A list that put everything on one texture would
    // pass it, so images 0 and 33 are also checked to differ.
    HGrMaterial page0 = FrameImageListGetImage(art, 0, &s0, &p0);
    HGrMaterial page1 = FrameImageListGetImage(art, 33, &s1, &p1);
    EXPECT_NE(MaterialTextures(page0), MaterialTextures(page1));
    HandleClose(page0);
    HandleClose(page1);
    Vec2 dims;
    FrameImageListGetImageDims(&dims, art);
    EXPECT_EQ(dims.x, 32);
    EXPECT_EQ(dims.y, 32);
    // `dims` still holds 32 x 32 here, so the zeros below show that the call writes them for a
    // null list.
    FrameImageListGetImageDims(&dims, nullptr);
    EXPECT_EQ(dims.x, 0);
    EXPECT_EQ(dims.y, 0);
    HandleClose(blank);
    HandleClose(art);
}

// Free indexes come back like a stack: 5 and then 7 are released, so 7 and then 5 are handed out,
// and only then does the new index 8 extend the range.
TEST(FrameImageListTest, ReleasedIndexesAreReusedLastFirstAndCannotBeUsed) {
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(16, 16));
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(FrameImageListAllocIndex(list), i);
    FrameImageListReleaseIndex(list, 5);
    FrameImageListReleaseIndex(list, 7);
    Vec2 size, pos;
    // 7 is within the range handed out but released, while 8 was never handed out, so the two
    // calls trip different checks.
    EXPECT_ASSERTION(FrameImageListGetImage(list, 7, &size, &pos), "index != *ptr");
    EXPECT_ASSERTION(FrameImageListGetImage(list, 8, &size, &pos), "index < m_nextIndex");
    EXPECT_EQ(FrameImageListAllocIndex(list), 7u);
    EXPECT_EQ(FrameImageListAllocIndex(list), 5u);
    EXPECT_EQ(FrameImageListAllocIndex(list), 8u);
    HandleClose(list);
}

TEST(FrameImageListTest, WritingALayersFirstImageOnAPageRemakesThePagesMaterialWithIt) {
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(32, 32));
    FrameImageListAdd(list, GR_FORMAT_ARGB8888, 3, 0);
    EXPECT_ASSERTION(FrameImageListAdd(list, GR_FORMAT_ARGB8888, 3, 0), "layer < LAYERS");
    uint32_t index = FrameImageListAllocIndex(list);
    HGrTexture source = GrTestSolidTexture(0xFF102030);
    FrameImageListSetImageEx(list, index, source, Coord2u(0, 0), 0, 0);
    Vec2 size, pos;
    HGrMaterial before = FrameImageListGetImage(list, index, &size, &pos);
    // The list has two layers by now, but only layer 0 has been written on this page, so its
    // material holds one texture.
    ASSERT_EQ(MaterialTextures(before).size(), 1u);
    // Layer 1 (flags bit 1) gets its page texture now: the page's material takes both layers.
    FrameImageListSetImageEx(list, index, source, Coord2u(0, 0), 0, 2);
    HGrMaterial after = FrameImageListGetImage(list, index, &size, &pos);
    std::vector<uint32_t> textures = MaterialTextures(after);
    ASSERT_EQ(textures.size(), 2u);
    // Layer 0 keeps its texture and its place in front of the new one. `before` has to stay open
    // up to here because its ids are read again.
    EXPECT_EQ(textures[0], MaterialTextures(before)[0]);
    HandleClose(before);
    HandleClose(after);

    // A copy of the image: both layers composed into one texture of the image's power-of-two size.
    HGrTexture copy = FrameImageListCopyImage(list, index, &size, &pos);
    // A 32 x 32 image fills its 32 x 32 copy, so with half a texel off each edge it starts at 0.5
    // and spans 32 - 1 = 31 texels.
    EXPECT_FLOAT_EQ(pos.x, 0.5f / 32);
    EXPECT_FLOAT_EQ(size.x, 31.0f / 32);
    CIGrTexture* copyObject = IGrTextureGet(copy);
    IGrTexturePrepare(copyObject);
    const CIGrTexture2dData* pixels = IGrTexture2dOf(copyObject);
    ASSERT_TRUE(pixels->m_bits);
    uint32_t texel;
    std::memcpy(&texel, pixels->m_bits[0], sizeof(texel));
    EXPECT_EQ(texel, 0xFF102030u);
    HFrameImageList other = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(16, 16));
    // Index 0 is allocated so that the differing sizes, 16 x 16 against 32 x 32, are what the copy
    // refuses, not the index.
    FrameImageListAllocIndex(other);
    EXPECT_ASSERTION(FrameImageListCopy(other, 0, list, index, 0), "m_imgDims == srcList.m_imgDims");
    HandleClose(other);
    HandleClose(copy);
    HandleClose(source);
    HandleClose(list);
}

namespace {

// The first texel of image `index` as it draws, its layers composed.
uint32_t ImageListComposedTexel(HFrameImageList list, uint32_t index) {
    Vec2 size, pos;
    HGrTexture copy = FrameImageListCopyImage(list, index, &size, &pos);
    CIGrTexture* object = IGrTextureGet(copy);
    IGrTexturePrepare(object);
    const CIGrTexture2dData* pixels = IGrTexture2dOf(object);
    // Stays 0 when the copy has no pixels, so that case shows as a wrong colour in the caller's
    // check and not as a crash.
    uint32_t texel = 0;
    if (pixels->m_bits)
        std::memcpy(&texel, pixels->m_bits[0], sizeof(texel));
    HandleClose(copy);
    return texel;
}

// One 8-bit channel of an ARGB texel: shift 24 is alpha, 16 red, 8 green and 0 blue. 0xFFFF0000 at
// shift 16 gives 255.
uint32_t ImageListChannel(uint32_t argb, uint32_t shift) {
    return (argb >> shift) & 255;
}

}  // namespace

TEST(FrameImageListTest, AnImageOfAnotherListGoesOnTheLayerItsFlagsNameReplacingOrBlended) {
    // Overlays as another list holds them: an opaque red one and a half-transparent green one. The
    // blender weighs by alpha in coarser steps than 1/255, hence the margins.
    HFrameImageList overlays = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(4, 4));
    const uint32_t red = FrameImageListAllocIndex(overlays);
    const uint32_t halfGreen = FrameImageListAllocIndex(overlays);
    HGrTexture redTexture = GrTestSolidTexture(0xFFFF0000);
    // Alpha 0x80 is 128 of 255. Laid over an opaque colour, this green adds about 128 to the green
    // channel and leaves 255 - 128 = 127 of what lies below.
    HGrTexture halfGreenTexture = GrTestSolidTexture(0x8000FF00);
    FrameImageListSetImageEx(overlays, red, redTexture, Coord2u(0, 0), 0, 0);
    FrameImageListSetImageEx(overlays, halfGreen, halfGreenTexture, Coord2u(0, 0), 0, 0);
    // A blue picture on layer 0 with room for overlays on layer 1.
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(4, 4));
    FrameImageListAdd(list, GR_FORMAT_ARGB8888, 0, 0);
    const uint32_t index = FrameImageListAllocIndex(list);
    HGrTexture blueTexture = GrTestSolidTexture(0xFF0000FF);
    FrameImageListSetImageEx(list, index, blueTexture, Coord2u(0, 0), 0, 0);

    // Flags 2: layer 1, replacing what was there; the picture below still shows through.
    FrameImageListCopy(list, index, overlays, red, 2);
    // The red is opaque, so nothing of the blue picture remains and the texel can be compared
    // exactly, without a margin.
    EXPECT_EQ(ImageListComposedTexel(list, index), 0xFFFF0000u);
    FrameImageListCopy(list, index, overlays, halfGreen, 2);
    uint32_t replaced = ImageListComposedTexel(list, index);
    // No red at all means that the green replaced the red overlay. The half of blue comes from the
    // picture on layer 0.
    EXPECT_EQ(ImageListChannel(replaced, 16), 0u) << std::hex << replaced;
    EXPECT_NEAR(ImageListChannel(replaced, 8), 128, 12) << std::hex << replaced;
    EXPECT_NEAR(ImageListChannel(replaced, 0), 127, 12) << std::hex << replaced;
    // Flags 3: layer 1, blended over what is there.
    FrameImageListCopy(list, index, overlays, red, 2);
    FrameImageListCopy(list, index, overlays, halfGreen, 3);
    uint32_t blended = ImageListComposedTexel(list, index);
    // Here the red stays on layer 1 under the green: about 127 of it shows through. Both together
    // are opaque, so no blue is left.
    EXPECT_NEAR(ImageListChannel(blended, 16), 127, 12) << std::hex << blended;
    EXPECT_NEAR(ImageListChannel(blended, 8), 128, 12) << std::hex << blended;
    EXPECT_EQ(ImageListChannel(blended, 0), 0u) << std::hex << blended;
    // Flags 0: layer 0, the picture itself.
    FrameImageListCopy(list, index, overlays, red, 0);
    FrameImageListCopy(list, index, overlays, halfGreen, 2);
    uint32_t picture = ImageListComposedTexel(list, index);
    // The picture itself is red now. The green overlay lets about 127 of it through, and the blue
    // is gone because layer 0 was overwritten.
    EXPECT_NEAR(ImageListChannel(picture, 16), 127, 12) << std::hex << picture;
    EXPECT_EQ(ImageListChannel(picture, 0), 0u) << std::hex << picture;

    for (HGrTexture texture : {redTexture, halfGreenTexture, blueTexture})
        HandleClose(texture);
    HandleClose(list);
    HandleClose(overlays);
}

TEST(FrameImageListTest, ArgumentsAreChecked) {
    // No index is ever allocated, so the cases for "texDims", "texPos" and "srcList", which pass
    // index 0, also show that these arguments are checked before the index.
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(16, 16));
    Vec2 size, pos;
    const struct {
        const char* text;
        std::function<void()> call;
    } cases[] = {
        {"artFilename", [] { FrameImageListCreate(0, 0, 0, Coord2u(16, 16), Coord2u(64, 64), nullptr, 1); }},
        {"imgDims.x", [] { FrameImageListCreate(0, 0, 0, Coord2u(0, 16), Coord2u(64, 64), L"a.tga", 1); }},
        {"imgDims.y", [] { FrameImageListCreate(0, 0, 0, Coord2u(16, 0), Coord2u(64, 64), L"a.tga", 1); }},
        {"artDims.x >= imgDims.x", [] { FrameImageListCreate(0, 0, 0, Coord2u(128, 16), Coord2u(64, 64), L"a", 1); }},
        {"artDims.y >= imgDims.y", [] { FrameImageListCreate(0, 0, 0, Coord2u(16, 128), Coord2u(64, 64), L"a", 1); }},
        {"imgList", [] { FrameImageListAllocIndex(nullptr); }},
        {"imgList", [] { FrameImageListSetUser(nullptr, 0, 0); }},
        {"texDims", [&] { FrameImageListGetImage(list, 0, nullptr, &pos); }},
        {"texPos", [&] { FrameImageListGetImage(list, 0, &size, nullptr); }},
        {"dstList", [&] { FrameImageListCopy(nullptr, 0, list, 0, 0); }},
        {"srcList", [&] { FrameImageListCopy(list, 0, nullptr, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_ASSERTION(c.call(), c.text);
    }
    HandleClose(list);
}

TEST(FrameImageListTest, NewArtAndMaterialSettingsReachThePagesMaterial) {
    HFrameImageList list =
        FrameImageListCreate(GR_FORMAT_ARGB8888, 0, 0, Coord2u(32, 32), Coord2u(64, 64), L"first.tga", 4);
    Vec2 size, pos;
    HGrMaterial before = FrameImageListGetImage(list, 0, &size, &pos);
    // The settings reach only materials made later. New art has the page's material made again, so
    // that one carries sort order 12, while `before` keeps the texture of the first art.
    FrameImageListSetUser(list, 0x4, 12);
    FrameImageListSetArt(list, L"second.tga");
    HGrMaterial after = FrameImageListGetImage(list, 0, &size, &pos);
    EXPECT_NE(MaterialTextures(before), MaterialTextures(after));
    EXPECT_EQ(IGrMaterialGet(after)->m_sortOrder, 12u);
    HandleClose(before);
    HandleClose(after);
    HandleClose(list);
}

