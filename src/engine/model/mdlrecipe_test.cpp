// The material recipes of layered and binary materials: the texture pick rule, what ignores the
// effect key, the fixed-function passes of shader materials, the translucent lit pair, and the
// material-mode flag of file materials.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/model/amet/amet.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdltest_test.h"
#include "engine/model/mdltex.h"

namespace {

// The AMET file `json` describes, made by the outside writer.
std::string RecipeTestAmet(const std::string& json) {
    // The JSON is passed to LinuxRun apart from the command line, so it needs no shell quoting;
    // the path of the script does, since the source root may hold spaces.
    LinuxResult result = LinuxRun({"python3"},
                                  "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/ametwriter/ametwriter.py") +
                                      " - -",
                                  json);
    // A failed run is reported but does not stop the helper: the ASSERT macros return void and
    // cannot be used in a function that returns a string. The caller then carries on with whatever
    // the writer printed.
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

const uint32_t RECIPE_EFFECT_FILE = 206255;

// A model of one mesh on one layered material of the stored blend mode and layer operations
// `ops` (layer 1 lit when `litSecond`), texture i on layer i; one binary material on archive
// AMAT 700 for a second mesh when `binary`.
std::string RecipeModel(uint32_t blend, const std::vector<uint32_t>& ops, bool litSecond = false,
                        bool binary = false) {
    // For ops {0, 3} with litSecond the loop writes layers with flags 1, ref 0, op 0 and flags 10,
    // ref 1, op 3, on textures 600 and 601. The leading comma is added from the second entry on,
    // so a single operation still gives valid JSON.
    std::string layers, textures;
    for (size_t l = 0; l < ops.size(); ++l) {
        uint32_t flags = l == 1 && litSecond ? 0xA : 1;
        layers += std::string(l ? "," : "") + R"({"flags": )" + std::to_string(flags) + R"(, "ref": )" +
                  std::to_string(l) + R"(, "op": )" + std::to_string(ops[l]) + "}";
        textures += std::string(l ? "," : "") + R"({"id": )" + std::to_string(600 + l) + "}";
    }
    // One triangle on the given material index. Index 0 is the layered material; the binary one
    // follows it as index 1, which is why the second mesh is added only together with that
    // material.
    auto mesh = [](uint32_t material) {
        return R"({"material": )" + std::to_string(material) +
               R"(, "positions": [[0,0,0],[10,0,0],[0,10,0]], "indices": [0,1,2]})";
    };
    return R"({"textures": [)" + textures + R"(], "amats": [{"id": 700}],
      "geometry": {"layered": [{"render": 2, "blend": )" +
           std::to_string(blend) + R"(, "layers": [)" + layers + "]}]" +
           (binary ? R"(, "binary": [{"amat": 0, "textures": [{"ref": 0}]}])" : "") + R"(, "geosets": [)" + mesh(0) +
           (binary ? "," + mesh(1) : "") + R"(]},
      "skeleton": {"sequences": [{"key": 5, "start": 0, "end": 10000}]}})";
}

// Keeps a handle to every model that Make creates, so that a test can work with bare instance
// pointers and leave the closing to TearDown.
class MdlRecipeWorld : public MdlTestWorld {
protected:
    // The models are closed first because MdlRecordTestDestroyUnusedAll skips records that are
    // still held. The effect file and the material mode outlive a single model, so both are put
    // back to 0 for the next test.
    void TearDown() override {
        for (HModel model : m_models)
            HandleClose(model);
        ModelEffectsLoad(0, nullptr);
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        ModelSetMaterialMode(0);
        MdlTestWorld::TearDown();
    }
    // Stores the file under `id` and creates a model by the name of that id. The returned instance
    // is borrowed: the handle in m_models keeps it, and TearDown closes it.
    CMdlInstance* Make(uint32_t id, const std::string& file) {
        Put(id, 0, MdlTestWrite(file));
        const float origin[3] = {0, 0, 0};
        m_models.push_back(ModelCreate(IdName(id).c_str(), origin, 0, nullptr));
        return MdlInstanceGet(m_models.back());
    }
    // Returns a bare pointer for comparing and inspecting; no reference is taken and `part` is not
    // checked against the number of submodels.
    static CIGrMaterial* PartMaterial(const CMdlInstance* instance, uint32_t part) {
        return IGrModelGet(instance->m_grModel)->m_submodel[part].material;
    }

    std::vector<HModel> m_models;
};

TEST_F(MdlRecipeWorld, AnIndexBeyondTheTexturePathsPicksThePlaceholderWhateverItsBlitSlot) {
    MdlTexInit();
    HGrTexture base[3] = {GrTestSolidTexture(0xFF000001), GrTestSolidTexture(0xFF000002), GrTestSolidTexture(0xFF000003)};
    // Only slot 0 gets a texture; the remaining slots are null, so there is one blit handle to
    // close at the end.
    HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {GrTestSolidTexture(0xFF0000AA)};
    CMdlGeom geom(L"");
    geom.m_baseTexCount = 3;
    geom.m_baseTextures = base;
    // Three base textures make 0 to 2 the valid references. Reference 127 with type 0 gives the
    // placeholder although blit slot 0 is filled, so the range check has to win over the blit
    // choice. With the valid reference 1, types 0 and 0x20 take the blit texture, while type 6
    // takes base[1].
    const struct {
        uint32_t ref, type;
        HGrTexture expected;
    } cases[] = {
        {127, 0, MdlTexGetSolid(MDL_TEX_PLACEHOLDER)}, {127, 6, MdlTexGetSolid(MDL_TEX_PLACEHOLDER)},
        {0x83, 0, MdlTexGetSolid(MDL_TEX_PLACEHOLDER)}, {1, 0, blits[0]},
        {1, 0x20, blits[0]},                           {1, 6, base[1]},
        {2, 1, base[2]},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, MdlTexPick(c.ref, c.type, &geom, blits)) << c.ref << " " << c.type;
    // The geometry borrows `base`, an array on the stack. Its destructor would close these handles
    // and free the array through Reset, so both fields are cleared before the handles are closed
    // here.
    geom.m_baseTexCount = 0;
    geom.m_baseTextures = nullptr;
    for (HGrTexture texture : base)
        HandleClose(texture);
    HandleClose(blits[0]);
}

TEST_F(MdlRecipeWorld, SortOrderElevenOrADecalFirstLayerIgnoresTheEffectKey) {
    Put(RECIPE_EFFECT_FILE, 0,
        RecipeTestAmet(R"({"colors": [4278190335], "effects": [{"key": 3, "layered": {"layers": [{"op": 1, "texType": 0}]}}]})"));
    ModelEffectsLoad(RECIPE_EFFECT_FILE, nullptr);
    // Stored blend 8 is sort order 11; stored operation 1 is operation 3.
    const struct {
        uint32_t blend, op;
        bool ignored;
    } cases[] = {{8, 0, true}, {0, 1, true}, {0, 0, false}};
    // Each case gets a file id of its own, so none can meet a record cached under the name of
    // another.
    uint32_t id = 850;
    for (const auto& c : cases) {
        CMdlInstance* instance = Make(id++, RecipeModel(c.blend, {c.op}));
        // Materials are compared by address: the effect is ignored if the part still has the same
        // material object after key 3 is added. The last case, blend 0 with operation 0, is the
        // control that shows the effect does replace a material.
        CIGrMaterial* plain = PartMaterial(instance, 0);
        MdlEffectAdd(instance, 3);
        EXPECT_EQ(c.ignored, PartMaterial(instance, 0) == plain) << c.blend << " " << c.op;
    }
}

TEST_F(MdlRecipeWorld, FileMaterialsCarryTheFlagOfMaterialModeZero) {
    uint32_t id = 860;
    for (uint32_t mode : {0u, 1u}) {
        // The mode has to be set before Make, because the flag is looked for on the material built
        // with that model.
        ModelSetMaterialMode(mode);
        CMdlInstance* instance = Make(id++, RecipeModel(0, {0}, false, true));
        EXPECT_EQ(mode == 0, (PartMaterial(instance, 1)->m_flags & 0x4000) != 0) << mode;
    }
}

class MdlRecipeDeviceWorld : public MdlRecipeWorld {
protected:
    void SetUp() override {
        MdlRecipeWorld::SetUp();
        m_device = m_ddi.CreateDevice();
    }
    // The base class closes the models and destroys the records while the device still exists;
    // only then is the frame ended and the device closed.
    void TearDown() override {
        MdlRecipeWorld::TearDown();
        GrDeviceEndFrame(m_device);
        HandleClose(m_device);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

TEST_F(MdlRecipeDeviceWorld, ShaderPassesOfTwoLayersDrawOnlyTheSecond) {
    MdlTexInit();
    MdlMtlLayers layers = {};
    layers.count = 2;
    layers.textures[0] = GrTestSolidTexture(0xFF102030);
    layers.textures[1] = GrTestSolidTexture(0xFF405060);
    layers.texOp[1] = 13;
    HGrMaterial material = MdlMtlCreateShaderPasses(layers, 0, 15, nullptr, 0);
    ASSERT_TRUE(material);
    // This refers to the list inside the material, so it may be read only while `material` is
    // open.
    const TArray<CIGrTexture*>& drawn = IGrMaterialGet(material)->m_collage->m_textures;
    ASSERT_EQ(1u, drawn.Count());
    EXPECT_EQ(IGrTextureGet(layers.textures[1]), drawn[0]);
    // Another first layer, texture and operation alike, makes the same material.
    MdlMtlLayers other = layers;
    // `other` is a plain copy whose texture handles belong to `layers`, so the textures are closed
    // once, through `layers`. The two materials have separate handles to one object, and each
    // handle is closed.
    other.textures[0] = layers.textures[1];
    other.texOp[0] = 7;
    HGrMaterial same = MdlMtlCreateShaderPasses(other, 0, 15, nullptr, 0);
    EXPECT_EQ(IGrMaterialGet(material), IGrMaterialGet(same));
    HandleClose(same);
    HandleClose(material);
    HandleClose(layers.textures[0]);
    HandleClose(layers.textures[1]);
}

TEST_F(MdlRecipeDeviceWorld, TheTranslucentLitPairIsOnePassOfTheLayersReversed) {
    // Stored operation 3 is operation 5; stored layer flags 0xA light layer 1 (0x22).
    CMdlInstance* instance = Make(870, RecipeModel(0, {0, 3}, true));
    // An assertion that ends the test, since the next line reads through m_altMtls.
    ASSERT_TRUE(instance->m_altMtls);
    CIGrMaterial* material = IGrMaterialGet(instance->m_altMtls->mtls[0]);
    EXPECT_EQ(uint32_t(GR_SHADER_PASSES), material->m_shader->m_kind);
    const CMdlGeom* geom = instance->m_geom;
    const TArray<CIGrTexture*>& textures = material->m_collage->m_textures;
    ASSERT_EQ(2u, textures.Count());
    // Layer 1 comes first in the collage and layer 0 second, both in a single material of the
    // shader-pass kind.
    EXPECT_EQ(IGrTextureGet(geom->m_baseTextures[1]), textures[0]);
    EXPECT_EQ(IGrTextureGet(geom->m_baseTextures[0]), textures[1]);
}

}  // namespace
