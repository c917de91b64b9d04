// Wine's Direct3D 9 back end takes every compiled cluster material and draws it with its own
// shaders, not with the fixed-function stages that replace refused data.
#include <gtest/gtest.h>

#include "engine/gr/dx9/dx9matdevice_test.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/map/zones/zonematdata.h"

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
