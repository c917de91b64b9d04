#include "engine/frame/frimglist.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/frame/fr_test.h"
#include "testkit/death.h"

namespace {

// The textures of a material, by id.
std::vector<uint32_t> MaterialTextures(HGrMaterial material) {
    std::vector<uint32_t> ids;
    for (CIGrTexture* texture : IGrMaterialGet(material)->m_collage->m_textures)
        ids.push_back(IGrTextureGetId(texture));
    return ids;
}

}  // namespace

TEST(FrameImageListTest, ImagesLieInRowsOnPagesAndAreSampledHalfATexelInside) {
    HFrameImageList blank = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(40, 40));
    HFrameImageList art =
        FrameImageListCreateFromArt(GR_FORMAT_ARGB8888, 0, 0, Coord2u(32, 32), Coord2u(256, 128), L"icons.tga", 40);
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
    for (uint32_t i = 0; i < 3; ++i)
        FrameImageListAllocIndex(blank);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 size, pos;
        HGrMaterial material = FrameImageListGetImage(c.list, c.index, &size, &pos);
        EXPECT_FLOAT_EQ(pos.x * c.pageW, c.x + 0.5f);
        EXPECT_FLOAT_EQ(pos.y * c.pageH, c.y + 0.5f);
        EXPECT_FLOAT_EQ((pos.x + size.x) * c.pageW, c.x + c.w - 0.5f);
        EXPECT_FLOAT_EQ((pos.y + size.y) * c.pageH, c.y + c.h - 0.5f);
        Vec2 otherSize, otherPos;
        HGrMaterial other = FrameImageListGetImage(c.list, c.samePageAs, &otherSize, &otherPos);
        EXPECT_EQ(MaterialTextures(material), MaterialTextures(other));
        HandleClose(material);
        HandleClose(other);
    }
    Vec2 s0, p0, s1, p1;
    HGrMaterial page0 = FrameImageListGetImage(art, 0, &s0, &p0);
    HGrMaterial page1 = FrameImageListGetImage(art, 33, &s1, &p1);
    EXPECT_NE(MaterialTextures(page0), MaterialTextures(page1));
    HandleClose(page0);
    HandleClose(page1);
    EXPECT_FLOAT_EQ(FrameImageListGetImageSize(art).x, 32);
    HandleClose(blank);
    HandleClose(art);
}

TEST(FrameImageListTest, ReleasedIndexesAreReusedLastFirstAndCannotBeUsed) {
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(16, 16));
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(FrameImageListAllocIndex(list), i);
    FrameImageListReleaseIndex(list, 5);
    FrameImageListReleaseIndex(list, 7);
    Vec2 size, pos;
    EXPECT_ASSERTION(FrameImageListGetImage(list, 7, &size, &pos), "index != *ptr");
    EXPECT_ASSERTION(FrameImageListGetImage(list, 8, &size, &pos), "index < m_nextIndex");
    EXPECT_EQ(FrameImageListAllocIndex(list), 7u);
    EXPECT_EQ(FrameImageListAllocIndex(list), 5u);
    EXPECT_EQ(FrameImageListAllocIndex(list), 8u);
    HandleClose(list);
}

TEST(FrameImageListTest, WritingALayersFirstImageOnAPageRemakesThePagesMaterialWithIt) {
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(32, 32));
    FrameImageListAddLayer(list, GR_FORMAT_ARGB8888, 3, 0);
    EXPECT_ASSERTION(FrameImageListAddLayer(list, GR_FORMAT_ARGB8888, 3, 0), "layer < LAYERS");
    uint32_t index = FrameImageListAllocIndex(list);
    HGrTexture source = GrTestSolidTexture(0xFF102030);
    FrameImageListSetImageAt(list, index, source, Coord2u(0, 0), 0, 0);
    Vec2 size, pos;
    HGrMaterial before = FrameImageListGetImage(list, index, &size, &pos);
    ASSERT_EQ(MaterialTextures(before).size(), 1u);
    // Layer 1 (flags bit 1) gets its page texture now: the page's material takes both layers.
    FrameImageListSetImageAt(list, index, source, Coord2u(0, 0), 0, 2);
    HGrMaterial after = FrameImageListGetImage(list, index, &size, &pos);
    std::vector<uint32_t> textures = MaterialTextures(after);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0], MaterialTextures(before)[0]);
    HandleClose(before);
    HandleClose(after);

    // A copy of the image: both layers composed into one texture of the image's power-of-two size.
    HGrTexture copy = FrameImageListCopyImage(list, index, &size, &pos);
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
    FrameImageListAllocIndex(other);
    EXPECT_ASSERTION(FrameImageListCopyFrom(other, 0, list, index, 0), "m_imgDims == srcList.m_imgDims");
    HandleClose(other);
    HandleClose(copy);
    HandleClose(source);
    HandleClose(list);
}
