// The committed pass materials are what the packer makes from the shader text today: nobody
// edited the generated source, and nobody changed the text without running the generator.
#include "engine/services/postproc/postprocmat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postprocmat/postprocmatpack.h"
#include "testkit/linux.h"

namespace {

std::string ShaderText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/postprocmat/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

TEST(PostProcMat, CommittedMaterialsAreTheShaderTextPackedAgain) {
    std::vector<PostProcMatBlob> blobs;
    std::string error;
    ASSERT_TRUE(PostProcMatPack(ShaderText, &blobs, &error)) << error;
    ASSERT_EQ(size_t(POSTPROC_MATERIALS), blobs.size());
    for (uint32_t i = 0; i < POSTPROC_MATERIALS; ++i) {
        const PostProcPassMaterial& material = POSTPROC_PASS_MATERIALS[i];
        EXPECT_EQ(blobs[i].bytes, std::string(reinterpret_cast<const char*>(material.data), material.bytes))
            << blobs[i].name;
    }
}

}  // namespace
