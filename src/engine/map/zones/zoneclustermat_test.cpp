// The cluster materials: the committed material data and programs are their shader text packed
// again; the device's capabilities and the light map choose compiled data (swaying and doubled
// by the wind and the map), the program material (validated once, its constants set then; once
// refused never made again) or the atlas alone, and mark the cluster; the light-map transform
// takes camera space to the terrain chunk's light map; the wind's phase and constant.
#include "engine/map/zones/zoneclusters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtransform.h"
#include "engine/map/zones/zonematdata.h"
#include "testkit/linux.h"
#include "zonemat/zonematpack.h"

namespace {

// Both bits are needed for compiled materials: the table below drops 0x800000, leaving 0x8000, and
// gets the atlas alone.
const uint32_t CLUSTER_CAPS_SHADERS = 0x808000;
const uint32_t CLUSTER_CAPS_PROGRAMS = 0x200;
const uint32_t CLUSTER_MAP_DOUBLED = 0x20;

// Handed to ZoneMatPack as its reader of shader sources by file name. A failed read is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value; the packing then
// goes on with whatever output came back.
std::string ZoneMatShaderText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/zonemat/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

// Each test gets a fresh test device in windowed mode, two solid textures standing for atlas and
// light map, and a validation hook that counts its calls. Capabilities start unset here, so a test
// calls SetCaps before it relies on them.
class ZoneClusterMatTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        m_atlas = GrTestSolidTexture(0xFF40A040);
        m_light = GrTestSolidTexture(0x40FFFFFF);
        m_ddi.m_hooks[DDI_CMD_VALIDATE_MATERIAL] = [this](uint32_t, const uint32_t*) {
            // Refuses the first m_refusals validations and accepts the rest: with m_refusals at 1
            // the first call compares 1 <= 1 and is refused, the second 2 <= 1 and passes. The
            // count is read at call time, so a test can set it after SetUp.
            m_ddi.m_answers[DDI_CMD_VALIDATE_MATERIAL] =
                ++m_validations <= m_refusals ? DDI_RESULT_UNSUPPORTED : DDI_RESULT_OK;
        };
    }
    void TearDown() override {
        HandleClose(m_atlas);
        HandleClose(m_light);
        HandleClose(m_device);
    }
    // Writes to the metrics of the windowed mode, the one SetUp selects, and may be called again
    // within a test to change the device under an existing map.
    void SetCaps(uint32_t caps) { GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps); }
    // The four floats of a named shader constant as the device holds them, pointing into its
    // array. Null means the array does not yet reach this id, which the tests take as never set.
    const float* Constant(const char* name) {
        CIGrDevice* device = IGrDeviceGet(m_device);
        const uint32_t id = GrMaterialConstGet(name);
        // Constant id 2 occupies floats 8 to 11, so the array must hold at least 12.
        if (device->m_constants.Count() < 4 * (id + 1))
            return nullptr;
        return &device->m_constants[4 * id];
    }
    // Whether `material` is the compiled material `blob` over the light map and the atlas.
    bool IsCompiled(HGrMaterial material, EZoneMatBlob blob) {
        const ZoneMatBlob& data = ZONE_MAT_BLOBS[blob];
        // The order is part of the comparison: light map first, atlas second.
        const HGrTexture textures[2] = {m_light, m_atlas};
        const uint32_t transform = 0;
        HGrMaterial expected =
            GrMaterialCreateFromData(data.bytes, data.data, 2, textures, 1, &transform, GR_MATERIAL_DISABLE_CULLING);
        // Compares the material objects behind the handles, not their contents: creation from the
        // same data, textures and flags is expected to yield the same object. Hence `material`
        // must still be open here, and `expected` is closed only after the comparison.
        const bool same = IGrMaterialGet(material) == IGrMaterialGet(expected) && IGrMaterialGet(material)->m_valid;
        HandleClose(expected);
        return same;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    HGrTexture m_atlas = nullptr;
    HGrTexture m_light = nullptr;
    uint32_t m_validations = 0;
    uint32_t m_refusals = 0;
    const float m_rect[4] = {-6144, -6144, 6144, 6144};
};

// Negative, so that neither can be mistaken for a blob number, which indexes ZONE_MAT_BLOBS from
// 0.
const int32_t SINGLE = -1;
const int32_t PROGRAM = -2;

}  // namespace

TEST(ZoneMatData, CommittedDataIsTheShaderTextPackedAgain) {
    std::vector<CppByteArray> blobs;
    std::string error;
    ASSERT_TRUE(ZoneMatPack(ZoneMatShaderText, &blobs, &error)) << error;
    // Must stop the test on a mismatch, because the loop indexes both lists with the same number.
    ASSERT_EQ(size_t(ZONE_MAT_BLOB_COUNT), blobs.size());
    for (uint32_t i = 0; i < ZONE_MAT_BLOB_COUNT; ++i) {
        const ZoneMatBlob& blob = ZONE_MAT_BLOBS[i];
        // The length is given explicitly, so zero bytes inside the binary data do not cut the
        // comparison short.
        EXPECT_EQ(blobs[i].bytes, std::string(reinterpret_cast<const char*>(blob.data), blob.bytes)) << blobs[i].name;
    }
}

TEST_F(ZoneClusterMatTest, TheDeviceAndTheLightMapChooseTheMaterial) {
    const uint8_t MULTI = CLUSTER_FLAG_MULTITEXTURED, SWAY = ZONE_CLUSTER_WIND;
    // The rows pin the precedence: without a light map even a fully capable device gets the atlas
    // alone and no sway; with one, material programs win over compiled data; and the program bit
    // is no help when a shader bit is absent.
    const struct {
        uint32_t caps;
        bool light;
        bool wind;
        uint32_t mapFlags;
        int32_t material;  // a compiled blob, SINGLE or PROGRAM
        uint8_t flags;
    } cases[] = {
        {0, true, true, 0, SINGLE, 0},
        {CLUSTER_CAPS_SHADERS, false, true, 0, SINGLE, 0},
        {0x8000 | CLUSTER_CAPS_PROGRAMS, true, true, 0, SINGLE, 0},  // no vertex shaders
        {CLUSTER_CAPS_SHADERS, true, false, 0, ZONE_MAT_CLUSTER, MULTI},
        {CLUSTER_CAPS_SHADERS, true, false, CLUSTER_MAP_DOUBLED, ZONE_MAT_CLUSTER_2X, MULTI},
        {CLUSTER_CAPS_SHADERS, true, true, 0, ZONE_MAT_CLUSTER_SWAY, MULTI | SWAY},
        {CLUSTER_CAPS_SHADERS, true, true, CLUSTER_MAP_DOUBLED, ZONE_MAT_CLUSTER_SWAY_2X, MULTI | SWAY},
        {CLUSTER_CAPS_SHADERS | CLUSTER_CAPS_PROGRAMS, true, false, 0, PROGRAM, MULTI},
        {CLUSTER_CAPS_SHADERS | CLUSTER_CAPS_PROGRAMS, true, true, 0, PROGRAM, MULTI | SWAY},
        {CLUSTER_CAPS_SHADERS | CLUSTER_CAPS_PROGRAMS, false, true, 0, SINGLE, 0},
    };
    for (const auto& c : cases) {
        SetCaps(c.caps);
        // A new map for each row, since the map remembers the outcome of program validation and
        // would carry it into later rows.
        CZoneMap map(m_rect, c.mapFlags, false);
        ZoneCluster cluster = {};
        cluster.flags = MULTI | SWAY;  // left from the block's last build
        HGrMaterial material = ZoneClusterCreateMaterial(&map, m_atlas, c.light ? m_light : nullptr, &cluster, c.wind);
        ASSERT_NE(nullptr, material);
        // The shader kind is enough to tell the atlas and program materials apart; compiled ones
        // differ among themselves by blob, so they go through IsCompiled.
        const uint32_t kind = IGrMaterialGet(material)->m_shader->m_kind;
        if (c.material == SINGLE) {
            EXPECT_EQ(uint32_t(GR_SHADER_LAYERED), kind) << std::hex << c.caps;
        } else if (c.material == PROGRAM) {
            EXPECT_EQ(uint32_t(GR_SHADER_PROGRAM_KIND), kind) << std::hex << c.caps;
        } else {
            EXPECT_TRUE(IsCompiled(material, EZoneMatBlob(c.material))) << c.material;
        }
        // Equality, not a bit test: the flags set before the call must be cleared as well as the
        // right ones set, so the atlas rows expect exactly 0.
        EXPECT_EQ(c.flags, cluster.flags) << std::hex << c.caps << " " << c.material;
        HandleClose(material);
    }
}

TEST_F(ZoneClusterMatTest, TheProgramMaterialIsValidatedOnceAndGivesTheConstants) {
    SetCaps(CLUSTER_CAPS_SHADERS | CLUSTER_CAPS_PROGRAMS);
    CZoneMap map(m_rect, 0, false);
    const float wind[4] = {1, 2, 3, 4};
    // A nonzero value beforehand, so that the zeros expected below prove that making the material
    // resets the constant.
    GrDeviceSetConstant(m_device, GrMaterialConstGet("znAfs"), wind);
    for (uint32_t build = 0; build < 3; ++build) {
        ZoneCluster cluster = {};
        HGrMaterial material = ZoneClusterCreateMaterial(&map, m_atlas, m_light, &cluster, true);
        EXPECT_EQ(uint32_t(GR_SHADER_PROGRAM_KIND), IGrMaterialGet(material)->m_shader->m_kind);
        // Closed in every round, so no handle from an earlier build is held by the test when the
        // next one starts; the single validation has to come from the map's state.
        HandleClose(material);
    }
    EXPECT_EQ(1u, m_validations);
    EXPECT_EQ(ZONE_PROGRAM_VALIDATED, map.programState);
    const struct {
        const char* name;
        float value[4];
    } constants[] = {
        {"znConst1", {6.2831855f, -3.1415927f, 1.0f, -0.5f}},
        {"znConst2", {-2.5239851e-07f, 2.4760900e-05f, -0.0013888397f, 0.041666642f}},
        {"znConst3", {0.15915494f, 0.25f, 0.001f, 0.0f}},
        {"znAfs", {0, 0, 0, 0}},
    };
    for (const auto& c : constants) {
        // Compared exactly, as the values are expected to arrive bit for bit as written in the
        // table.
        const float* value = Constant(c.name);
        ASSERT_NE(nullptr, value) << c.name;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(c.value[k], value[k]) << c.name << " " << k;
    }
}

TEST_F(ZoneClusterMatTest, ARefusedProgramMaterialFallsBackToTheAtlasForGood) {
    SetCaps(CLUSTER_CAPS_SHADERS | CLUSTER_CAPS_PROGRAMS);
    // Only the first validation fails. A second attempt would succeed and show up as a program
    // material, so the later rounds prove that none is made.
    m_refusals = 1;
    CZoneMap map(m_rect, 0, false);
    for (uint32_t build = 0; build < 3; ++build) {
        ZoneCluster cluster = {};
        HGrMaterial material = ZoneClusterCreateMaterial(&map, m_atlas, m_light, &cluster, true);
        EXPECT_EQ(uint32_t(GR_SHADER_LAYERED), IGrMaterialGet(material)->m_shader->m_kind) << build;
        // Light map and wind were both asked for, yet the fallback neither reads the one nor sways
        // with the other, so no mark may remain.
        EXPECT_EQ(0, cluster.flags) << build;
        HandleClose(material);
    }
    EXPECT_EQ(1u, m_validations);
    EXPECT_EQ(0u, map.programState);
    // A refused material leaves the constants unset.
    EXPECT_EQ(nullptr, Constant("znConst1"));
}

TEST_F(ZoneClusterMatTest, TheLightMapTransformTakesCameraSpaceToTheChunksLightMap) {
    // A model to hold the transform; the view looks down on the map from an angle.
    const float quad[4][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // The shape plays no part in the result; the model needs a geoset only to exist.
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION, quad, 6, indices, 0);
    const uint32_t texOp = 7, layerFlags = 0;
    HGrMaterial material = GrMaterialCreate(1, &m_atlas, &texOp, &layerFlags, nullptr, nullptr, 0, 0);
    ZoneCluster cluster = {};
    cluster.model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT_NE(nullptr, cluster.model);
    // Set by hand because no cluster material is created here, and the transform is meant for
    // multitextured clusters.
    cluster.flags = CLUSTER_FLAG_MULTITEXTURED;
    // The terrain chunk whose corner is at (-3072, 3072) in the world.
    cluster.lightOriginX = 3072.0f;
    // The origin is the chunk's corner negated, so adding it to a world position gives the offset
    // within the chunk.
    cluster.lightOriginY = -3072.0f;
    // Set before the transform is computed, which uses the current view. With an identity view,
    // camera and world space would coincide and a transform that failed to undo the view would
    // still pass.
    GrTransformLookAt(GR_TRANSFORM_VIEW, {-2000, 2500, 900}, {-1500, 4000, 0}, {0, 0, 1});
    ZoneClusterSetLightMapTransform(&cluster);
    uint32_t count = 0;
    const GrMatrix* stored = IGrModelGetTexTransforms0(IGrModelGet(cluster.model), &count);
    ASSERT_EQ(1u, count);
    // Two opposite corners of the chunk, its middle and another inner point. The middle (-1536,
    // 4608) gives u = 1536 / 3072 = 0.5 and v = 1 - 0.5 = 0.5; its height of 120 must not matter.
    const GrVec3 world[] = {{-3072, 3072, 0}, {0, 6144, 0}, {-1536, 4608, 120}, {-2000, 5000, -40}};
    for (const GrVec3& p : world) {
        GrVec3 camera = p;
        GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &camera);
        float uv[2];
        for (int row = 0; row < 2; ++row) {
            const float* m = stored->m[row];
            // A row of the stored matrix times (x, y, z, 1), the fourth element being the
            // translation.
            uv[row] = m[0] * camera.x + m[1] * camera.y + m[2] * camera.z + m[3];
        }
        EXPECT_NEAR((p.x + 3072.0f) / 3072.0f, uv[0], 1e-4f) << p.x << " " << p.y;
        // v falls as y grows: 1 at the corner y = 3072 and 0 at y = 6144.
        EXPECT_NEAR(1.0f - (p.y - 3072.0f) / 3072.0f, uv[1], 1e-4f) << p.x << " " << p.y;
    }
    // The view is set without naming a device, so it is put back for whatever runs next.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    HandleClose(cluster.model);
    HandleClose(material);
    HandleClose(geoset);
}

TEST_F(ZoneClusterMatTest, TheWindAdvancesThePhaseAndReachesOnlyACapableDevice) {
    CZoneMap map(m_rect, 0, false);
    SetCaps(0);
    // 2 x 3 = 6 is still below 2 pi, so no wrap yet. The phase moves even though this device is
    // given no constant.
    ZoneClustersUpdateWind(&map, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(6.0f, map.windPhase);
    EXPECT_EQ(nullptr, Constant("znAfs"));
    // The shader bits alone suffice; material programs are not required for the wind constant.
    SetCaps(CLUSTER_CAPS_SHADERS);
    // 6 + 0.5 x 4 = 8 wraps to 8 - 2 pi.
    ZoneClustersUpdateWind(&map, 0.5f, 4.0f);
    EXPECT_NEAR(8.0f - 6.2831855f, map.windPhase, 1e-5f);
    const float* afs = Constant("znAfs");
    ASSERT_NE(nullptr, afs);
    EXPECT_EQ(16.0f, afs[0]);
    EXPECT_FLOAT_EQ(0.2f, afs[1]);
    EXPECT_EQ(0.0f, afs[2]);
    // The device receives the phase after wrapping, about 1.7168, not the raw 8.
    EXPECT_EQ(map.windPhase, afs[3]);
}
