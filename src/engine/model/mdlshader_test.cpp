// The shader materials of layered materials: the committed built-in materials and glow program are
// what the packer makes from the shader text today, and the shader creator takes, by the device's
// capability word, the glow program, the built-in material of the layer count, sort order and
// material mode, or the fixed-function passes (on the recording back end); on Wine's device, which
// runs pixel shaders but no material programs, the built-in materials are served.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlshader.h"
#include "engine/model/mdltest_test.h"
#include "engine/model/mdltex.h"
#include "modelshader/modelshaderpack.h"

namespace {

// Checks that the built-in shader data matches its source text, and which kind of shader the
// layers of a model material get. The first test packs the text again and compares bytes. The
// others set the capability word of a device on a recording back end, make layers of solid
// textures, call MdlMtlCreateShader and look at the material behind the handle. Where a program or
// built-in material is expected, the test makes the same material directly and compares the two
// pointers. The last two tests cover a first choice that cannot be used, where the passes are
// tried instead.
std::string ModelShaderText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/modelshader/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

std::string DataBytes(const MdlShaderData& data) {
    // The length is passed along because binary data may hold zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(data.data), data.bytes);
}

TEST(MdlShaderData, CommittedDataIsTheShaderTextPackedAgain) {
    std::vector<CppByteArray> blobs;
    std::string error;
    ASSERT_TRUE(ModelShaderPack(ModelShaderText, &blobs, &error)) << error;
    ASSERT_EQ(size_t(MDL_SHADER_MATERIALS) + 1, blobs.size());
    // Blobs are matched by position: the materials in the order of EMdlShaderMaterial, then the
    // glow program last. A new material has to take the same place in the enum, the data table and
    // the packer.
    for (uint32_t i = 0; i < MDL_SHADER_MATERIALS; ++i)
        EXPECT_EQ(blobs[i].bytes, DataBytes(MDL_SHADER_MATERIAL_DATA[i])) << blobs[i].name;
    EXPECT_EQ(blobs.back().bytes, DataBytes(MDL_GLOW_PROGRAM_DATA));
    // A pixel shader 1.1 program of 26 tokens.
    EXPECT_EQ(104u, MDL_GLOW_PROGRAM_DATA.bytes);
    // The program begins with the version token of pixel shader 1.1.
    EXPECT_EQ(0xFFFF0101u, *reinterpret_cast<const uint32_t*>(MDL_GLOW_PROGRAM_DATA.data));
}

const uint32_t CAPS_SHADERS = 0x8000;
// The shader bit 0x8000 together with 0x200. The bit 0x200 alone is not enough for a program, as
// the second case of the table shows.
const uint32_t CAPS_SHADERS_AND_PROGRAMS = 0x8200;
// Negative, like PROGRAM, so that neither can be mistaken for an EMdlShaderMaterial value, which
// indexes the data table.
const int PASSES = -1;
const int PROGRAM = -2;

class MdlShaderWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        m_device = m_ddi.CreateDevice();
        MdlTexInit();
        // Four textures, because the largest case has four layers and Layers takes one for each.
        for (uint32_t c : {0xFF808080u, 0xFF2040C0u, 0x80FFFFFFu, 0xFF00FF00u})
            m_textures.push_back(GrTestSolidTexture(c));
    }
    void TearDown() override {
        for (HGrTexture texture : m_textures)
            HandleClose(texture);
        // The material mode is set without naming a device or model, so it is put back for the
        // tests that follow.
        ModelSetMaterialMode(0);
        MdlTexShutdown();
        GrDeviceEndFrame(m_device);
        HandleClose(m_device);
        MdlTestWorld::TearDown();
    }
    void SetCaps(uint32_t caps) {
        // The metric is written into mode 0 first and the mode set afterwards, so that the device
        // runs with the new capability word.
        GrDeviceSetModeMetric(m_device, 0, GR_METRIC_CAPS, caps);
        GrDeviceSetMode(m_device, 0);
        m_ddi.Take();
    }
    MdlMtlLayers Layers(uint32_t count, uint32_t op2) const {
        MdlMtlLayers layers = {};
        layers.count = count;
        for (uint32_t l = 0; l < count; ++l) {
            layers.textures[l] = m_textures[l];
            layers.texOp[l] = l ? 13 : 0;
            layers.texArray[l] = 0;
        }
        // Only a third layer takes op2; with two layers the argument has no effect.
        if (count > 2)
            layers.texOp[2] = op2;
        return layers;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    std::vector<HGrTexture> m_textures;
};

TEST_F(MdlShaderWorld, TheCapabilityWordChoosesProgramBuiltInMaterialOrPasses) {
    // With both capability bits two layers get the program whatever the sort, translucency or
    // mode, while three get the passes. With shaders alone, two layers are opaque only at sort 2
    // without translucency, and mode 1 picks the bright variant: sort 15 in mode 0 gives
    // MDL_SHADER_TWO_LAYER. Three layers have a built-in material only in mode 1 with op2 14, and
    // four have none.
    const struct {
        uint32_t caps;
        uint32_t layers;
        uint32_t sort;
        uint32_t translucent;
        uint32_t mode;
        uint32_t op2;
        int expected;  // a built-in material, or PASSES, or PROGRAM
    } cases[] = {
        {0, 2, 2, 0, 0, 14, PASSES},
        {0x200, 2, 2, 0, 0, 14, PASSES},
        {CAPS_SHADERS_AND_PROGRAMS, 2, 2, 0, 0, 14, PROGRAM},
        {CAPS_SHADERS_AND_PROGRAMS, 2, 15, 0, 1, 14, PROGRAM},
        {CAPS_SHADERS_AND_PROGRAMS, 2, 2, 1, 0, 14, PROGRAM},
        {CAPS_SHADERS_AND_PROGRAMS, 3, 2, 0, 1, 14, PASSES},
        {CAPS_SHADERS, 2, 2, 0, 0, 14, MDL_SHADER_TWO_LAYER_OPAQUE},
        {CAPS_SHADERS, 2, 2, 0, 1, 14, MDL_SHADER_TWO_LAYER_OPAQUE_BRIGHT},
        {CAPS_SHADERS, 2, 2, 1, 0, 14, MDL_SHADER_TWO_LAYER},
        {CAPS_SHADERS, 2, 15, 0, 0, 14, MDL_SHADER_TWO_LAYER},
        {CAPS_SHADERS, 2, 11, 0, 1, 14, MDL_SHADER_TWO_LAYER_BRIGHT},
        {CAPS_SHADERS, 3, 2, 0, 1, 14, MDL_SHADER_THREE_LAYER_BRIGHT},
        {CAPS_SHADERS, 3, 15, 1, 1, 14, MDL_SHADER_THREE_LAYER_BRIGHT},
        {CAPS_SHADERS, 3, 2, 0, 0, 14, PASSES},
        {CAPS_SHADERS, 3, 2, 0, 1, 13, PASSES},
        {CAPS_SHADERS, 4, 2, 0, 1, 14, PASSES},
    };
    const uint32_t flags = 0x80;
    for (const auto& c : cases) {
        SetCaps(c.caps);
        ModelSetMaterialMode(c.mode);
        MdlMtlLayers layers = Layers(c.layers, c.op2);
        HGrMaterial material = MdlMtlCreateShader(layers, flags, c.sort, nullptr, c.translucent);
        ASSERT_TRUE(material) << c.caps << " " << c.layers;
        CIGrMaterial* made = IGrMaterialGet(material);
        HGrMaterial expected = nullptr;
        if (c.expected == PASSES) {
            // For the passes only the kind of shader is checked; expected stays null and the
            // pointer comparison is skipped.
            EXPECT_EQ(uint32_t(GR_SHADER_PASSES), made->m_shader->m_kind) << c.caps << " " << c.layers;
        } else if (c.expected == PROGRAM) {
            const HGrMaterialProgram program = MdlTexGetGlowProgram();
            // The arguments have to equal those MdlMtlCreateShader uses, or a different material
            // comes back. Blend is 0 only for sort 2 without translucency: sort 15, or sort 2 with
            // translucency, gives 7.
            const uint32_t count = 2, blend = c.sort == 2 && !c.translucent ? 0 : 7;
            expected = GrMaterialCreateFromProgram(1, &program, nullptr, &count, layers.textures, layers.texFlags,
                                                   layers.texArray, layers.texTransform, &blend, flags | 0x1800000,
                                                   c.sort);
        } else {
            const MdlShaderData& data = MDL_SHADER_MATERIAL_DATA[c.expected];
            // Unlike the program's material, this one is given neither sort order nor blend, so
            // the opaque and blended variants differ by their data alone.
            expected = GrMaterialCreateFromData(data.bytes, data.data, c.layers, layers.textures, 0, nullptr, flags);
        }
        if (expected) {
            // Materials are interned: the one made is the one expected.
            EXPECT_EQ(IGrMaterialGet(expected), made) << c.caps << " " << c.layers << " " << c.expected;
            HandleClose(expected);
        }
        HandleClose(material);
    }
}

TEST_F(MdlShaderWorld, FlagsCompiledDataCannotHonourLeaveTheLayersToThePasses) {
    // The effect-2 recipe's material flag 0x10 is one of them.
    SetCaps(CAPS_SHADERS);
    // Two layers at sort 2 with flags 0x80 get the opaque built-in material in the table above, so
    // it is the flag 0x10 that leads to the passes here.
    HGrMaterial material = MdlMtlCreateShader(Layers(2, 0), 0x10, 2, nullptr, 0);
    ASSERT_TRUE(material);
    EXPECT_EQ(uint32_t(GR_SHADER_PASSES), IGrMaterialGet(material)->m_shader->m_kind);
    HandleClose(material);
}

TEST_F(MdlShaderWorld, AMaterialTheDeviceRefusesLeavesTheLayersToThePasses) {
    SetCaps(CAPS_SHADERS_AND_PROGRAMS);
    // The device refuses everything: the program, then the passes.
    m_ddi.m_answers[DDI_CMD_VALIDATE_MATERIAL] = DDI_RESULT_UNSUPPORTED;
    // When the passes are refused as well there is nothing left to try, and the result is a null
    // handle.
    EXPECT_FALSE(MdlMtlCreateShader(Layers(2, 0), 0, 2, nullptr, 0));
    std::vector<std::vector<uint32_t>> records = m_ddi.TakeRecords();
    uint32_t validations = 0;
    for (const std::vector<uint32_t>& record : records)
        validations += record.size() > 1 && record[1] == DDI_CMD_VALIDATE_MATERIAL;
    // One validation for the program and one for the passes. The built-in material is not tried in
    // between, although the device has the shader bit.
    EXPECT_EQ(2u, validations);
}

}  // namespace
