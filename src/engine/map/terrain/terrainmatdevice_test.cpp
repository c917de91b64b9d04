// Wine's Direct3D 9 device takes every library material of the chunks with its own shaders, not
// with the fixed-function stages that replace data it refuses.
#include "engine/gr/grdx9_test.h"
#include "engine/map/terrain/terrainmatdata.h"

#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtestddi_test.h"

#include "testkit/logcapture.h"

#include <gtest/gtest.h>

namespace {

class TerrainMatDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = GrTestWindowedDevice(64, 64);
        ASSERT_NE(m_device, nullptr);
        // The chunk materials ask the default device; a device another test left open may be it.
        GrDeviceSetDefault(m_device);
    }
    void TearDown() override {
        if (m_device)
            HandleClose(m_device);
    }

    HGrDevice m_device = nullptr;
};

}  // namespace

TEST_F(TerrainMatDeviceTest, TheDeviceTakesEveryLibraryMaterialWithItsOwnShaders) {
    HGrTexture texture = GrTestSolidTexture(0xFF808080);
    const HGrTexture textures[6] = {texture, texture, texture, texture, texture, texture};
    DxDeviceContext* context = Dx9TestGetContext(IGrDeviceGet(m_device)->GetId());
    for (uint32_t blob = TERRAIN_MAT_ATLAS; blob < TERRAIN_PROGRAM_ATLAS; ++blob) {
        const TerrainMatBlob& data = TERRAIN_MAT_BLOBS[blob];
        const uint32_t textureCount = data.data[17];  // the material header's
        const bool reflects = blob >= TERRAIN_MAT_ATLAS_SHINY;
        CTestLogCapture log;  // a plain texture stands for the cube texture
        HGrMaterial material = GrMaterialCreateFromData(data.bytes, data.data, textureCount, textures, 0, nullptr, 0);
        EXPECT_TRUE(GrDeviceValidateMaterial(m_device, material)) << blob;
        DxShaderObject* shader = Dx9ShaderGet(context, IGrMaterialGet(material)->m_shader->GetId());
        ASSERT_EQ(reflects ? 2u : 1u, shader->GetPassCount()) << blob;
        // The lit pass binds the light constants; the reflection pass runs its own vertex shader.
        DxPassOutputs out = {};
        shader->ApplyPass(0, &out);
        ASSERT_NE(nullptr, out.pixelBindings) << blob;
        EXPECT_EQ(2u, out.pixelBindings->Count()) << blob;
        if (reflects) {
            DxPassInfo info = {};
            shader->GetPassInfo(1, &info);
            EXPECT_NE(DX_SHADER_GENERATED, info.vertexShaderId) << blob;
        }
        HandleClose(material);
    }
    HandleClose(texture);
}
