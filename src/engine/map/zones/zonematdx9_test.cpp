// Wine's Direct3D 9 back end takes every compiled cluster material and draws it with its own
// shaders, not with the fixed-function stages that replace refused data.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/map/zones/zonematdata.h"

TEST(ZoneMatDx9, TheBackEndTakesEveryCompiledMaterial) {
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(nullptr, device);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 64);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 64);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceApplySettings(device));
    const HGrTexture textures[2] = {GrTextureCreateSolid(0x40FFFFFF), GrTextureCreateSolid(0xFF40A040)};
    const uint32_t transform = 0;
    for (EZoneMatBlob blob : {ZONE_MAT_CLUSTER, ZONE_MAT_CLUSTER_2X, ZONE_MAT_CLUSTER_SWAY, ZONE_MAT_CLUSTER_SWAY_2X}) {
        const ZoneMatBlob& data = ZONE_MAT_BLOBS[blob];
        HGrMaterial material =
            GrMaterialCreateFromData(data.bytes, data.data, 2, textures, 1, &transform, GR_MATERIAL_DISABLE_CULLING);
        ASSERT_NE(nullptr, material) << blob;
        EXPECT_TRUE(IGrMaterialGet(material)->m_valid) << blob;
        EXPECT_TRUE(GrDeviceValidateMaterial(device, material)) << blob;
        DxDeviceContext* context = Dx9TestGetContext(IGrDeviceGet(device)->GetId());
        DxShaderObject* shader = Dx9ShaderGet(context, IGrMaterialGet(material)->m_shader->GetId());
        ASSERT_EQ(1u, shader->GetPassCount()) << blob;
        DxPassInfo info = {};
        shader->GetPassInfo(0, &info);
        EXPECT_NE(DX_SHADER_GENERATED, info.vertexShaderId) << blob;
        HandleClose(material);
    }
    for (HGrTexture texture : textures)
        HandleClose(texture);
    HandleClose(device);
}
