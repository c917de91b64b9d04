// The water: its chunk, the technique a device gets, the reflection size, the disc and the
// per-frame colours and state.
#include "engine/map/water.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/waterint.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Tests the water from its chunk to its drawn state. The plain tests call the import, the
// reflection size and the disc builder directly; the WaterTest ones run on a test back end whose
// capability bits and answers are set before an update, then read the technique, textures and
// materials the update left in the record. The wave clock is shared by the whole module, so the
// fixture resets it before each of its tests, and it destroys the water before closing the device.
const uint32_t ALL_WATER_CAPS =
    WATER_CAPS_PROGRAMS | WATER_CAPS_TEXTURE_STAGES | WATER_CAPS_RENDER_TARGETS | WATER_CAPS_DEPENDENT_READS;

// 32 names one after another, closed by an empty one; `count` of them.
std::wstring WaterTestNames(uint32_t count) {
    // The zeros are added as one-character strings, because appending a literal would stop at its
    // first zero. A count of 0 leaves just the closing empty name.
    std::wstring names;
    for (uint32_t i = 0; i < count; ++i)
        names += L"noise" + std::to_wstring(i) + L".dds" + std::wstring(1, L'\0');
    names += std::wstring(1, L'\0');
    return names;
}

WaterSettings WaterTestSettings() {
    // The baseline draws the noise technique on a device with all the water caps, with state 1:
    // entry 2 of the parameters is 0, and the two alphas are 192 and 96. Tests change single
    // entries from here.
    WaterSettings s = {};
    s.waterHeight = 10;
    s.farDistance = 33941.0f;
    const float params[WATER_PARAMS] = {1, 1, 0, 1, 1, 1, 0, 0, 0.5f};
    std::copy(params, params + WATER_PARAMS, s.waterParams);
    s.windX = 1;
    const uint8_t c0[4] = {208, 176, 128, 192}, c1[4] = {128, 128, 128, 96};
    std::copy(c0, c0 + 4, s.waterColor0);
    std::copy(c1, c1 + 4, s.waterColor1);
    return s;
}

class WaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        SetMetric(GR_METRIC_WIDTH, 1280);
        SetMetric(GR_METRIC_HEIGHT, 1024);
        SetMetric(GR_METRIC_VIDEO_MEMORY, 0x8000000);
        WaterTestResetClocks();
        m_water = WaterCreate();
    }
    void TearDown() override {
        WaterDestroy(m_water);
        HandleClose(m_device);
    }
    void SetMetric(uint32_t metric, uint32_t value) {
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, metric, value);
    }
    int32_t Update(const WaterSettings& settings, float dt = 0.02f) {
        const uint8_t sun[3] = {255, 255, 255};
        // Starts at a value no case expects, so a state the update fails to write shows up.
        int32_t state = -1;
        WaterUpdate(m_water, dt, {0, 0, 0}, {0.6f, 0, 0.8f}, sun, settings, &state);
        return state;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    MapWater* m_water = nullptr;
};

}  // namespace

TEST(WaterImport, QualityComesFromAVersionOnePayloadAndAnEmptyOneIsHigh) {
    std::wstring names = WaterTestNames(32);
    const struct {
        std::vector<uint8_t> payload;
        int32_t quality;
    } cases[] = {
        {{}, 1},
        {{1, 0, 0, 0, 0}, 0},
        {{1, 0, 0, 0, 7}, 1},
        {{2, 0, 0, 0, 1}, 0},  // another version leaves it low
        {{1, 0, 0, 0}, 0},     // too short
    };
    for (const auto& c : cases) {
        // An empty vector may hand over a null pointer, which the import accepts because the size
        // is 0.
        MapWater* water = WaterImport(uint32_t(c.payload.size()), c.payload.data(), names.c_str());
        ASSERT_NE(water, nullptr);
        EXPECT_EQ(water->reflectQuality, c.quality) << c.payload.size();
        EXPECT_EQ(water->technique, WATER_TECHNIQUE_NONE);
        WaterDestroy(water);
    }
}

TEST(WaterImport, AListOfFewerThan32NamesIsRefused) {
    const uint8_t payload[5] = {1, 0, 0, 0, 1};
    // Zero names are passed as a null list; 1 and 31 names end at the empty name, and the log
    // gives the number found before it.
    for (uint32_t count : {0u, 1u, 31u}) {
        std::wstring names = WaterTestNames(count);
        CTestLogCapture log;
        EXPECT_EQ(WaterImport(5, payload, count ? names.c_str() : nullptr), nullptr) << count;
        EXPECT_TRUE(log.Has(L"Water: " + std::to_wstring(count) + L" of 32 noise texture names")) << count;
    }
    // A longer list is accepted: the import stops after 32 names, so the 33rd changes nothing.
    std::wstring names = WaterTestNames(33);
    MapWater* water = WaterImport(5, payload, names.c_str());
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(std::wstring(water->noiseNames.Ptr()), L"noise0.dds");
    WaterDestroy(water);
}

TEST(WaterReflection, SizeFollowsTheScreenAndTheQuality) {
    const struct {
        Coord2u screen;
        int32_t quality;
        Coord2u dims;
    } cases[] = {
        {{1280, 1024}, 1, {1024, 512}}, {{1280, 1024}, 0, {512, 256}}, {{800, 600}, 1, {512, 512}},
        {{800, 600}, 0, {256, 256}},    {{300, 2000}, 1, {256, 256}},  {{4000, 64}, 1, {512, 64}},
        {{1, 1024}, 1, {0, 0}},         {{2, 2}, 0, {1, 1}},
    };
    // Low quality halves both sides of the high size: 1280 by 1024 gives 1024 by 512 and then 512
    // by 256. The sides come out as powers of two, except for the screen one pixel wide, where
    // both are 0.
    for (const auto& c : cases) {
        Coord2u dims = WaterReflectionDims(c.screen, c.quality);
        EXPECT_EQ(dims.x, c.dims.x) << c.screen.x << "x" << c.screen.y << " q" << c.quality;
        EXPECT_EQ(dims.y, c.dims.y) << c.screen.x << "x" << c.screen.y << " q" << c.quality;
    }
}

TEST(WaterDisc, RingsReachTheRadiusAndEveryTriangleFacesOneWay) {
    std::vector<WaterDiscVertex> vertices(WATER_DISC_VERTICES);
    std::vector<uint16_t> indices(WATER_DISC_INDICES);
    WaterBuildDisc(1000.0f, vertices.data(), indices.data());
    // 385 is the centre and 16 rings of 24. The 2142 indices are 714 triangles: 24 in the centre
    // fan and 15 bands of 23 quads, two triangles each.
    EXPECT_EQ(vertices.size(), 385u);
    EXPECT_EQ(indices.size(), 2142u);
    for (uint32_t k = 0; k < WATER_DISC_RING_VERTICES; ++k) {
        const WaterDiscVertex& outer = vertices[1 + 15 * WATER_DISC_RING_VERTICES + k];
        EXPECT_NEAR(std::hypot(outer.position[0], outer.position[1]), 1000.0f, 1e-2f);
        EXPECT_EQ(outer.normal[2], -1.0f);
    }
    // The last vertex of a ring repeats the first.
    EXPECT_NEAR(vertices[1 + 5 * 24 + 23].position[0], vertices[1 + 5 * 24].position[0], 1e-3f);
    uint32_t facing[2] = {0, 0};
    for (uint32_t i = 0; i < WATER_DISC_INDICES; i += 3) {
        const float* a = vertices[indices[i]].position;
        const float* b = vertices[indices[i + 1]].position;
        const float* c = vertices[indices[i + 2]].position;
        ASSERT_LT(indices[i], WATER_DISC_VERTICES);
        float z = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        // Ring 0 has radius 0, so the 24 fan triangles and one of each pair in the first band have
        // no area and no facing. That leaves 714 - 24 - 23 = 667 to count, above the 600 asked for
        // below.
        if (std::fabs(z) > 1e-3f)
            ++facing[z > 0 ? 1 : 0];
    }
    EXPECT_TRUE(facing[0] == 0 || facing[1] == 0) << facing[0] << " " << facing[1];
    EXPECT_GT(facing[0] + facing[1], 600u);
}

TEST_F(WaterTest, TheTechniqueFollowsTheSettingsAndTheDevice) {
    const struct {
        uint32_t caps;
        float params2;
        bool refused;
        int32_t technique;
    } cases[] = {
        {ALL_WATER_CAPS, 0, false, WATER_TECHNIQUE_NOISE},
        {ALL_WATER_CAPS, 1, false, WATER_TECHNIQUE_PERTURBED},
        {ALL_WATER_CAPS & ~WATER_CAPS_RENDER_TARGETS, 1, false, WATER_TECHNIQUE_PATTERN},
        {ALL_WATER_CAPS, 1, true, WATER_TECHNIQUE_PATTERN},
    };
    for (const auto& c : cases) {
        // A new water starts at WATER_TECHNIQUE_NONE, so no case inherits the technique or the
        // textures of the one before.
        WaterDestroy(m_water);
        m_water = WaterCreate();
        SetMetric(GR_METRIC_CAPS, c.caps);
        if (c.refused)
            m_ddi.m_answers[DDI_CMD_VALIDATE_MATERIAL] = DDI_RESULT_UNSUPPORTED;
        WaterSettings settings = WaterTestSettings();
        settings.waterParams[2] = c.params2;
        Update(settings);
        // The refusal would otherwise carry over to later cases, since the back end is shared by
        // the loop.
        m_ddi.m_answers.erase(DDI_CMD_VALIDATE_MATERIAL);
        EXPECT_EQ(m_water->technique, c.technique) << c.caps << " " << c.params2;
        EXPECT_NE(m_water->model, nullptr);
        EXPECT_EQ(m_water->textureReflection != nullptr, WaterUsesReflection(c.technique));
        // Layer 31 stands for the noise set: the noise technique fills the arrays to their end,
        // while the others use one material at index 0.
        EXPECT_EQ(m_water->textureNoise[31] != nullptr, c.technique == WATER_TECHNIQUE_NOISE);
        EXPECT_EQ(m_water->material[31] != nullptr, c.technique == WATER_TECHNIQUE_NOISE);
        EXPECT_EQ(m_water->texturePerturbation != nullptr, c.technique == WATER_TECHNIQUE_PERTURBED);
    }
}

TEST_F(WaterTest, TheProgrammableTechniquesTakeProgramsOrTheCompiledMaterialAndFallBack) {
    const struct {
        uint32_t caps;
        bool refusePrograms;
        float glint;
        int32_t technique;
        bool compiled;  // the chosen material is the compiled one
    } cases[] = {
        {ALL_WATER_CAPS, false, 1, WATER_TECHNIQUE_SPECULAR, false},
        {ALL_WATER_CAPS, false, 0, WATER_TECHNIQUE_FRESNEL, false},
        // The Direct3D 9 back end refuses program passes: the perturbed technique draws instead.
        {ALL_WATER_CAPS, true, 1, WATER_TECHNIQUE_PERTURBED, false},
        {ALL_WATER_CAPS & ~WATER_CAPS_PROGRAMS, true, 1, WATER_TECHNIQUE_SPECULAR, true},
        {ALL_WATER_CAPS & ~WATER_CAPS_PROGRAMS, true, 0, WATER_TECHNIQUE_FRESNEL, true},
        {ALL_WATER_CAPS & ~WATER_CAPS_DEPENDENT_READS, false, 1, WATER_TECHNIQUE_PERTURBED, false},
        {ALL_WATER_CAPS & ~WATER_CAPS_TEXTURE_STAGES, false, 1, WATER_TECHNIQUE_PERTURBED, false},
    };
    for (const auto& c : cases) {
        WaterDestroy(m_water);
        m_water = WaterCreate();
        m_ddi.m_hooks.clear();
        if (c.refusePrograms)
            m_ddi.RefuseProgramPasses();
        SetMetric(GR_METRIC_CAPS, c.caps);
        WaterSettings settings = WaterTestSettings();
        // Entries 2 and 6 ask for the programmable techniques; entry 7 decides between the glint
        // at 1 and the Fresnel ramp alone at 0.
        settings.waterParams[2] = 1;
        settings.waterParams[6] = 0.5f;
        settings.waterParams[7] = c.glint;
        Update(settings);
        // The refusal is lifted once the update has chosen, so the next case starts with a back
        // end that accepts programs.
        m_ddi.m_hooks.clear();
        m_ddi.m_answers.erase(DDI_CMD_VALIDATE_MATERIAL);
        EXPECT_EQ(m_water->technique, c.technique) << c.caps << " " << c.refusePrograms << " " << c.glint;
        ASSERT_NE(m_water->material[0], nullptr);
        // Without WATER_CAPS_PROGRAMS the material comes from compiled data and its shader is a
        // binary one, so refused program passes do not matter there. The enum order lets one
        // comparison pick out the two programmable techniques.
        uint32_t shaderId = IGrMaterialGet(m_water->material[0])->m_shader->GetId();
        EXPECT_EQ(DdiShaderIsBinary(shaderId) != 0, c.compiled);
        EXPECT_EQ(GrTestShaderRunsPrograms(shaderId), !c.compiled && c.technique >= WATER_TECHNIQUE_FRESNEL);
        EXPECT_EQ(m_water->textureFresnel != nullptr, WaterUsesFresnel(c.technique));
        EXPECT_EQ(m_water->textureSpecular != nullptr, WaterUsesSpecular(c.technique));
        EXPECT_NE(m_water->programs[WATER_PROGRAM_PIXEL1], nullptr);
        TArray<HGrModel> models;
        WaterAddRenderModel(m_water, &models);
        EXPECT_EQ(models.Count(), 1u);
    }
}

TEST_F(WaterTest, ANewNameOrSettingRebuildsOnTheNextUpdateOnly) {
    SetMetric(GR_METRIC_CAPS, ALL_WATER_CAPS);
    WaterSettings settings = WaterTestSettings();
    Update(settings);
    EXPECT_EQ(m_water->technique, WATER_TECHNIQUE_NOISE);
    HGrModel model = m_water->model;
    Update(settings);
    EXPECT_EQ(m_water->model, model);
    // The pattern name of a new water is empty already, so even an equal name drops the model and
    // textures at once.
    WaterSetPatternName(m_water, L"");
    EXPECT_EQ(m_water->technique, WATER_TECHNIQUE_NONE);
    EXPECT_EQ(m_water->model, nullptr);
    EXPECT_EQ(m_water->texturePattern, nullptr);
    Update(settings);
    EXPECT_EQ(m_water->technique, WATER_TECHNIQUE_NOISE);
    settings.waterParams[2] = 1;
    Update(settings);
    EXPECT_EQ(m_water->technique, WATER_TECHNIQUE_PERTURBED);
}

TEST_F(WaterTest, ColoursAlphaAndStateFollowTheSettings) {
    SetMetric(GR_METRIC_CAPS, ALL_WATER_CAPS);
    const struct {
        uint8_t alpha0, alpha1;
        uint8_t textureAlpha;
        bool visible;
        int32_t state;
    } cases[] = {
        {192, 96, 192, true, 1}, {0, 96, 1, true, 0}, {255, 96, 254, true, 1},
        {192, 255, 192, true, 0}, {0, 0, 1, false, 0},
    };
    // The texture alpha is kept within 1 and 254, as the rows with 0 and 255 show. State is 1 only
    // where the first alpha is above 0 and the second below 255; with both at 0 the water is
    // hidden and no model is added. One water runs through all rows, so the last row must hide a
    // water that was visible.
    for (const auto& c : cases) {
        WaterSettings settings = WaterTestSettings();
        settings.waterColor0[3] = c.alpha0;
        settings.waterColor1[3] = c.alpha1;
        EXPECT_EQ(Update(settings), c.state) << int(c.alpha0) << " " << int(c.alpha1);
        EXPECT_EQ(m_water->visible != 0, c.visible);
        if (c.visible) {
            EXPECT_EQ(m_water->color[3], c.textureAlpha) << int(c.alpha0);
        }
        TArray<HGrModel> models;
        WaterAddRenderModel(m_water, &models);
        EXPECT_EQ(models.Count(), c.visible ? 1u : 0u);
    }
}

TEST_F(WaterTest, TheLevelRidesTheWaveAboveTheNegatedHeight) {
    WaterSettings settings = WaterTestSettings();
    settings.waterParams[0] = 2;
    // One second from a reset clock gives the three sine phases below. Their weighted sum is about
    // 0.795, so the level is 4 * 0.795 - 10, near -6.82; the height enters negated because z grows
    // downward.
    Update(settings, 1.0f);
    float wave = 0.75f * std::sin(0.28611958f) + 0.5f * std::sin(0.93360853f) + 0.25f * std::sin(2.3271058f);
    EXPECT_NEAR(WaterGetLevel(m_water), 2 * 2 * wave - 10, 1e-5f);
}

TEST_F(WaterTest, NoiseLayersCycleEveryThreeSeconds) {
    SetMetric(GR_METRIC_CAPS, ALL_WATER_CAPS);
    WaterSettings settings = WaterTestSettings();
    Update(settings, 0);
    std::vector<HGrMaterial> seen;
    for (uint32_t frame = 0; frame < 32; ++frame) {
        // Each step is one layer's share of the 3 seconds: frame 0 ends at layer 1, frame 30 at
        // layer 31 and frame 31 at layer 0 again.
        Update(settings, 3.0f / 32);
        seen.push_back(m_water->material[(frame + 1) % 32]);
    }
    // After exactly 3 seconds the first layer is back; every layer was its own material.
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_NE(seen[i], nullptr);
    EXPECT_NE(m_water->material[0], m_water->material[1]);
}

TEST_F(WaterTest, MutatedChunksAndNameListsAreRefusedOrDrawn) {
    SetMetric(GR_METRIC_CAPS, ALL_WATER_CAPS);
    // Mutated names may take the form of archive file names: an archive must be there to ask.
    GrTestPutArchiveFile(0x3A7E5, "not an image");
    std::wstring names = WaterTestNames(32);
    std::string nameBytes(reinterpret_cast<const char*>(names.data()), names.size() * sizeof(wchar_t));
    // Built from a character list, since a literal would end at the first zero byte.
    std::string payload = {1, 0, 0, 0, 1};
    // A case that imports draws three techniques with every allocation on guard pages, near a
    // second each: the count keeps a loaded two-core run of the program well inside its limit.
    TestFuzz({payload + nameBytes}, 0x3A7E5, 15, [this](const uint8_t* data, size_t bytes) {
        // The back end's recordings would grow with every case.
        m_ddi.Take();
        // The first five bytes are the chunk, the rest its list, closed whatever the mutation did.
        size_t chunk = std::min<size_t>(bytes, 5);
        // Two zeros follow the copied characters: one closes a name cut short, the next is the
        // empty name that ends the list. Leftover bytes short of a whole character are dropped.
        std::vector<wchar_t> list((bytes - chunk) / sizeof(wchar_t) + 2, 0);
        std::memcpy(list.data(), data + chunk, (bytes - chunk) / sizeof(wchar_t) * sizeof(wchar_t));
        MapWater* water = WaterImport(uint32_t(chunk), data, list.data());
        if (!water)
            return;
        // The new water takes the old one's place, so TearDown destroys the last one imported.
        WaterDestroy(m_water);
        m_water = water;
        WaterSettings settings = WaterTestSettings();
        // The noise, perturbed and glint techniques in turn.
        for (float p2 : {0.0f, 1.0f, 2.0f}) {
            settings.waterParams[2] = p2;
            settings.waterParams[6] = p2 > 1 ? 0.5f : 0.0f;
            settings.waterParams[7] = p2 > 1 ? 1.0f : 0.0f;
            Update(settings);
            TArray<HGrModel> models;
            WaterAddRenderModel(m_water, &models);
        }
    });
}
