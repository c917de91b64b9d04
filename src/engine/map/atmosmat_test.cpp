// The committed water and sky programs and materials are what the packer makes from the shader
// text today, Wine's Direct3D 9 back end takes each compiled material and draws it with its own
// shaders, and the water's and the sky's draw the colours their formulas give over uniform
// textures.
#include "engine/map/atmosmat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "atmosmat/atmosmatpack.h"
#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9matdevice_test.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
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

void AtmosTestSetConstant(HGrDevice device, const char* name, const float value[4]) {
    GrDeviceSetConstant(device, GrMaterialConstGet(name), value);
}

// Draws `material` on a square of `format` (position, then a normal or a texture coordinate set)
// filling a 64 x 64 view and returns the centre pixel.
uint32_t AtmosTestDrawCentre(HGrDevice device, HGrMaterial material, uint32_t format) {
    const uint32_t side = 64;
    const float vertices[4][6] = {{-100, -100, 0, 0, 0, -1}, {100, -100, 0, 0, 0, -1},
                                  {-100, 100, 0, 0, 0, -1},  {100, 100, 0, 0, 0, -1}};
    // Texture coordinates sit where the normal's first two components would.
    float packed[4][5];
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t k = 0; k < 5; ++k)
            packed[i][k] = vertices[i][k];
        packed[i][3] = 0.5f;
        packed[i][4] = 0.5f;
    }
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const void* data = (format & GR_FVF_NORMAL) ? static_cast<const void*>(vertices) : packed;
    HGrGeometry geoset = GrGeosetCreate(4, format, data, 6, indices, 0);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
        GrTransformIdentity(t);
    GrModelSetTransform(model, 0);
    for (uint32_t i = 0; i < 3; ++i) {
        GrModelSetTexTransform0(model, i);
        GrModelSetTexTransform1(model, i);
    }
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 1000.0f, 1.0f, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    GrModelSetFrustum(model);
    const uint32_t clearColor = 0xFF000000;
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clearColor);
    GrDeviceDraw(device, 1, &model, 0);
    std::vector<uint32_t> pixels(side * side);
    const GrPoint2u dims = {side, side};
    bool read = GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB8888, &dims, pixels.data());
    GrDeviceEndFrame(device);
    HandleClose(model);
    HandleClose(geoset);
    IGrFrustumCacheDestroy();
    return read ? pixels[side / 2 * side + side / 2] : 0;
}

void ExpectAtmosColour(uint32_t shown, const float expected[3]) {
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(float((shown >> (16 - 8 * c)) & 0xFF), expected[c] * 255.0f, 3.0f) << c << std::hex << " " << shown;
}

}  // namespace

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
    HGrDevice device = Dx9TestMaterialDevice(64);
    ASSERT_NE(nullptr, device);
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
        EXPECT_TRUE(Dx9TestDrawsWithOwnShaders(device, material)) << c.material;
        HandleClose(material);
    }
    for (HGrTexture texture : textures)
        HandleClose(texture);
    HandleClose(device);
}

// Uniform textures and no perturbation: the reflection over the absorption colour by the Fresnel
// share, the pattern in its colour added, all laid over the frame by the absorption's alpha.
TEST(AtmosMat, TheWaterOverUniformTexturesGivesItsFormulasColour) {
    const uint32_t side = 64;
    HGrDevice device = Dx9TestMaterialDevice(side);
    ASSERT_NE(nullptr, device);
    const HGrTexture textures[4] = {GrTextureCreateSolid(0x00000000),   // perturbation: no offset
                                    GrTextureCreateSolid(0xFF40C020),   // reflection
                                    GrTextureCreateSolid(0x40FFFFFF),   // Fresnel share 64 / 255
                                    GrTextureCreateSolid(0xFF808080)};  // pattern
    const uint32_t transforms[3] = {0, 1, 2};
    const AtmosMaterialData& data = ATMOS_MATERIAL_DATA[ATMOS_WATER_MATERIAL];
    HGrMaterial material = GrMaterialCreateFromData(data.bytes, data.data, 4, textures, 3, transforms, 64);
    const float absorption[4] = {0.2f, 0.4f, 0.8f, 0.75f}, fresnel[4] = {1, 1, 1, 1}, pattern[4] = {0.5f, 0, 0.25f, 1};
    AtmosTestSetConstant(device, "waterAbsorption", absorption);
    AtmosTestSetConstant(device, "waterFresnel", fresnel);
    AtmosTestSetConstant(device, "waterPattern", pattern);
    const uint32_t centre = AtmosTestDrawCentre(device, material, GR_FVF_POSITION | GR_FVF_NORMAL);
    // share f = 64/255; colour = (f reflection + (1 - f) absorption + pattern texture x pattern
    // colour) x alpha over black.
    const float f = 64.0f / 255.0f, alpha = 0.75f;
    const float reflection[3] = {0x40 / 255.0f, 0xC0 / 255.0f, 0x20 / 255.0f};
    const float patternTexture = 0x80 / 255.0f;
    float expected[3];
    for (uint32_t c = 0; c < 3; ++c)
        expected[c] = std::fmin(f * reflection[c] + (1 - f) * absorption[c] + patternTexture * pattern[c], 1.0f) * alpha;
    ExpectAtmosColour(centre, expected);
    HandleClose(material);
    for (HGrTexture texture : textures)
        HandleClose(texture);
    HandleClose(device);
}

// Two layers: each ramp under its alpha texture's share, mixed by the first layer's weight; with
// no haze range the haze stays away, with a zero scale the haze colour (none set: black) covers
// everything.
TEST(AtmosMat, TheSkyOverUniformTexturesMixesItsLayersByTheirWeight) {
    HGrDevice device = Dx9TestMaterialDevice(64);
    ASSERT_NE(nullptr, device);
    const HGrTexture textures[4] = {GrTextureCreateSolid(0xFF2040C0), GrTextureCreateSolid(0x40FFFFFF),
                                    GrTextureCreateSolid(0xFFE0A000), GrTextureCreateSolid(0x00000000)};
    const AtmosMaterialData& data = ATMOS_MATERIAL_DATA[ATMOS_SKY_RAMP_MATERIAL2];
    HGrMaterial material = GrMaterialCreateFromData(data.bytes, data.data, 4, textures, 0, nullptr, 192);
    const float weights[4] = {0, 0, 0, 0.25f}, scroll[4] = {0, 0, 0, 0}, clearHaze[4] = {1e8f, 0, 0, 0};
    AtmosTestSetConstant(device, "skyBlendWeights0", weights);
    AtmosTestSetConstant(device, "skyCloudScroll1", scroll);
    AtmosTestSetConstant(device, "skyHazeScale", clearHaze);
    const uint32_t format = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
    // Layer 0: white at a quarter over (0x20, 0x40, 0xC0); layer 1: (0xE0, 0xA0, 0).
    const float share = 0x40 / 255.0f;
    const float first[3] = {share + (1 - share) * 0x20 / 255.0f, share + (1 - share) * 0x40 / 255.0f,
                            share + (1 - share) * 0xC0 / 255.0f};
    const float second[3] = {0xE0 / 255.0f, 0xA0 / 255.0f, 0};
    float expected[3];
    for (uint32_t c = 0; c < 3; ++c)
        expected[c] = 0.25f * first[c] + 0.75f * second[c];
    ExpectAtmosColour(AtmosTestDrawCentre(device, material, format), expected);
    const float allHaze[4] = {0, 0, 0, 0};
    AtmosTestSetConstant(device, "skyHazeScale", allHaze);
    const float black[3] = {0, 0, 0};
    ExpectAtmosColour(AtmosTestDrawCentre(device, material, format), black);
    HandleClose(material);
    for (HGrTexture texture : textures)
        HandleClose(texture);
    HandleClose(device);
}
