/*
 * Checks the toolkit's models by reading back their vertices, indices, tags and materials through
 * the graphics core's internals. Each test builds models, compares them with values worked out by
 * hand and closes their handles. The art cache is shared by the whole process, so the tests that
 * load art empty it at their end, and the one that counts textures also empties it first.
 */
#include "engine/frame/frmodel.h"

#include <gtest/gtest.h>

#include "engine/frame/fr_test.h"
#include "engine/gr/grsolid.h"

namespace {

// Of a vertex's floats, 0 to 2 are the position, 3 is u and 4 is v.
const float* Vertex(HGrModel model, uint32_t i) {
    return FrameTestVertex(model, i);
}

std::vector<uint16_t> Indices(HGrModel model) {
    const CIGrGeosetData* geoset = FrameTestGeoset(model);
    return std::vector<uint16_t>(geoset->m_indices, geoset->m_indices + geoset->m_indexCount);
}

// The texture's handle is closed once the material is made; the caller closes the material.
HGrMaterial Solid() {
    uint32_t white = 0xFFFFFFFF;
    HGrTexture texture = GrTextureCreateSolidEx(white, 0);
    uint32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    HandleClose(texture);
    return material;
}

TEST(FrameModelTest, AQuadShowsItsTextureUprightAndIsTaggedAsTheToolkits) {
    HGrMaterial material = Solid();
    HGrModel model = FrameModelQuad({10, 20, 110, 70}, Vec2{0, 0}, Vec2{1, 1}, material);
    HandleClose(material);
    EXPECT_EQ(IGrModelGetUserData(IGrModelGet(model)), FRAME_MODEL_TAG);
    EXPECT_EQ(IGrModelGet(model)->m_group, FRAME_MODEL_GROUP);
    // The texture's first row (v 0) lies along the upper edge y2.
    struct Corner {
        float x, y, u, v;
    } corners[] = {{10, 20, 0, 1}, {110, 20, 1, 1}, {10, 70, 0, 0}, {110, 70, 1, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Vertex(model, i)[0], corners[i].x);
        EXPECT_FLOAT_EQ(Vertex(model, i)[1], corners[i].y);
        EXPECT_FLOAT_EQ(Vertex(model, i)[3], corners[i].u);
        EXPECT_FLOAT_EQ(Vertex(model, i)[4], corners[i].v);
    }
    EXPECT_EQ(Indices(model), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    HandleClose(model);
}

TEST(FrameModelTest, ArtIsLoadedOncePerNameWhateverItsCaseUntilReleased) {
    FrameModelReleaseAll();
    // Read after the release, so art left by an earlier test cannot hide the one load expected
    // below.
    uint32_t loads = IGrTextureGetCount();
    HGrModel a = FrameModelArtPiece({0, 0, 64, 64}, L"Art\\Panel.tga", {256, 128}, Vec2{0, 0}, Vec2{256, 128}, 7, 0);
    HGrModel b = FrameModelArtPiece({0, 0, 64, 64}, L"art\\PANEL.TGA", {256, 128}, Vec2{0, 0}, Vec2{256, 128}, 7, 0);
    EXPECT_EQ(IGrTextureGetCount(), loads + 1);
    EXPECT_EQ(FrameTestTextureId(a), FrameTestTextureId(b));
    // The two calls each ask for a material, yet equal settings over one texture must give the
    // same one.
    EXPECT_EQ(FrameTestPart(a).material, FrameTestPart(b).material);
    // The full art never samples outside it: half a texel inside each edge.
    EXPECT_FLOAT_EQ(Vertex(a, 2)[3], 0.5f / 256);
    // Vertex 1 is the lower right corner and carries the far end of the art; vertex 2, the upper
    // left, carries the near end.
    EXPECT_FLOAT_EQ(Vertex(a, 1)[3], 1 - 0.5f / 256);
    EXPECT_FLOAT_EQ(Vertex(a, 2)[4], 0.5f / 128);
    EXPECT_FLOAT_EQ(Vertex(a, 1)[4], 1 - 0.5f / 128);
    HandleClose(a);
    HandleClose(b);
    FrameModelReleaseAll();
    HGrModel c = FrameModelArtPiece({0, 0, 8, 8}, L"art\\panel.tga", {256, 128}, Vec2{0, 0}, Vec2{8, 8}, 13, 0x100000);
    // The reloaded texture replaces the released one. Had the release dropped the record but left
    // the texture open, this would be loads + 2.
    EXPECT_EQ(IGrTextureGetCount(), loads + 1);
    EXPECT_EQ(FrameTestPart(c).material->m_sortOrder, 12u);
    HandleClose(c);
    FrameModelReleaseAll();
}

TEST(FrameModelTest, ANineSliceBorderSplitsANarrowRectangleInProportionToItsInsets) {
    // Vertices are numbered row * 4 + column from the lower left, so 1 and 2 are the inner
    // columns, and 4, 8 and 12 climb the left edge.
    HGrModel model = FrameModelArtBorder({0, 0, 30, 300}, {30, 10, 10, 10}, L"border.tga", {64, 64}, 7, 0);
    ASSERT_EQ(FrameTestGeoset(model)->m_vertexCount, 16u);
    ASSERT_EQ(FrameTestGeoset(model)->m_indexCount, 54u);
    // Horizontally 30 units hold insets of 30 and 10: both inner edges at 30 x 30 / 40 = 22.5.
    EXPECT_FLOAT_EQ(Vertex(model, 1)[0], 22.5f);
    EXPECT_FLOAT_EQ(Vertex(model, 2)[0], 22.5f);
    EXPECT_FLOAT_EQ(Vertex(model, 1)[3], 22.5f / 64);
    EXPECT_FLOAT_EQ(Vertex(model, 2)[3], 1 - 7.5f / 64);
    // Vertically there is room: the inner edges lie 10 inside, the upper strip showing the top rows.
    float d = 0.5f / 64;
    EXPECT_FLOAT_EQ(Vertex(model, 4)[1], 10);
    EXPECT_FLOAT_EQ(Vertex(model, 8)[1], 290);
    EXPECT_FLOAT_EQ(Vertex(model, 0)[4], 1 - d);
    EXPECT_FLOAT_EQ(Vertex(model, 12)[4], d);
    EXPECT_FLOAT_EQ(Vertex(model, 8)[4], d + (1 - 2 * d) * 10 / 64);
    HandleClose(model);
    FrameModelReleaseAll();
}

TEST(FrameModelTest, AnOutlineRepeatsItsDashPatternEveryThirtyTwoUnits) {
    HGrModel model = FrameModelOutline({0, 0, 64, 16}, 0xFF00FF00, 0xFCFCFCFC);
    ASSERT_EQ(FrameTestGeoset(model)->m_vertexCount, 8u);
    EXPECT_EQ(Indices(model), (std::vector<uint16_t>{0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7}));
    // 64 units over a 32-texel pattern make 2 repeats; the left edge, 16 high, ends at 16 / 32 =
    // 0.5.
    EXPECT_FLOAT_EQ(Vertex(model, 1)[3], 2);
    EXPECT_FLOAT_EQ(Vertex(model, 5)[3], 0.5f);
    HandleClose(model);
}

}  // namespace
