// Models drawn through the whole engine on Wine's Direct3D 9 device: a model covers the back-buffer
// pixels around the point its position projects to and nothing far from it, as does a device made
// after the first went, which also takes textures made while there was no device; a layered shader
// material takes the built-in shader material of the material mode, which the device takes and
// draws lit as its shader says; a file that is missing queues and draws the placeholder ring; a far
// model renders its impostor image into a sheet of the device; instances of one file share
// their material table; and the road's pillar (tools/mapwriter) shows its art's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlshader.h"
#include "engine/model/mdltest_test.h"
#include "testkit/child.h"
#include "testkit/mapwriter.h"

namespace {

const uint32_t PIXELS = 64;
const uint32_t CLEAR = 0xFF0000FFu;
const uint32_t PIXEL_DX9S_TAG = 0x53395844;  // "DX9S"
const float EYE_DISTANCE = 200.0f;
// The two layers of the shaded square: a mid-grey shading layer and a colour layer.
const uint32_t PIXEL_SHADE = 0xFF808080u;
const uint32_t PIXEL_COLOUR = 0xFF40A0C0u;
// The road's map files of the pillar model and its art, as the map writer numbers them.
const uint32_t ROAD_MAP_FILE = 5000;
const uint32_t ROAD_PILLAR_FILE = 5003;
const uint32_t ROAD_PILLAR_ART_FILE = 5004;

// A square of 40 units in the x-y plane around the model's origin.
const char* SQUARE = R"({"geometry": {"classFlags": 4096,
   "layered": [{"render": 3, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[-20, -20, 0], [20, -20, 0], [-20, 20, 0], [20, 20, 0]],
                "indices": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]}]},
 "textures": [{"id": 990}], "skeleton": {"sequences": [{"key": 1, "start": 0, "end": 100000}]}})";

// The same square drawn by a two-layer shader material whose layers read blit slots 0 and 1
// (stored types 1 and 2).
const char* SHADED_SQUARE = R"({"geometry": {"classFlags": 4096, "texTypeFlag": 1,
   "layered": [{"render": 3, "blend": 0, "shader": 1,
                "layers": [{"flags": 1, "ref": 0, "type": 1}, {"flags": 1, "ref": 0, "type": 2, "op": 6}]}],
   "geosets": [{"material": 0, "positions": [[-20, -20, 0], [20, -20, 0], [-20, 20, 0], [20, 20, 0]],
                "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1], [0, 0, -1]],
                "uvs": [[[0, 0], [1, 0], [0, 1], [1, 1]]],
                "indices": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]}]},
 "textures": [{"id": 990}], "skeleton": {"sequences": [{"key": 1, "start": 0, "end": 100000}]}})";

class MdlPixelWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDevice());
        ModelSetPlainMaterials(true);
        Put(991, 0, MdlTestWrite(SQUARE));
    }
    void TearDown() override {
        ModelSetPlainMaterials(false);
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        CloseDevice();
        MdlTestWorld::TearDown();
    }
    // A windowed device of PIXELS x PIXELS, and the camera looking at the origin from straight
    // above (up is -z in the world).
    void OpenDevice() {
        m_device = GrTestWindowedDevice(PIXELS, PIXELS);
        ASSERT_NE(nullptr, m_device);
        // The transform slots outlive devices and tests, and the camera operations multiply onto
        // what they hold: without a fresh start an earlier test's or device's camera is multiplied
        // in again and the model falls behind the near plane.
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 5000.0f, 1.0f, GR_PERSPECTIVE_VERTICAL);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, -EYE_DISTANCE}, {0, 0, 0}, {0, 1, 0});
        ModelViewSet(0, 0, -EYE_DISTANCE, 0, 0, 1);
    }
    void CloseDevice() {
        if (m_device)
            HandleClose(m_device);
        m_device = nullptr;
    }
    HModel Create(uint32_t id, const float position[3]) {
        return ModelCreate(IdName(id).c_str(), position, MODEL_CREATE_MATERIALS_READY, nullptr);
    }
    // Draws the models into a cleared back buffer and reads it.
    std::vector<uint32_t> Draw(const std::vector<HModel>& models) {
        TArray<HGrModel> queue;
        for (HModel model : models)
            ModelAnimate(model, 0.0f, &queue, 0);
        GrModelsSetFrustum(queue.Count(), queue.Ptr());
        const uint32_t clear = CLEAR;
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
        GrDeviceDraw(m_device, queue.Count(), queue.Ptr(), 0);
        std::vector<uint32_t> pixels(PIXELS * PIXELS);
        const GrPoint2u dims = {PIXELS, PIXELS};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        return pixels;
    }
    // The pixel a world point projects to.
    static void PixelOf(float x, float y, float z, int* px, int* py) {
        GrVec3 p = {x, y, z};
        GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &p);
        GrVec4 h = {p.x, p.y, p.z, 1.0f};
        GrTransformProjectPoints(1, &h);
        *px = int(std::floor((h.x / h.w + 1.0f) * 0.5f * PIXELS));
        *py = int(std::floor((1.0f - h.y / h.w) * 0.5f * PIXELS));
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[size_t(y) * PIXELS + size_t(x)] | 0xFF000000u;
    }
    // Expects the square of SQUARE at `at` on every pixel well inside its projection, and the
    // mirrored place and a corner clear.
    static void ExpectSquareAt(const std::vector<uint32_t>& pixels, const float at[3]) {
        int cx, cy, ex, ey;
        PixelOf(at[0], at[1], at[2], &cx, &cy);
        PixelOf(at[0] + 20, at[1] + 20, at[2], &ex, &ey);
        int half = std::abs(ex - cx);
        ASSERT_GT(half, 3);
        for (int dy = -half + 2; dy <= half - 2; ++dy)
            for (int dx = -half + 2; dx <= half - 2; ++dx)
                EXPECT_NE(CLEAR, At(pixels, cx + dx, cy + dy)) << cx + dx << ", " << cy + dy;
        int mx, my;
        PixelOf(-at[0], -at[1], at[2], &mx, &my);
        EXPECT_EQ(CLEAR, At(pixels, mx, my));
        EXPECT_EQ(CLEAR, At(pixels, 1, 1));
    }

    // The square of SHADED_SQUARE at the origin drawing `shade` and `colour`.
    HModel CreateShadedSquare(HGrTexture shade, HGrTexture colour) {
        Put(994, 0, MdlTestWrite(SHADED_SQUARE));
        const float origin[3] = {0, 0, 0};
        HModel model = Create(994, origin);
        ModelSetTexture(model, 0, shade);
        ModelSetTexture(model, 1, colour);
        return model;
    }
    // A white light straight onto the shaded square.
    static HGrLight LightTheSquareWhite() {
        const uint8_t white[4] = {255, 255, 255, 255};
        HGrLight light = GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1.0f);
        GrLightSetDirection(light, {0, 0, 1}, 0);
        GrLightEnable(light);
        return light;
    }
    // A white light lights the shaded square white: it draws the colour layer times the shading
    // layer, times `brightness`.
    static void ExpectShadedColourAtTheOrigin(const std::vector<uint32_t>& pixels, double brightness) {
        int cx, cy;
        PixelOf(0, 0, 0, &cx, &cy);
        uint32_t pixel = At(pixels, cx, cy);
        const double shade = (PIXEL_SHADE & 0xFF) / 255.0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            double wanted = std::min(255.0, ((PIXEL_COLOUR >> shift) & 0xFF) * shade * brightness);
            EXPECT_NEAR(wanted, double((pixel >> shift) & 0xFF), 3.0) << brightness << " " << shift;
        }
    }

    HGrDevice m_device = nullptr;
};

TEST_F(MdlPixelWorld, AModelCoversThePixelsItsPositionProjectsTo) {
    const float at[3] = {50, 30, 0};
    HModel model = Create(991, at);
    ASSERT_TRUE(ModelIsBuilt(model));
    ExpectSquareAt(Draw({model}), at);
    HandleClose(model);
}

TEST_F(MdlPixelWorld, ADeviceMadeAfterTheFirstWentDrawsTheSameModel) {
    // The model's materials, geometry and textures were made for the first device, whose ids the
    // second may take again.
    const float at[3] = {-40, 20, 0};
    HModel model = Create(991, at);
    ASSERT_TRUE(ModelIsBuilt(model));
    ExpectSquareAt(Draw({model}), at);
    CloseDevice();
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    ExpectSquareAt(Draw({model}), at);
    HandleClose(model);
}

TEST_F(MdlPixelWorld, TexturesMadeWithoutAnyDeviceReachTheDeviceMadeLater) {
    CloseDevice();
    const HGrTexture shade = GrTextureCreateSolid(PIXEL_SHADE), colour = GrTextureCreateSolid(PIXEL_COLOUR);
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    HGrLight light = LightTheSquareWhite();
    HModel model = CreateShadedSquare(shade, colour);
    ASSERT_TRUE(ModelIsBuilt(model));
    ExpectShadedColourAtTheOrigin(Draw({model}), 1.0);
    HandleClose(model);
    HandleClose(light);
    HandleClose(shade);
    HandleClose(colour);
}

TEST_F(MdlPixelWorld, ShaderMaterialsDrawByTheBuiltInMaterialOfTheMaterialMode) {
    // Pixel shaders, no material programs: the built-in materials' branch.
    uint32_t caps = GrDeviceGetMetric(m_device, GR_METRIC_CAPS);
    EXPECT_TRUE(caps & 0x8000);
    EXPECT_FALSE(caps & 0x200);
    const HGrTexture shade = GrTextureCreateSolid(PIXEL_SHADE), colour = GrTextureCreateSolid(PIXEL_COLOUR);
    const EMdlShaderMaterial expected[2] = {MDL_SHADER_TWO_LAYER, MDL_SHADER_TWO_LAYER_BRIGHT};
    HGrLight light = LightTheSquareWhite();
    for (uint32_t mode = 0; mode < 2; ++mode) {
        ModelSetMaterialMode(mode);
        HModel model = CreateShadedSquare(shade, colour);
        ASSERT_TRUE(ModelIsBuilt(model));
        HGrMaterial material = MdlInstanceGet(model)->m_opaqueMtls->mtls[0];
        // The material of the built-in data, which the device takes.
        ASSERT_EQ(uint32_t(GR_SHADER_COMPILED), IGrMaterialGet(material)->m_shader->m_kind) << mode;
        GrMaterialInfo info;
        IGrMaterialGetInfo(IGrMaterialGet(material), &info);
        uint32_t flags = 0, transforms = 0;
        const uint32_t* indices = nullptr;
        const uint8_t* chunk =
            static_cast<const uint8_t*>(DdiShaderGetChunk(info.shaderId, PIXEL_DX9S_TAG, &flags, &transforms, &indices));
        const MdlShaderData& data = MDL_SHADER_MATERIAL_DATA[expected[mode]];
        const size_t chunkAt = 40;  // after the file header and the material header chunk
        ASSERT_TRUE(chunk) << mode;
        EXPECT_EQ(0, memcmp(chunk, data.data + chunkAt, data.bytes - chunkAt)) << mode;
        EXPECT_TRUE(GrDeviceValidateMaterial(m_device, material)) << mode;
        // The brighter material mode doubles the colour.
        ExpectShadedColourAtTheOrigin(Draw({model}), mode ? 2.0 : 1.0);
        HandleClose(model);
    }
    ModelSetMaterialMode(0);
    HandleClose(light);
    HandleClose(shade);
    HandleClose(colour);
}

TEST_F(MdlPixelWorld, AMissingFileQueuesTheRingAndInstancesShareTheirMaterials) {
    const float origin[3] = {0, 0, 0};
    HModel ring = Create(992, origin);
    EXPECT_FALSE(ModelIsBuilt(ring));
    // Its render model, the ring, is what the frame queues.
    TArray<HGrModel> queue;
    ModelAnimate(ring, 0.0f, &queue, 0);
    ASSERT_EQ(1u, queue.Count());
    EXPECT_EQ(MdlInstanceGet(ring)->m_grModel, queue[0]);
    // The ring is drawn solid white: its corners halfway up, and nothing far away.
    std::vector<uint32_t> pixels = Draw({ring});
    const float corners[4][3] = {{36, 0, -36}, {-36, 0, -36}, {0, 36, -36}, {0, -36, -36}};
    for (const auto& p : corners) {
        int x, y;
        PixelOf(p[0], p[1], p[2], &x, &y);
        EXPECT_EQ(0xFFFFFFFFu, At(pixels, x, y)) << p[0] << ", " << p[1];
    }
    EXPECT_EQ(CLEAR, At(pixels, 1, 1));
    HandleClose(ring);

    HModel a = Create(991, origin), b = Create(991, origin);
    EXPECT_EQ(MdlInstanceGet(a)->m_opaqueMtls, MdlInstanceGet(b)->m_opaqueMtls);
    HandleClose(a);
    HandleClose(b);
}

TEST_F(MdlPixelWorld, AFarModelRendersItsImpostorImageIntoASheetAndQueuesItsBillboard) {
    ModelImpostorsStartup();
    ASSERT_TRUE(IMdlImpostorAvailable()) << "the device offers no render-target sheets";
    std::string file = SQUARE;
    file.replace(file.find(R"("skeleton": {)"), 13, R"("skeleton": {"flags": 2, "distance": 100.0, "cylinders": [[0, 30, 40, -40]], )");
    // Two meshes, so that the loader keeps impostors allowed.
    file.replace(file.find(R"("indices": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]}])"), 49,
                 R"("indices": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]}, {"material": 0, "positions": [[-20, 0, -20], [20, 0, -20], [-20, 0, 20], [20, 0, 20]], "indices": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]}])");
    Put(993, 0, MdlTestWrite(file));
    const float origin[3] = {0, 0, 0};
    HModel model = Create(993, origin);
    ASSERT_TRUE(MdlInstanceGet(model)->m_impostorId);
    // From the side, beyond the impostor distance.
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, -400, 0}, {0, 0, 0}, {0, 0, -1});
    ModelViewSet(0, -400, 0, 0, 1, 0);
    TArray<HGrModel> queue;
    ModelAnimate(model, 0.0f, &queue, 0);
    ASSERT_EQ(1u, queue.Count());
    EXPECT_EQ(IMdlImpostorTestBillboard(MdlInstanceGet(model)->m_impostorId), queue[0]);
    EXPECT_TRUE(IMdlImpostorTestImage(MdlInstanceGet(model)->m_impostorId));
    // The billboard draws the image blended by its alpha: the model's squares show where the
    // model stands, and nothing shows far from it.
    std::vector<uint32_t> pixels = Draw({model});
    int x, y;
    PixelOf(0, 0, 0, &x, &y);
    EXPECT_NE(CLEAR, At(pixels, x, y)) << x << ", " << y;
    EXPECT_EQ(CLEAR, At(pixels, 1, 1));
    HandleClose(model);
}

TEST_F(MdlPixelWorld, TheRoadsPillarShowsItsArtsColour) {
    const std::wstring folder = TestScratchFolder() + L"road\\";
    const LinuxResult written = MapWriterRun(folder, ROAD_MAP_FILE);
    ASSERT_EQ(0, written.exitCode) << written.err;
    for (uint32_t id : {ROAD_PILLAR_FILE, ROAD_PILLAR_ART_FILE})
        Put(id, 0, TestReadFile(folder + std::to_wstring(id)));
    const uint32_t art = MapWriterArtColour(folder, ROAD_PILLAR_ART_FILE);
    // The map's materials, not the plain ones of a picture of the world.
    ModelSetPlainMaterials(false);
    const float origin[3] = {0, 0, 0};
    HModel pillar = Create(ROAD_PILLAR_FILE, origin);
    ASSERT_TRUE(ModelIsBuilt(pillar));
    // From the side, halfway up the pillar (up is -z), lit straight on by a white light.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, -1500, -350}, {0, 0, -350}, {0, 0, -1});
    ModelViewSet(0, -1500, -350, 0, 1, 0);
    const uint8_t white[4] = {255, 255, 255, 255};
    HGrLight light = GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1.0f);
    GrLightSetDirection(light, {0, 1, 0}, 0);
    GrLightEnable(light);
    const std::vector<uint32_t> pixels = Draw({pillar});
    int x, y;
    PixelOf(0, -120, -350, &x, &y);
    const uint32_t shown = At(pixels, x, y);
    for (int shift = 16; shift >= 0; shift -= 8)
        EXPECT_NEAR(double((art >> shift) & 0xFF), double((shown >> shift) & 0xFF), 3.0)
            << std::hex << "art " << art << ", shown " << shown;
    EXPECT_EQ(CLEAR, At(pixels, 1, 1));
    ModelSetPlainMaterials(true);
    HandleClose(light);
    HandleClose(pillar);
}

}  // namespace
