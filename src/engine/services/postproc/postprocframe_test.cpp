// Post-processing frames drawn through the whole engine on Wine's Direct3D 9 device: over a uniform
// scene colour, the back buffer read after the bright pass, the blurs and each composite holds what
// the composites' formulas give in numpy, and the device samples as each pass asks; without
// shaders, bloom's grey quad brightens the whole screen whatever camera the scene left current.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/gr/dx9/dx9.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/services/postproc/postproc.h"
#include "engine/services/postproc/postprocrender.h"
#include "testkit/linux.h"

namespace {

const uint32_t SIZE = 64;
const float FRAME_STEP = 1.0f / 60;

class PostProcFrame : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = GrTestWindowedDevice(SIZE, SIZE);
        ASSERT_NE(nullptr, m_device);
        PostProcResetBase();
        PostProcInit();
        ASSERT_NE(nullptr, PostProcGetRenderTarget(POSTPROC_TARGET_SCENE));
    }
    void TearDown() override {
        PostProcShutdown();
        if (m_device)
            HandleClose(m_device);
    }
    // Draws a frame of an empty scene cleared to `color` (X8R8G8B8); the back buffer. The sampler
    // states the frame left on the device go to m_samplers.
    std::vector<uint32_t> DrawFrame(uint32_t color) {
        PostProcEffectUpdate(FRAME_STEP);
        TArray<HGrModel> scene;
        PostProcRender(&scene, TArray<HGrModel>(), true, color);
        IDirect3DDevice9* device = Dx9TestGetDevice(IGrDeviceGet(m_device)->GetId());
        for (DWORD stage = 0; stage < STAGES; ++stage) {
            DWORD value[4] = {};
            const D3DSAMPLERSTATETYPE states[4] = {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_ADDRESSU,
                                                   D3DSAMP_ADDRESSV};
            for (int i = 0; i < 4; ++i)
                device->GetSamplerState(stage, states[i], &value[i]);
            m_samplers[stage] = {value[0] == D3DTEXF_LINEAR && value[1] == D3DTEXF_LINEAR,
                                 value[2] == D3DTADDRESS_CLAMP && value[3] == D3DTADDRESS_CLAMP};
            EXPECT_EQ(value[0], value[1]) << "magnification and minification differ on stage " << stage;
            EXPECT_EQ(value[2], value[3]) << "the two addressing modes differ on stage " << stage;
        }
        std::vector<uint32_t> pixels(SIZE * SIZE);
        const GrPoint2u dims = {SIZE, SIZE};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        return pixels;
    }

    static const DWORD STAGES = 4;
    struct Sampler {
        bool bilinear;
        bool clamp;
        bool operator==(const Sampler& other) const { return bilinear == other.bilinear && clamp == other.clamp; }
    };
    HGrDevice m_device = nullptr;
    Sampler m_samplers[STAGES] = {};
};

struct Frame {
    const char* name;  // as tools/postprocmat/composites.py knows it
    float bloom;
    uint32_t screenMode;
    float saturation;
    float amount;
    uint32_t tint;  // A8R8G8B8
    // The composite's two samplers, scene and blurred: bilinear, clamped.
    bool bilinear[2];
    bool clamp[2];
};

TEST_F(PostProcFrame, CompositesOverAUniformSceneMatchTheFormulasInNumpy) {
    const uint32_t SCENE = 0xCC6633;
    const Frame FRAMES[] = {
        {"bloom", 0.3f, 0, 1, 0, 0xFFFFFFFF, {false, true}, {true, true}},
        {"screen", 0.5f, 1, 1, 0, 0xFFFFFFFF, {true, true}, {true, true}},
        {"saturation", 0.3f, 0, 0.4f, 0, 0xFFFFFFFF, {false, false}, {true, true}},
        {"tint", 0.2f, 0, 0.7f, 0.6f, 0xFFFF8040, {false, false}, {false, false}},
    };
    std::ostringstream input;
    for (const Frame& f : FRAMES) {
        input << f.name;
        for (int shift : {16, 8, 0})
            input << " " << (SCENE >> shift & 0xFF) / 255.0;
        input << " bright " << f.bloom << " " << f.saturation << " " << f.amount;
        for (int shift : {16, 8, 0})
            input << " " << (f.tint >> shift & 0xFF) / 255.0;
        input << "\n";
    }
    LinuxResult expected =
        LinuxRun({"python3", "python3-numpy"},
                 "/usr/bin/python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/postprocmat/composites.py"),
                 input.str());
    ASSERT_EQ(0, expected.exitCode) << expected.err;

    std::istringstream lines(expected.out);
    for (const Frame& f : FRAMES) {
        PostProcSetBloom(f.bloom, f.screenMode);
        PostProcSetColorBase(f.amount, f.tint, f.saturation);
        std::vector<uint32_t> pixels = DrawFrame(SCENE);
        int want[3] = {-1, -1, -1};
        lines >> want[0] >> want[1] >> want[2];
        // The whole screen is one colour: the corners and the centre.
        for (uint32_t at : {0u, SIZE - 1, SIZE / 2 * SIZE + SIZE / 2, SIZE * SIZE - 1}) {
            const uint32_t pixel = pixels[at];
            const int got[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(want[i], got[i], 2) << f.name << " pixel " << at << " channel " << i;
        }
        for (int stage = 0; stage < 2; ++stage)
            EXPECT_EQ((Sampler{f.bilinear[stage], f.clamp[stage]}), m_samplers[stage]) << f.name << " stage " << stage;
        // Stages 2 and 3 were last set by the blurs' four bilinear taps, clamped at the edges.
        for (DWORD stage = 2; stage < STAGES; ++stage)
            EXPECT_EQ((Sampler{true, true}), m_samplers[stage]) << f.name << " stage " << stage;
    }
}

TEST_F(PostProcFrame, WithoutShadersBloomBrightensTheWholeScreenUnderTheWorldsCamera) {
    const uint32_t SCENE = 0x604020;
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_SHADER_LEVEL, 0);
    PostProcSetBloom(0.3f, 0);
    // The world's camera, current while the scene is drawn.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 8000.0f, 1.0f, GR_PERSPECTIVE_VERTICAL);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {300, -900, -400}, {0, 0, -50}, {0, 0, -1});
    std::vector<uint32_t> pixels = DrawFrame(SCENE);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    // The corners and the centre: one colour, brighter than the scene in every channel.
    const uint32_t first = pixels[0] & 0xFFFFFF;
    for (uint32_t at : {0u, SIZE - 1, SIZE / 2 * SIZE + SIZE / 2, SIZE * (SIZE - 1), SIZE * SIZE - 1}) {
        const uint32_t pixel = pixels[at] & 0xFFFFFF;
        EXPECT_EQ(first, pixel) << "pixel " << at;
        for (int shift : {16, 8, 0})
            EXPECT_GT(pixel >> shift & 0xFF, SCENE >> shift & 0xFF) << "pixel " << at << " shift " << shift;
    }
}

}  // namespace
