// Wine's Direct3D 9 back end takes every compiled cluster material and draws it with its own
// shaders, not with the fixed-function stages that replace refused data; over uniform textures a
// cluster shows the colour its formula gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/dx9/dx9matdevice_test.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/map/zones/zonematdata.h"

namespace {

// Draws `material` over black on a square with one texture coordinate set filling a 64 x 64 view,
// its part colour `color`, and returns the centre pixel.
uint32_t ZoneMatTestDrawCentre(HGrDevice device, HGrMaterial material, uint32_t color) {
    const uint32_t side = 64;
    const float vertices[4][5] = {
        {-100, -100, 0, 0, 0}, {100, -100, 0, 1, 0}, {-100, 100, 0, 0, 1}, {100, 100, 0, 1, 1}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    HGrGeometry geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), vertices, 6, indices, 0);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, &color);
    for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
        GrTransformIdentity(t);
    GrModelSetTransform(model, 0);
    GrModelSetTexTransform0(model, 0);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 1000.0f, 1.0f, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    GrModelSetFrustum(model);
    const uint32_t clearColor = 0xFF000000;
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clearColor);
    GrDeviceDraw(device, 1, &model, 0);
    std::vector<uint32_t> pixels(side * side);
    const GrPoint2u dims = {side, side};
    const bool read = GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB8888, &dims, pixels.data());
    GrDeviceEndFrame(device);
    HandleClose(model);
    HandleClose(geoset);
    IGrFrustumCacheDestroy();
    return read ? pixels[side / 2 * side + side / 2] : 0;
}

}  // namespace

TEST(ZoneMatDx9, TheBackEndTakesEveryCompiledMaterial) {
    HGrDevice device = Dx9TestMaterialDevice(64);
    ASSERT_NE(nullptr, device);
    const HGrTexture textures[2] = {GrTextureCreateSolid(0x40FFFFFF), GrTextureCreateSolid(0xFF40A040)};
    const uint32_t transform = 0;
    for (EZoneMatBlob blob : {ZONE_MAT_CLUSTER, ZONE_MAT_CLUSTER_2X, ZONE_MAT_CLUSTER_SWAY, ZONE_MAT_CLUSTER_SWAY_2X}) {
        const ZoneMatBlob& data = ZONE_MAT_BLOBS[blob];
        HGrMaterial material =
            GrMaterialCreateFromData(data.bytes, data.data, 2, textures, 1, &transform, GR_MATERIAL_DISABLE_CULLING);
        ASSERT_NE(nullptr, material) << blob;
        EXPECT_TRUE(IGrMaterialGet(material)->m_valid) << blob;
        EXPECT_TRUE(Dx9TestDrawsWithOwnShaders(device, material)) << blob;
        HandleClose(material);
    }
    for (HGrTexture texture : textures)
        HandleClose(texture);
    HandleClose(device);
}

// The atlas texel in the part colour, lit by the light map's share of shadow between the lit and
// the ambient colour (doubled on doubled maps, up to white), over black by the part's alpha.
TEST(ZoneMatDx9, AClusterOverUniformTexturesShowsItsFormulasColour) {
    HGrDevice device = Dx9TestMaterialDevice(64);
    ASSERT_NE(nullptr, device);
    const HGrTexture textures[2] = {GrTextureCreateSolid(0x40FFFFFF), GrTextureCreateSolid(0xFF40A0C0)};
    const float shadow = 64.0f / 255.0f, atlas[3] = {64 / 255.0f, 160 / 255.0f, 192 / 255.0f};
    const float ambient[4] = {0.2f, 0.3f, 0.4f, 1.0f}, lit[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    GrDeviceSetConstant(device, GrMaterialConstGet("lightAmbient"), ambient);
    GrDeviceSetConstant(device, GrMaterialConstGet("lightDiffusePlusAmbient"), lit);
    const uint32_t transform = 0;
    const struct {
        EZoneMatBlob blob;
        float scale;
        uint32_t color;
    } cases[] = {
        {ZONE_MAT_CLUSTER, 1, 0xFFFFFFFF}, {ZONE_MAT_CLUSTER_2X, 2, 0xFFFFFFFF}, {ZONE_MAT_CLUSTER, 1, 0x80FFFFFF}};
    for (const auto& c : cases) {
        const ZoneMatBlob& data = ZONE_MAT_BLOBS[c.blob];
        HGrMaterial material =
            GrMaterialCreateFromData(data.bytes, data.data, 2, textures, 1, &transform, GR_MATERIAL_DISABLE_CULLING);
        const uint32_t shown = ZoneMatTestDrawCentre(device, material, c.color);
        const float alpha = float(c.color >> 24) / 255.0f;
        for (uint32_t k = 0; k < 3; ++k) {
            const float light = shadow * ambient[k] + (1.0f - shadow) * lit[k];
            const float expected = std::fmin(atlas[k] * light * c.scale, 1.0f) * alpha;
            EXPECT_NEAR(float((shown >> (16 - 8 * k)) & 0xFF), expected * 255.0f, 3.0f)
                << c.blob << " " << k << std::hex << " " << shown;
        }
        HandleClose(material);
    }
    for (HGrTexture texture : textures)
        HandleClose(texture);
    HandleClose(device);
}
