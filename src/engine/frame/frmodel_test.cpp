#include "engine/frame/frmodel.h"

#include <gtest/gtest.h>

#include "engine/gr/grmodel.h"

namespace {

// Vertex `i` of the model's geoset: {x, y, z, u, v}.
const float* Vertex(HGrModel model, uint32_t i) {
    return GrTestGeoset(GrTestModel(model).geometry).vertices + 5 * i;
}

HGrMaterial Solid() {
    uint32_t white = 0xFFFFFFFF;
    HGrTexture texture = GrTextureCreateSolidEx(&white, 0);
    uint32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    HandleClose(texture);
    return material;
}

TEST(FrameModelTest, AQuadShowsItsTextureUprightAndIsTaggedAsTheToolkits) {
    HGrMaterial material = Solid();
    HGrModel model = FrameModelQuad({10, 20, 110, 70}, Vec2{0, 0}, Vec2{1, 1}, material);
    HandleClose(material);
    GrTestModelInfo info = GrTestModel(model);
    EXPECT_EQ(info.userData, FRAME_MODEL_TAG);
    EXPECT_EQ(info.group, FRAME_MODEL_GROUP);
    EXPECT_EQ(info.transformSet, 1u);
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
    GrTestGeosetInfo geoset = GrTestGeoset(info.geometry);
    const uint16_t indices[] = {0, 2, 1, 1, 2, 3};
    ASSERT_EQ(geoset.indexCount, 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(geoset.indices[i], indices[i]);
    HandleClose(model);
}

TEST(FrameModelTest, ArtIsLoadedOncePerNameWhateverItsCaseUntilReleased) {
    FrameModelReleaseAll();
    uint32_t loads = GrTestTextureFileLoads();
    HGrModel a = FrameModelArtPiece({0, 0, 64, 64}, L"Art\\Panel.tga", {256, 128}, Vec2{0, 0}, Vec2{256, 128}, 7, 0);
    HGrModel b = FrameModelArtPiece({0, 0, 64, 64}, L"art\\PANEL.TGA", {256, 128}, Vec2{0, 0}, Vec2{256, 128}, 7, 0);
    EXPECT_EQ(GrTestTextureFileLoads(), loads + 1);
    GrTestMaterialInfo material = GrTestMaterial(GrTestModel(a).material);
    EXPECT_EQ(GrTestTexture(material.texture[0]).id, GrTestTexture(GrTestMaterial(GrTestModel(b).material).texture[0]).id);
    EXPECT_EQ(material.texFlags[0], 0x12u);
    EXPECT_EQ(material.flags, 0x3E0u);
    // The full art never samples outside it: half a texel inside each edge.
    EXPECT_FLOAT_EQ(Vertex(a, 2)[3], 0.5f / 256);
    EXPECT_FLOAT_EQ(Vertex(a, 1)[3], 1 - 0.5f / 256);
    EXPECT_FLOAT_EQ(Vertex(a, 2)[4], 0.5f / 128);
    EXPECT_FLOAT_EQ(Vertex(a, 1)[4], 1 - 0.5f / 128);
    HandleClose(a);
    HandleClose(b);
    FrameModelReleaseAll();
    HGrModel c = FrameModelArtPiece({0, 0, 8, 8}, L"art\\panel.tga", {256, 128}, Vec2{0, 0}, Vec2{8, 8}, 13, 0x100000);
    EXPECT_EQ(GrTestTextureFileLoads(), loads + 2);
    material = GrTestMaterial(GrTestModel(c).material);
    EXPECT_EQ(material.texFlags[0], 0x100000u);
    EXPECT_EQ(material.sortOrder, 12u);
    HandleClose(c);
    FrameModelReleaseAll();
}

TEST(FrameModelTest, ANineSliceBorderSplitsANarrowRectangleInProportionToItsInsets) {
    HGrModel model = FrameModelArtBorder({0, 0, 30, 300}, {30, 10, 10, 10}, L"border.tga", {64, 64}, 7, 0);
    GrTestGeosetInfo geoset = GrTestGeoset(GrTestModel(model).geometry);
    ASSERT_EQ(geoset.vertexCount, 16u);
    ASSERT_EQ(geoset.indexCount, 54u);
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
    GrTestGeosetInfo geoset = GrTestGeoset(GrTestModel(model).geometry);
    ASSERT_EQ(geoset.vertexCount, 8u);
    const uint16_t indices[] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7};
    ASSERT_EQ(geoset.indexCount, 12u);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(geoset.indices[i], indices[i]);
    EXPECT_FLOAT_EQ(Vertex(model, 1)[3], 2);
    EXPECT_FLOAT_EQ(Vertex(model, 5)[3], 0.5f);
    GrTestMaterialInfo material = GrTestMaterial(GrTestModel(model).material);
    EXPECT_EQ(material.texFlags[0], 0x400312u);
    EXPECT_EQ(material.texOp[0], 7u);
    HandleClose(model);
}

}  // namespace
