// The committed pass materials are what the packer makes from the shader text today (nobody
// edited the generated source, nobody changed the text without running the generator), and Wine's
// Direct3D 9 back end takes each of them and draws it with its own shaders.
#include "engine/services/postproc/postprocmat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9matdevice_test.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgfmt.h"
#include "postprocmat/postprocmatpack.h"
#include "testkit/linux.h"

namespace {

// Hands the packer a shader source by file name, read through a Linux `cat`. A failed read is
// recorded without stopping, since a function that returns a value cannot use the ASSERT macros.
std::string ShaderText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/postprocmat/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

TEST(PostProcMat, CommittedMaterialsAreTheShaderTextPackedAgain) {
    std::vector<CppByteArray> blobs;
    std::string error;
    ASSERT_TRUE(PostProcMatPack(ShaderText, &blobs, &error)) << error;
    // Has to stop the test on a mismatch, because the loop below indexes the blobs by material;
    // the packer's order must therefore be that of EPostProcMaterial.
    ASSERT_EQ(size_t(POSTPROC_MATERIALS), blobs.size());
    for (uint32_t i = 0; i < POSTPROC_MATERIALS; ++i) {
        const PostProcPassMaterial& material = POSTPROC_PASS_MATERIALS[i];
        // The string is built with an explicit length, so zero bytes in the material data do not
        // cut the comparison short.
        EXPECT_EQ(blobs[i].bytes, std::string(reinterpret_cast<const char*>(material.data), material.bytes))
            << blobs[i].name;
    }
}

TEST(PostProcMat, TheBackEndTakesEveryMaterial) {
    HGrDevice device = Dx9TestMaterialDevice(64);
    ASSERT_NE(nullptr, device);
    const HGrTexture targets[2] = {GrTextureCreateTargetEx({64, 64}, GR_FORMAT_XRGB8888, false),
                                   GrTextureCreateTargetEx({16, 16}, GR_FORMAT_XRGB8888, false)};
    for (uint32_t i = 0; i < POSTPROC_MATERIALS; ++i) {
        const PostProcPassMaterial& data = POSTPROC_PASS_MATERIALS[i];
        // Relies on the order of the enum: the four materials before POSTPROC_MAT_BLOOM and the
        // motion blur get one texture, the rest two. A material inserted elsewhere in the enum
        // needs this condition checked again.
        uint32_t textureCount = i >= POSTPROC_MAT_BLOOM && i != POSTPROC_MAT_MOTION_BLUR ? 2 : 1;
        HGrMaterial material = GrMaterialCreateFromData(data.bytes, data.data, textureCount, targets, 0, nullptr, 992);
        ASSERT_NE(nullptr, material) << i;
        EXPECT_TRUE(Dx9TestDrawsWithOwnShaders(device, material)) << i;
        // Each material is closed before the textures it was created with, and those before the
        // device.
        HandleClose(material);
    }
    for (HGrTexture target : targets)
        HandleClose(target);
    HandleClose(device);
}

}  // namespace
