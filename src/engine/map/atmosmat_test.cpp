// The committed water and sky programs and materials are what the packer makes from the shader
// text today, and Wine's Direct3D 9 back end takes each compiled material and draws it with its
// own shaders.
#include "engine/map/atmosmat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atmosmat/atmosmatpack.h"
#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "testkit/linux.h"

namespace {

std::string AtmosShaderText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/atmosmat/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

TEST(AtmosMat, CommittedDataIsTheShaderTextPackedAgain) {
    std::vector<AtmosMatBlob> blobs;
    std::string error;
    ASSERT_TRUE(AtmosMatPack(AtmosShaderText, &blobs, &error)) << error;
    ASSERT_EQ(size_t(ATMOS_MATERIALS), blobs.size());
    for (uint32_t i = 0; i < ATMOS_MATERIALS; ++i) {
        const AtmosMaterialData& data = ATMOS_MATERIAL_DATA[i];
        EXPECT_EQ(blobs[i].bytes, std::string(reinterpret_cast<const char*>(data.data), data.bytes)) << blobs[i].name;
        ASSERT_EQ(blobs[i].constants.size(), size_t(data.constantCount)) << blobs[i].name;
        for (uint32_t c = 0; c < data.constantCount; ++c)
            EXPECT_EQ(blobs[i].constants[c], data.constants[c]) << blobs[i].name;
    }
}

TEST(AtmosMat, TheBackEndTakesEveryCompiledMaterial) {
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(nullptr, device);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 64);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 64);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceApplySettings(device));
    const struct {
        EAtmosMaterial material;
        uint32_t textures;
        std::vector<uint32_t> transforms;
        uint32_t flags;
    } cases[] = {
        {ATMOS_WATER_MATERIAL, 4, {0, 1, 2}, 64},  {ATMOS_SKY_RAMP_MATERIAL1, 2, {}, 192},
        {ATMOS_SKY_RAMP_MATERIAL2, 4, {}, 192},    {ATMOS_SKY_CLOUD_MATERIAL1, 1, {}, 449},
        {ATMOS_SKY_CLOUD_MATERIAL2, 2, {}, 449},
    };
    std::vector<HGrTexture> textures;
    for (uint32_t i = 0; i < 4; ++i)
        textures.push_back(GrTextureCreateSolid(0xFF204060 + i));
    for (const auto& c : cases) {
        const AtmosMaterialData& data = ATMOS_MATERIAL_DATA[c.material];
        HGrMaterial material = GrMaterialCreateFromData(data.bytes, data.data, c.textures, textures.data(),
                                                        uint32_t(c.transforms.size()), c.transforms.data(), c.flags);
        ASSERT_NE(nullptr, material) << c.material;
        EXPECT_TRUE(GrDeviceValidateMaterial(device, material)) << c.material;
        // Drawn by its own shaders, not by the fixed-function stages that replace refused data.
        DxDeviceContext* context = Dx9TestGetContext(IGrDeviceGet(device)->GetId());
        DxShaderObject* shader = Dx9ShaderGet(context, IGrMaterialGet(material)->m_shader->GetId());
        ASSERT_EQ(1u, shader->GetPassCount()) << c.material;
        DxPassInfo info = {};
        shader->GetPassInfo(0, &info);
        EXPECT_NE(DX_SHADER_GENERATED, info.vertexShaderId) << c.material;
        HandleClose(material);
    }
    for (HGrTexture texture : textures)
        HandleClose(texture);
    HandleClose(device);
}

}  // namespace
