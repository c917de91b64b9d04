// Post-processing's frames on a recording back end: which targets the passes draw into, the
// constants they set, when the device cannot do it, and the colour composite under screen-mode bloom.
#include "engine/services/postproc/postprocrender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/grtransform.h"
#include "engine/services/postproc/postproc.h"
#include "engine/services/postproc/postprocmat.h"

namespace {

// The two capability bits PostProcIsSupported asks for. Tests drop one of them to make the device
// unfit.
const uint32_t CAPS = 0x80000 | 0x4000;
// 64 MiB, twice the minimum; a quarter of it, 16 MiB, falls below the limit.
const uint32_t VIDEO_MEMORY = 0x4000000;
const float FRAME_SECONDS = 1.0f / 60;

// Runs post-processing on a device whose commands are recorded instead of drawn. Tests set
// metrics, start post-processing, and read the target order, batches and constants of a frame from
// the records.
class PostProcRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        SetCapableMetrics();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        // The effect values live outside the device, so they are reset here to keep one test from
        // colouring the next.
        PostProcResetBase();
    }
    // Everything PostProcRender needs to use its passes, on a 64 x 48 back buffer whose quarter
    // targets are 16 x 12.
    void SetCapableMetrics() {
        SetMetric(GR_METRIC_CAPS, CAPS);
        SetMetric(GR_METRIC_VIDEO_MEMORY, VIDEO_MEMORY);
        SetMetric(GR_METRIC_SHADER_LEVEL, 1);
        SetMetric(GR_METRIC_WIDTH, 64);
        SetMetric(GR_METRIC_HEIGHT, 48);
    }
    void TearDown() override {
        // Targets and models are released while the device still exists.
        PostProcShutdown();
        HandleClose(m_device);
    }
    // Sets the value for windowed mode, the mode chosen in SetUp.
    void SetMetric(uint32_t metric, uint32_t value) {
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, metric, value);
    }
    // The target of every render-target change of a frame: 3, 1, 2 for post-processing's
    // textures, 0 for the back buffer.
    std::vector<uint32_t> RenderFrame(const TArray<HGrModel>& overlay = TArray<HGrModel>()) {
        // Discards commands recorded before the frame, such as those from validating new targets
        // in PostProcInit, so only the frame's own are counted.
        m_ddi.TakeRecords();
        // Brings the outputs up to date with what the test has just set; PostProcRender reads only
        // those.
        PostProcEffectUpdate(FRAME_SECONDS);
        TArray<HGrModel> scene;
        PostProcRender(&scene, overlay, true, 0);
        std::vector<uint32_t> targets;
        m_copies = 0;
        m_batches = 0;
        m_frustumIds.clear();
        // Word 1 of a record is its command. For a render-target change, word 2 is the texture id
        // compared below.
        for (const std::vector<uint32_t>& record : m_ddi.TakeRecords()) {
            m_copies += record[1] == DDI_CMD_COPY_RENDER_TARGET;
            m_batches += record[1] == DDI_CMD_DRAW_BATCH;
            // A batch holds its parts from word 4 on. Each part starts with its own size in bytes,
            // so a quarter of it is the step in words. For other commands the condition fails at
            // once.
            for (uint32_t at = 4; record[1] == DDI_CMD_DRAW_BATCH && at < record.size(); at += record[at] / 4) {
                if (record[at + 1] == DDI_CMD_DRAW_GEOSET)
                    m_frustumIds.push_back(reinterpret_cast<const DdiCmdDrawPart*>(&record[at])->frustumId);
            }
            if (record[1] != DDI_CMD_SET_RENDER_TARGET)
                continue;
            // Stays 0 when no texture has the recorded id, which is how the back buffer shows up
            // in the list.
            uint32_t index = 0;
            for (uint32_t i = 1; i < POSTPROC_TARGETS; ++i) {
                HGrTexture texture = PostProcGetRenderTarget(i);
                if (texture && IGrTextureGetId(IGrTextureGet(texture)) == record[2])
                    index = i;
            }
            targets.push_back(index);
        }
        return targets;
    }
    float Constant(const char* name, uint32_t component = 0) {
        // Constants are stored as groups of four floats, so the id times 4 finds the first
        // component.
        return IGrDeviceGet(m_device)->m_constants[GrMaterialConstGet(name) * 4 + component];
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    uint32_t m_copies = 0;               // back-buffer copies of the last frame
    uint32_t m_batches = 0;              // draw batches of the last frame
    std::vector<uint32_t> m_frustumIds;  // of the parts the last frame drew
};

TEST_F(PostProcRenderTest, BloomFrameDownsamplesBlursTwiceAndComposites) {
    PostProcInit();
    ASSERT_TRUE(PostProcIsInitialised());
    for (uint32_t index : {1u, 2u, 3u})
        EXPECT_NE(nullptr, PostProcGetRenderTarget(index)) << index;
    // Index 0 has no texture by definition, and 4 has no bit in the set of targets PostProcInit
    // asks for.
    EXPECT_EQ(nullptr, PostProcGetRenderTarget(0));
    EXPECT_EQ(nullptr, PostProcGetRenderTarget(4));
    PostProcSetBloom(0.3f, 0);
    // Scene into 3, downsample into 1, blur 1 into 2 and back twice, composite into the back buffer.
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2, 1, 2, 1, 0}), RenderFrame());
    // PostProcPassConstant scales and shifts the value: 0.3 x 0.98 + 0.008 = 0.302.
    EXPECT_FLOAT_EQ(0.302f, Constant("BloomAmount"));
    // The blur steps by texels of the quarter target, 64 / 4 = 16 wide, while ScreenDimsInv goes
    // by the full width of 64.
    EXPECT_FLOAT_EQ(1.0f / 16, Constant("BlurParams"));
    EXPECT_FLOAT_EQ(1.0f / 64, Constant("ScreenDimsInv"));
}

TEST_F(PostProcRenderTest, WithAntialiasingTheSceneIsDrawnIntoTheBackBufferAndCopied) {
    SetMetric(GR_METRIC_ANTIALIAS, 1);
    PostProcInit();
    PostProcSetBloom(0.3f, 0);
    // No leading 3: the back buffer is already current when the scene is drawn, so the first
    // change is the downsample into 1.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 1, 2, 1, 0}), RenderFrame());
    EXPECT_EQ(1u, m_copies);
}

TEST_F(PostProcRenderTest, MotionBlurBlendsThePreviousFrameIntoTheBackBufferBeforeTheCopy) {
    PostProcInit();
    PostProcEffectSetMotionBlur(0.5f, 1.5f);
    // A blend far shorter than one frame of 1/60 second, so a single update brings the effect near
    // its full strength.
    PostProcEffectBlendIn(0.001f);
    // The scene, then the trail, into the back buffer, current all along; then the copy into the
    // scene target.
    EXPECT_TRUE(RenderFrame().empty());
    EXPECT_EQ(1u, m_copies);
    const PostProcOutputs& out = PostProcGetOutputs();
    // Without this check the comparison below could pass with the effect still at zero.
    ASSERT_GT(out.motion[0], 0.4f);
    const float expected[4] = {(out.motion[1] - 1) * 0.5f, 2 - out.motion[1], 0, out.motion[0]};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], Constant("MotionBlur", i)) << i;
    // With bloom the passes follow, from the copied frame.
    PostProcSetBloom(0.3f, 0);
    // Still no 3, because motion blur keeps the scene in the back buffer and fills target 3 by the
    // copy.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 1, 2, 1, 0}), RenderFrame());
    EXPECT_EQ(1u, m_copies);
}

TEST_F(PostProcRenderTest, ALatchedWaveDrawsTheWaveCompositeOverTheGrid) {
    PostProcInit();
    PostProcSetBloom(0.3f, 0);
    PostProcEffectSetWave(2, 3, 0.5f);
    PostProcEffectBlendIn(1);
    // The same order as plain bloom, since the wave replaces only the last pass; the constants
    // below tell the two apart.
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2, 1, 2, 1, 0}), RenderFrame());
    const PostProcOutputs& out = PostProcGetOutputs();
    const float expected[4] = {out.wave[0], out.wave[1] * 3.14159265f, out.wave[2], 0};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], Constant("DistortAFT", i)) << i;
    // The second wave value is already the full 3 after one frame of the blend, so it is checked
    // against the number set and not only against the outputs.
    EXPECT_FLOAT_EQ(3 * 3.14159265f, Constant("DistortAFT", 1));
}

// The wave grid is made once and drawn for as long as post-processing runs: its vertices must stay
// its own while the heap hands out and fills other blocks.
TEST_F(PostProcRenderTest, TheWaveGridKeepsItsVerticesWhileTheHeapMovesOn) {
    PostProcInit();
    const PostProcPassMaterial& data = POSTPROC_PASS_MATERIALS[POSTPROC_MAT_DOWNSAMPLE];
    const HGrTexture texture = PostProcGetRenderTarget(1);
    ASSERT_TRUE(texture);
    // The last slot is used by none of the passes, so the model is new and gets the grid as its
    // mesh.
    HGrModel model = PostProcGetPassModel(POSTPROC_PASS_SLOTS - 1, data.bytes, data.data, 1, &texture, true);
    ASSERT_TRUE(model);
    const uint32_t side = 40;
    std::vector<void*> blocks;
    // The grid's blocks take 19200 bytes for vertices and 18252 for indices, both inside this
    // range of sizes. If the heap had either back, one of these allocations could land on it. The
    // fill pattern reads as NaN in a float, which fails every comparison below.
    for (size_t bytes = 4096; bytes <= 65536; bytes += 1024) {
        blocks.push_back(MemAlloc(bytes, 0, __FILE__, __LINE__));
        std::memset(blocks.back(), 0xFF, bytes);
    }
    const CIGrGeosetData* grid = IGrGeosetFromId(uint32_t(IGrModelGet(model)->m_submodel[0].geosetId));
    ASSERT_EQ(side * side, grid->m_vertexCount);
    const float* position = reinterpret_cast<const float*>(grid->m_vertices);
    // Steps of 13 visit 0, 13, 26 and 39, so the first and last rows and columns are among those
    // checked.
    for (uint32_t i = 0; i < side; i += 13) {
        for (uint32_t j = 0; j < side; j += 13) {
            const float* vertex = position + 3 * (i * side + j);
            EXPECT_FLOAT_EQ(float(j) / (side - 1), vertex[0]) << i << ", " << j;
            EXPECT_FLOAT_EQ(float(i) / (side - 1), vertex[1]) << i << ", " << j;
        }
    }
    // The third index of the first cell is the vertex one row down, number 40.
    EXPECT_EQ(side, grid->m_indices[2]);
    for (void* block : blocks)
        MemFree(block);
}

TEST_F(PostProcRenderTest, AnOverlayIsDrawnOverTheCopiedSceneOnlyWhenPostProcessingRuns) {
    HGrTexture white = GrTextureCreateSolid(0xFFFFFFFF);
    const uint32_t op = 14;
    const uint32_t opWord = 26;
    // The overlay's draw takes parts of sort order 16 only.
    HGrMaterial material = GrMaterialCreate(1, &white, &op, &opWord, nullptr, nullptr, 992, 16);
    HGrModel model = GrBuildQuadModel(MathRect{0, 0, 1, 1}, 0, 0, material);
    GrModelSetFrustum(model);
    TArray<HGrModel> overlay;
    overlay.Add(model);
    PostProcInit();
    // The scene into 3, the copy pass into the back buffer, then the overlay: two batches.
    EXPECT_EQ((std::vector<uint32_t>{3, 0}), RenderFrame(overlay));
    // One batch for the copy pass and one for the overlay; the empty scene adds none.
    EXPECT_EQ(2u, m_batches);
    // Support is judged only in PostProcInit, so the lower video memory takes effect through a
    // restart.
    PostProcShutdown();
    SetMetric(GR_METRIC_VIDEO_MEMORY, 0);
    PostProcInit();
    // Unsupported: the (empty) scene alone.
    EXPECT_TRUE(RenderFrame(overlay).empty());
    EXPECT_EQ(0u, m_batches);
    HandleClose(model);
    HandleClose(material);
    HandleClose(white);
}

TEST_F(PostProcRenderTest, ABackBufferOfSixByFourHasQuarterTargetsOfOnePixel) {
    SetMetric(GR_METRIC_WIDTH, 6);
    SetMetric(GR_METRIC_HEIGHT, 4);
    PostProcInit();
    struct {
        uint32_t index;
        Coord2u dims;
    } const CASES[] = {{1, {1, 1}}, {2, {1, 1}}, {3, {6, 4}}};
    for (const auto& c : CASES) {
        HGrTexture target = PostProcGetRenderTarget(c.index);
        ASSERT_NE(nullptr, target) << c.index;
        Coord2u dims;
        uint32_t levels = 0;
        uint32_t flags = 0;
        IGrTextureGet(target)->m_data->GetInfo(&dims, &levels, &flags);
        EXPECT_EQ(c.dims.x, dims.x) << c.index;
        EXPECT_EQ(c.dims.y, dims.y) << c.index;
    }
}

TEST_F(PostProcRenderTest, TheUndefinedCapabilityBitReadsAsClear) {
    // Adds the undefined bit to a capable device, which must still get its targets.
    SetMetric(GR_METRIC_CAPS, CAPS | 0x200);
    PostProcInit();
    EXPECT_NE(nullptr, PostProcGetRenderTarget(POSTPROC_TARGET_SCENE));
}

TEST_F(PostProcRenderTest, WithoutTheDeviceItDrawsTheSceneDirectly) {
    // Each case takes away one requirement and leaves the other two met, so each check in
    // PostProcIsSupported is shown to matter by itself.
    struct {
        const char* what;
        uint32_t metric;
        uint32_t value;
    } const CASES[] = {
        {"too little video memory", GR_METRIC_VIDEO_MEMORY, VIDEO_MEMORY / 4},
        {"no render-target textures", GR_METRIC_CAPS, 0x4000},
        {"no textures of any side", GR_METRIC_CAPS, 0x80000},
    };
    for (const auto& c : CASES) {
        // Undoes the previous case's change before applying this one.
        SetCapableMetrics();
        SetMetric(c.metric, c.value);
        PostProcInit();
        EXPECT_EQ(nullptr, PostProcGetRenderTarget(POSTPROC_TARGET_SCENE)) << c.what;
        PostProcSetBloom(0.3f, 0);
        // Bloom is set, yet the direct path stays on the back buffer and so records no target
        // change.
        EXPECT_TRUE(RenderFrame().empty()) << c.what;
        PostProcShutdown();
    }
}

TEST_F(PostProcRenderTest, WithoutTheDeviceBloomIsAGreyQuadOverTheScene) {
    SetMetric(GR_METRIC_VIDEO_MEMORY, 0);
    PostProcInit();
    struct {
        float bloom;
        uint32_t screenMode;
        uint32_t level;  // floor(bloom x (0.125 in screen mode, else 0.25) x 255 + 128), at most 255
    } const CASES[] = {{0.3f, 0, 147}, {0.3f, 1, 137}, {8, 0, 255}};
    // The first case gives 147.125 and the second 137.5625 before rounding down; the third reaches
    // 638 and is held at 255.
    for (const auto& c : CASES) {
        PostProcSetBloom(c.bloom, c.screenMode);
        PostProcEffectUpdate(FRAME_SECONDS);
        TArray<HGrModel> scene;
        TArray<HGrModel> overlay;
        PostProcRender(&scene, overlay, true, 0);
        // The scene starts empty in each round, so its one model is the grey quad, which is reused
        // between rounds with a new colour.
        ASSERT_EQ(1u, scene.Count());
        // The multiplication repeats the level in all four bytes: 147 is 0x93 and gives
        // 0x93939393.
        EXPECT_EQ(c.level * 0x01010101u, IGrModelGet(scene[0])->m_submodel[0].color) << c.bloom;
    }
    // Without bloom the direct path must leave the caller's scene as it was.
    PostProcSetBloom(0, 0);
    PostProcEffectUpdate(FRAME_SECONDS);
    TArray<HGrModel> scene;
    PostProcRender(&scene, TArray<HGrModel>(), true, 0);
    EXPECT_EQ(0u, scene.Count());
}

// The corners of a part's mesh mapped the way the back end maps them: through the view and the
// projection the back end fetches for the part's view snapshot (4 x 4, row vectors), to the screen.
GrVec4 PostProcDrawnAt(const float view[16], const float projection[16], const GrVec3& p) {
    const float in[4] = {p.x, p.y, p.z, 1};
    float mid[4] = {}, out[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            mid[j] += in[i] * view[4 * i + j];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[j] += mid[i] * projection[4 * i + j];
    // The division by w gives the position on screen, from -1 to 1 across; w itself is returned
    // undivided.
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3], out[3]};
}

TEST_F(PostProcRenderTest, TheGreyQuadCoversTheWholeScreenWhateverCameraIsCurrent) {
    // The grey quad is drawn only on the direct path, so the device is made unfit.
    SetMetric(GR_METRIC_VIDEO_MEMORY, 0);
    PostProcInit();
    PostProcSetBloom(0.3f, 0);
    // The world's camera, current while the scene is drawn.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 8000.0f, 4 / 3.0f, GR_PERSPECTIVE_VERTICAL);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {300, -900, -400}, {0, 0, -50}, {0, 0, -1});
    // Called for the records it leaves in m_batches and m_frustumIds; the list of targets is not
    // needed.
    RenderFrame();
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    ASSERT_EQ(1u, m_batches);
    ASSERT_EQ(1u, m_frustumIds.size());
    float view[16], projection[16], eye[3];
    // Fetched by the id of the snapshot recorded with the part, after the camera has been popped,
    // so these are the matrices the quad was drawn with.
    m_ddi.m_callbacks->frustumGetMatrices(m_frustumIds[0], view, projection, eye);
    // The unit square's corners must land on the screen's corners: 0 goes to -1 and 1 to 1 on both
    // axes.
    const struct {
        GrVec3 corner;
        float x, y;
    } CASES[] = {{{0, 0, 0}, -1, -1}, {{1, 0, 0}, 1, -1}, {{0, 1, 0}, -1, 1}, {{1, 1, 0}, 1, 1}};
    for (const auto& c : CASES) {
        GrVec4 at = PostProcDrawnAt(view, projection, c.corner);
        EXPECT_FLOAT_EQ(c.x, at.x) << c.corner.x << ", " << c.corner.y;
        EXPECT_FLOAT_EQ(c.y, at.y) << c.corner.x << ", " << c.corner.y;
        // The depth must lie within 0 to 1 as well, or the quad would be clipped away although its
        // corners fit.
        EXPECT_GE(at.z, 0) << c.corner.x << ", " << c.corner.y;
        EXPECT_LE(at.z, 1) << c.corner.x << ", " << c.corner.y;
    }
}

TEST_F(PostProcRenderTest, AZeroSizedBackBufferHasNoTargets) {
    SetMetric(GR_METRIC_WIDTH, 0);
    PostProcInit();
    // PostProcInit has already asked once with this size. Asking again shows that the unchanged
    // zero size is not taken for ready targets.
    EXPECT_FALSE(PostProcRenderTargetsReady());
    EXPECT_EQ(nullptr, PostProcGetRenderTarget(POSTPROC_TARGET_SCENE));
}

TEST_F(PostProcRenderTest, ScreenModeBloomWithLowSaturationDrawsTheColourComposite) {
    PostProcInit();
    // Screen-mode bloom and a saturation change together, so Composite has to choose one material
    // for its single pass.
    PostProcSetBloom(0.3f, 1);
    PostProcSetColorBase(0, 0xFFFFFFFF, 0.5f);
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2, 1, 2, 1, 0}), RenderFrame());
    // Bloom alone visits the same targets, so the constant is what shows the colour composite was
    // prepared: 0.5 x 0.98 + 0.008 = 0.498.
    EXPECT_FLOAT_EQ(0.5f * 0.98f + 0.008f, Constant("PostProcSaturation"));
}

}  // namespace
