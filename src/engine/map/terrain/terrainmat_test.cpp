// The chunk materials: the committed material data and programs are their shader text packed
// again; the device's capability bits choose the path, a program kind the device refuses once is
// never tried again, and doubled lighting and shiny ground take their own library materials.
#include "engine/map/terrain/terrainmat.h"

#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/terrain/terrainmatdata.h"
#include "terrainmat/terrainmatpack.h"
#include "testkit/linux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds chunk materials on a test device and checks which kind of shader or which library
// material comes back. Each fixture test sets the capability bits and, where it matters, how many
// validations the device refuses. The terrain context keeps its validation states and flat normal
// texture between calls, so the order of calls within a test is part of what is tested. The
// helpers that inspect a material also close it, which lets a builder call stand directly inside
// an expectation. One separate test packs the shader text again and compares it with the committed
// data.
const uint32_t MAT_CAPS_PROGRAMS = TERRAIN_CAPS_PROGRAMS | TERRAIN_CAPS_PIXEL_SHADERS | TERRAIN_CAPS_VERTEX_CONSTANTS;
// Leaves out the programs bit, so the reflection comes from library materials.
const uint32_t MAT_CAPS_SHINY = TERRAIN_CAPS_PIXEL_SHADERS | TERRAIN_CAPS_VERTEX_SHADERS;

// Handed to the packer as its way to fetch a shader text by name. A failed read is reported here,
// but whatever text came back is still returned.
std::string MatShaderText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrainmat/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

class TerrainMatTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        TerrainTexInit(&m_textures);
        m_textures.atlas.atlas = GrTestSolidTexture(0xFF804020);
        m_light = GrTestSolidTexture(0x80FFFFFF);
        m_color = GrTestSolidTexture(0xFF208040);
        // A plain solid texture does for the cube, since the tests look at shaders and texture
        // lists and not at a drawn picture.
        m_cube = GrTestSolidTexture(0xFFFFFFFF);
    }
    void TearDown() override {
        // The atlas texture sits in the terrain context, so it is not in this list.
        for (HGrTexture texture : {m_light, m_color, m_cube})
            HandleClose(texture);
        TerrainTexFree(&m_textures);
        HandleClose(m_device);
    }
    // Sets the metric for the windowed mode that the set-up chose. The builders read the bits on
    // each call, so a test may change them halfway.
    void SetCaps(uint32_t caps) { GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps); }
    // The device refuses the first `refusals` materials it is asked to validate, takes the rest.
    void RefuseFirst(uint32_t refusals) {
        // The hook counts the validation and sets its answer. With one refusal, the first request
        // has 1 <= 1 and is refused, the second has 2 <= 1 false and is taken. Validations made
        // before the hook is installed are not counted.
        m_ddi.m_hooks[DDI_CMD_VALIDATE_MATERIAL] = [this, refusals](uint32_t, const uint32_t*) {
            m_ddi.m_answers[DDI_CMD_VALIDATE_MATERIAL] =
                ++m_validations <= refusals ? DDI_RESULT_UNSUPPORTED : DDI_RESULT_OK;
        };
    }
    // The material's kind of shader, and it is closed.
    static uint32_t KindOf(HGrMaterial material) {
        EXPECT_NE(nullptr, material);
        // The expectation above does not stop the helper, so a null must leave before it is
        // dereferenced.
        if (!material)
            return 0xFFFFFFFF;
        // Read before the close, as the shader is reached through the material.
        const uint32_t kind = IGrMaterialGet(material)->m_shader->m_kind;
        HandleClose(material);
        return kind;
    }
    // Whether `material` is the library material `blob` over `textures` (equal materials are one)
    // and its data holds, and it is closed.
    static bool IsLibrary(HGrMaterial material, ETerrainMatBlob blob, const std::vector<HGrTexture>& textures) {
        const TerrainMatBlob& data = TERRAIN_MAT_BLOBS[blob];
        // The texture order counts: tile colours, light map, then the normal texture if bumped,
        // then the cube.
        HGrMaterial expected =
            GrMaterialCreateFromData(data.bytes, data.data, uint32_t(textures.size()), textures.data(), 0, nullptr, 0);
        // Compares the objects behind the two handles, so both must still be open here.
        const bool same = IGrMaterialGet(material) == IGrMaterialGet(expected) && IGrMaterialGet(material)->m_valid;
        HandleClose(expected);
        HandleClose(material);
        return same;
    }
    std::vector<HGrTexture> AtlasList() const {
        return {m_textures.atlas.atlas, m_textures.atlas.atlas, m_textures.atlas.atlas, m_light};
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    TerrainTexContext m_textures;
    HGrTexture m_light = nullptr;
    HGrTexture m_color = nullptr;
    HGrTexture m_cube = nullptr;
    uint32_t m_validations = 0;
};

}  // namespace

TEST(TerrainMatData, CommittedDataIsTheShaderTextPackedAgain) {
    std::vector<CppByteArray> blobs;
    std::string error;
    ASSERT_TRUE(TerrainMatPack(MatShaderText, &blobs, &error)) << error;
    // Stops the test on a different count, since the loop indexes both lists together.
    ASSERT_EQ(size_t(TERRAIN_MAT_BLOB_COUNT), blobs.size());
    for (uint32_t i = 0; i < TERRAIN_MAT_BLOB_COUNT; ++i) {
        const TerrainMatBlob& blob = TERRAIN_MAT_BLOBS[i];
        // The length is passed explicitly because binary data may hold zero bytes, which would cut
        // a plain C string short.
        EXPECT_EQ(blobs[i].bytes, std::string(reinterpret_cast<const char*>(blob.data), blob.bytes)) << blobs[i].name;
    }
}

TEST_F(TerrainMatTest, TheCapabilityBitsChooseThePath) {
    // Without the programs bit the shader bits change nothing. With it but without vertex
    // constants, the atlas falls to its passes material, while the blended chunk has no such step
    // and goes straight to layers.
    const struct {
        uint32_t caps;
        uint32_t atlas;
        uint32_t blended;
    } cases[] = {
        {0, GR_SHADER_COMPILED, GR_SHADER_COMPILED},
        {TERRAIN_CAPS_PIXEL_SHADERS | TERRAIN_CAPS_VERTEX_CONSTANTS, GR_SHADER_COMPILED, GR_SHADER_COMPILED},
        {MAT_CAPS_PROGRAMS, GR_SHADER_PROGRAM_KIND, GR_SHADER_PROGRAM_KIND},
        {MAT_CAPS_PROGRAMS & ~TERRAIN_CAPS_VERTEX_CONSTANTS, GR_SHADER_PASSES, GR_SHADER_LAYERED},
        {TERRAIN_CAPS_PROGRAMS, GR_SHADER_PASSES, GR_SHADER_LAYERED},
    };
    // One context serves all cases. That works because nothing is refused here, and a path skipped
    // for a lacking bit leaves its validation state alone.
    for (const auto& c : cases) {
        SetCaps(c.caps);
        EXPECT_EQ(c.atlas, KindOf(TerrainMatAtlas(&m_textures, m_light))) << std::hex << c.caps;
        EXPECT_EQ(c.blended, KindOf(TerrainMatBlended(&m_textures, m_color, m_light))) << std::hex << c.caps;
    }
}

TEST_F(TerrainMatTest, ARefusedProgramKindIsNeverTriedAgain) {
    SetCaps(MAT_CAPS_PROGRAMS);
    // The refusal falls on the atlas program; the passes material is validated second and taken,
    // which makes the count 2.
    RefuseFirst(1);
    EXPECT_EQ(uint32_t(GR_SHADER_PASSES), KindOf(TerrainMatAtlas(&m_textures, m_light)));
    EXPECT_EQ(0, m_textures.programOk[TERRAIN_PROGRAM_ATLAS_KIND]);
    EXPECT_EQ(TERRAIN_PROGRAM_VALIDATED, m_textures.programOk[TERRAIN_PASSES_ATLAS_KIND]);
    EXPECT_EQ(TERRAIN_PROGRAM_UNTRIED, m_textures.programOk[TERRAIN_PROGRAM_BLENDED_KIND]);
    EXPECT_EQ(2u, m_validations);
    // Later chunks get the passes material at once, without asking the device again.
    EXPECT_EQ(uint32_t(GR_SHADER_PASSES), KindOf(TerrainMatAtlas(&m_textures, m_light)));
    EXPECT_EQ(2u, m_validations);
    // The blended program is its own kind: validated once, then used without asking.
    EXPECT_EQ(uint32_t(GR_SHADER_PROGRAM_KIND), KindOf(TerrainMatBlended(&m_textures, m_color, m_light)));
    EXPECT_EQ(uint32_t(GR_SHADER_PROGRAM_KIND), KindOf(TerrainMatBlended(&m_textures, m_color, m_light)));
    EXPECT_EQ(TERRAIN_PROGRAM_VALIDATED, m_textures.programOk[TERRAIN_PROGRAM_BLENDED_KIND]);
    // Two validations from the first atlas call and one from the first blended call.
    EXPECT_EQ(3u, m_validations);
}

TEST_F(TerrainMatTest, EveryKindRefusedLeavesTheTileColours) {
    SetCaps(MAT_CAPS_PROGRAMS);
    // Enough for the atlas program, the atlas passes and the blended program. The layered material
    // is returned without validation, so it uses up no refusal.
    RefuseFirst(3);
    EXPECT_EQ(uint32_t(GR_SHADER_LAYERED), KindOf(TerrainMatAtlas(&m_textures, m_light)));
    EXPECT_EQ(uint32_t(GR_SHADER_LAYERED), KindOf(TerrainMatBlended(&m_textures, m_color, m_light)));
    for (int32_t state : m_textures.programOk)
        EXPECT_EQ(0, state);
}

TEST_F(TerrainMatTest, LibraryMaterialsFollowDoubledLightAndShinyGround) {
    const std::vector<HGrTexture> blended = {m_color, m_light};
    // The plain library path neither validates nor consults the program states.
    SetCaps(MAT_CAPS_SHINY);
    EXPECT_TRUE(IsLibrary(TerrainMatAtlas(&m_textures, m_light), TERRAIN_MAT_ATLAS, AtlasList()));
    EXPECT_TRUE(IsLibrary(TerrainMatBlended(&m_textures, m_color, m_light), TERRAIN_MAT_BLENDED, blended));
    std::vector<HGrTexture> shinyAtlas = AtlasList();
    shinyAtlas.push_back(m_cube);
    // The reflection adds 4 to the library entry and doubled light adds 1, so the doubled shiny
    // material further down is 5 past the plain one.
    EXPECT_TRUE(IsLibrary(TerrainMatAtlasShiny(&m_textures, m_light, m_cube), TERRAIN_MAT_ATLAS_SHINY, shinyAtlas));
    EXPECT_TRUE(IsLibrary(TerrainMatBlendedShiny(&m_textures, m_color, m_light, m_cube), TERRAIN_MAT_BLENDED_SHINY,
                          {m_color, m_light, m_cube}));
    m_textures.modulate2x = 1;
    EXPECT_TRUE(IsLibrary(TerrainMatAtlas(&m_textures, m_light), TERRAIN_MAT_ATLAS_2X, AtlasList()));
    EXPECT_TRUE(IsLibrary(TerrainMatBlendedShiny(&m_textures, m_color, m_light, m_cube), TERRAIN_MAT_BLENDED_SHINY_2X,
                          {m_color, m_light, m_cube}));
    // Without vertex shaders the ground does not shine.
    SetCaps(TERRAIN_CAPS_PIXEL_SHADERS);
    // The shiny builder hands over to the plain one, which still sees the doubled light set above,
    // hence the 2X entry without the cube.
    EXPECT_TRUE(IsLibrary(TerrainMatAtlasShiny(&m_textures, m_light, m_cube), TERRAIN_MAT_ATLAS_2X, AtlasList()));
}

TEST_F(TerrainMatTest, ShinyProgramsAddAReflectionPassOrFallBack) {
    // All four bits: the reflection needs both shader bits, and the programs bit makes it a second
    // program pass instead of library data.
    SetCaps(MAT_CAPS_PROGRAMS | TERRAIN_CAPS_VERTEX_SHADERS);
    HGrMaterial material = TerrainMatAtlasShiny(&m_textures, m_light, m_cube);
    CIGrShader* shader = IGrMaterialGet(material)->m_shader;
    ASSERT_EQ(uint32_t(GR_SHADER_PROGRAM_KIND), shader->m_kind);
    DdiStageDef stages[8];
    uint32_t counts[2] = {8, 8}, isLast = 0;
    // Pass 1 is the reflection, pass 0 the lit ground. The counts go in as the room in `stages`.
    ASSERT_TRUE(shader->GetPass(1, counts, stages, &isLast));
    EXPECT_EQ(1u, isLast);
    EXPECT_EQ(2u, counts[1]);  // the cube texture and the terminator
    HandleClose(material);
    // A refused reflection leaves the lit material.
    RefuseFirst(1);
    EXPECT_EQ(uint32_t(GR_SHADER_PROGRAM_KIND), KindOf(TerrainMatBlendedShiny(&m_textures, m_color, m_light, m_cube)));
    // The refused reflection, then the lit blended program, untried until now. The atlas material
    // above was made before the hook counted. A refused reflection changes no program state, so a
    // later shiny chunk asks again.
    EXPECT_EQ(2u, m_validations);
}

TEST_F(TerrainMatTest, FromQualityThreeTheReflectionIsBumped) {
    SetCaps(MAT_CAPS_SHINY);
    // The lowest quality at which the bumped reflection is tried.
    m_textures.texQuality = 3;
    HGrMaterial material = TerrainMatBlendedShiny(&m_textures, m_color, m_light, m_cube);
    // Without a normal texture of its own the terrain keeps a flat one for every later chunk.
    HGrTexture flat = m_textures.shinyTexture;
    ASSERT_NE(nullptr, flat);
    EXPECT_TRUE(IsLibrary(material, TERRAIN_MAT_BLENDED_BUMPY, {m_color, m_light, flat, m_cube}));
    std::vector<HGrTexture> atlas = AtlasList();
    atlas.insert(atlas.end(), {flat, m_cube});
    // The atlas would make a flat normal of another colour, but the context already holds the
    // blended chunk's, and that one is used.
    EXPECT_TRUE(IsLibrary(TerrainMatAtlasShiny(&m_textures, m_light, m_cube), TERRAIN_MAT_ATLAS_BUMPY, atlas));
    EXPECT_EQ(flat, m_textures.shinyTexture);
    // A refused bumped reflection leaves the plain one.
    RefuseFirst(1);
    EXPECT_TRUE(IsLibrary(TerrainMatBlendedShiny(&m_textures, m_color, m_light, m_cube), TERRAIN_MAT_BLENDED_SHINY,
                          {m_color, m_light, m_cube}));
    // One for the refused bumped material and one for the plain reflection that was taken.
    EXPECT_EQ(2u, m_validations);
}
